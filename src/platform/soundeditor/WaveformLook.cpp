// The waveform view's transparent-selection records: kept with the view's state and drawn by it.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

#include "platform/soundeditor/EditorCore.h"

namespace soundeditor {

// Holds the colour, blend and border settings of the selection in the shared view state, and
// paints everything around and over the waveform from that state. The setters store a record and
// ask the view, if there is one, for a repaint; nothing is drawn until its paint event runs. That
// event draws the waveform first, then calls drawLook for rulers, grid lines and edge, then
// drawSelection on top. rulerMargins decides where the waveform rectangle lies, and drawLook
// places its rulers with the same two constants, so margins and rulers must change together.
int32_t WaveformAnalyzer::GetSelectionColors(SelectionColorsRecord& record, int32_t&)
{
    record = state_->selectionColors;
    return Ok;
}

// The unnamed second argument is never written, so a caller finds its variable unchanged.
int32_t WaveformAnalyzer::SetSelectionColors(const SelectionColorsRecord& record, int32_t&)
{
    state_->selectionColors = record;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetSelectionBlend(SelectionBlendRecord& record)
{
    record = state_->selectionBlend;
    return Ok;
}

int32_t WaveformAnalyzer::SetSelectionBlend(const SelectionBlendRecord& record)
{
    // Values are stored as given; nAlpha is brought into range only when drawSelection uses it.
    state_->selectionBlend = record;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetSelectionFrame(SelectionFrameRecord& record)
{
    record = state_->selectionFrame;
    return Ok;
}

int32_t WaveformAnalyzer::SetSelectionFrame(const SelectionFrameRecord& record)
{
    state_->selectionFrame = record;
    if (view_)
        view_->update();
    return Ok;
}

}  // namespace soundeditor

namespace soundeditor {

namespace {

// Red is in the low byte, then green, then blue: 0x0000FF gives pure red and 0xFF0000 pure blue.
// The top byte is ignored.
QColor couleur(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

constexpr int kAmplitudeRuler = 24;  // pixels of an amplitude ruler
constexpr int kTimeRuler = 14;       // pixels of a time ruler

// A step between time marks, in ms, that leaves room for their texts.
int32_t pasTemps(double msParPixel)
{
    static const int32_t pas[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000,
                                  120000, 300000, 600000, 1800000, 3600000};
    // Takes the first step at least 70 pixels wide. At 10 ms per pixel, 500 ms gives 50 pixels and
    // is passed over, 1000 ms gives 100 and is chosen. The table must stay in ascending order for
    // this to find the smallest.
    for (int32_t p : pas)
        if (p / msParPixel >= 70.0)
            return p;
    // Beyond the table the marks stay an hour apart, even if that is under 70 pixels.
    return 3600000;
}

// Minutes are not carried into hours: 83450 gives 1:23.45 and 3600000 gives 60:00. Hundredths are
// cut, not rounded, which loses nothing for marks on multiples of 10 ms.
QString texteTemps(int32_t ms)
{
    const int32_t s = ms / 1000;
    if (ms % 1000 != 0)
        return QStringLiteral("%1:%2.%3")
            .arg(s / 60)
            .arg(s % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Also used by the view for its cursor and playback lines; any type other than 0 or 1 gives a
// solid line.
Qt::PenStyle lineStyle(int32_t type)
{
    switch (type) {
        case 0:
            return Qt::DotLine;
        case 1:
            return Qt::DashLine;
        default:
            return Qt::SolidLine;
    }
}

void paintScrollBar(QWidget* scrollBar, const WaveformSettings& look)
{
    QPalette palette = scrollBar->palette();
    palette.setColor(QPalette::Window, couleur(look.ColorScrollbarsBackground));
    palette.setColor(QPalette::Base, couleur(look.ColorScrollbarsBackground));
    palette.setColor(QPalette::Button, couleur(look.ColorScrollbarsThumb));
    scrollBar->setPalette(palette);
    // Without this the widget would not fill itself with the Window colour set above.
    scrollBar->setAutoFillBackground(true);
}

QMargins rulerMargins(const WaveformSettings& look)
{
    // A side without its ruler keeps a pixel for the 3D edge.
    const int edge = look.b3D != 0 ? 1 : 0;
    return QMargins(look.bRulerAmplitudeVisibleLeft != 0 ? kAmplitudeRuler : edge,
                    look.bRulerTimeVisibleTop != 0 ? kTimeRuler : edge,
                    look.bRulerAmplitudeVisibleRight != 0 ? kAmplitudeRuler : edge,
                    look.bRulerTimeVisibleBottom != 0 ? kTimeRuler : edge);
}

void drawLook(QPainter& painter,
              const QRect& area,
              const QRect& rect,
              const WaveformAnalyzer::State& state,
              int32_t durationMs)
{
    const WaveformSettings& look = state.settings;
    // Returns before save(), so no restore() is owed here; the later early return has to make one.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    painter.save();
    const QColor fond = couleur(look.ColorRulersBackground);
    // The rulers stand around the waveform, never over it: their margins, corners included.
    for (const QRect& marge : QRegion(area).subtracted(QRegion(rect)))
        painter.fillRect(marge, fond);
    if (rect.width() <= 0 || rect.height() <= 0) {
        painter.restore();
        return;
    }
    const int32_t begin = state.displayBegin;
    // An empty display range falls back to the whole duration, and to at least 1 ms, so that
    // msParPixel stays above zero for the divisions below.
    const int32_t end = state.displayEnd > begin ? state.displayEnd : begin + std::max(1, durationMs);
    const double msParPixel = static_cast<double>(end - begin) / rect.width();
    const int32_t pas = pasTemps(msParPixel);
    auto xDe = [&](int32_t ms) { return rect.left() + static_cast<int>(std::lround((ms - begin) / msParPixel)); };
    // Level lines at half scale and time lines at each mark, dotted, over the waveform.
    painter.setClipRect(rect);
    painter.setPen(QPen(couleur(look.ColorVolumeLevelLine), 0, Qt::DotLine));
    // The centre line is silence and the edges full scale, so a quarter and three quarters of the
    // height are half scale.
    for (int y : {rect.top() + rect.height() / 4, rect.top() + rect.height() * 3 / 4})
        painter.drawLine(rect.left(), y, rect.right(), y);
    painter.setPen(QPen(couleur(look.ColorTimeLine), 0, Qt::DotLine));
    // Starts at the first multiple of the step not before the display's begin: with begin 1234 and
    // step 500, 1733 / 500 * 500 gives 1500.
    for (int32_t t = (std::max(0, begin) + pas - 1) / pas * pas; t < end; t += pas)
        painter.drawLine(xDe(t), rect.top(), xDe(t), rect.bottom());

    const QFontMetrics metrics(painter.font());
    const QPen lignes(couleur(look.ColorRulersLines), 0);
    const QPen texte(couleur(look.ColorRulersText), 0);
    // Time rulers, above and under the waveform and as wide: a mark per step, its time beside it.
    for (bool haut : {true, false}) {
        if ((haut ? look.bRulerTimeVisibleTop : look.bRulerTimeVisibleBottom) == 0)
            continue;
        // QRect::bottom() is the last row inside the rectangle, so the lower ruler starts one row
        // further down.
        const QRect regle(rect.left(), haut ? rect.top() - kTimeRuler : rect.bottom() + 1, rect.width(),
                          kTimeRuler);
        // A time near the right end may run on into the corner.
        painter.setClipRect(QRect(regle.left(), regle.top(), area.right() - regle.left() + 1, kTimeRuler));
        for (int32_t t = (std::max(0, begin) + pas - 1) / pas * pas; t < end; t += pas) {
            const int x = xDe(t);
            painter.setPen(lignes);
            painter.drawLine(x, haut ? regle.bottom() - 4 : regle.top(), x, haut ? regle.bottom() : regle.top() + 4);
            painter.setPen(texte);
            // drawText takes the baseline here, hence the ascent added to the ruler's top.
            painter.drawText(x + 2, regle.top() + metrics.ascent(), texteTemps(t));
        }
    }
    // Amplitude rulers, left and right of the waveform and as high: full scale, half and the centre.
    for (bool gauche : {true, false}) {
        if ((gauche ? look.bRulerAmplitudeVisibleLeft : look.bRulerAmplitudeVisibleRight) == 0)
            continue;
        const QRect regle(gauche ? rect.left() - kAmplitudeRuler : rect.right() + 1, rect.top(),
                          kAmplitudeRuler, rect.height());
        painter.setClipRect(regle);
        painter.setPen(lignes);
        // The ruler's column that touches the waveform; the marks run from it into the ruler.
        const int bord = gauche ? regle.right() : regle.left();
        painter.drawLine(bord, regle.top(), bord, regle.bottom());
        const std::pair<int, const char*> marques[] = {{regle.top() + 1, "100"},
                                                       {regle.top() + regle.height() / 4, "50"},
                                                       {regle.top() + regle.height() / 2, "0"},
                                                       {regle.top() + regle.height() * 3 / 4, "50"},
                                                       {regle.bottom() - 1, "100"}};
        for (const auto& [y, etiquette] : marques) {
            painter.setPen(lignes);
            painter.drawLine(gauche ? bord - 4 : bord, y, gauche ? bord : bord + 4, y);
            painter.setPen(texte);
            // Kept inside the ruler at its ends.
            const int haut = std::clamp(y - metrics.height() / 2, regle.top(), regle.bottom() - metrics.height());
            painter.drawText(QRect(regle.left() + 1, haut, kAmplitudeRuler - 6, metrics.height()), Qt::AlignCenter,
                             QLatin1String(etiquette));
        }
    }
    // 3D: a sunken edge around the whole, rulers included.
    if (look.b3D != 0) {
        // The clip still covers only the last part drawn, which would cut the edge away.
        painter.setClipRect(area);
        painter.setPen(QPen(QColor(0, 0, 0), 0));
        painter.drawLine(area.topLeft(), area.topRight());
        painter.drawLine(area.topLeft(), area.bottomLeft());
        painter.setPen(QPen(QColor(160, 160, 160), 0));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.drawLine(area.topRight(), area.bottomRight());
    }
    painter.restore();
}

void drawSelection(QPainter& painter, const QRect& rect, const WaveformAnalyzer::State& state)
{
    const SelectionColorsRecord& c = state.selectionColors;
    // Without bTransparent the selection is a fixed pale veil, and the blend and frame records are
    // not consulted.
    if (c.bTransparent == 0) {
        painter.fillRect(rect, QColor(255, 255, 255, 70));
        return;
    }
    const int alpha = state.selectionBlend.nMode == 1 ? std::clamp<int>(state.selectionBlend.nAlpha, 0, 255) : 255;
    QColor fond = couleur(c.ColorBackground);
    // nAlpha works as transparency: 0 hides the waveform under a solid fill, 200 leaves an opacity
    // of 55, and 255, also used for every mode but 1, leaves only the border visible.
    fond.setAlpha(255 - alpha);
    painter.fillRect(rect, fond);
    const SelectionFrameRecord& f = state.selectionFrame;
    // A width of 0 must be kept out, since Qt draws such a pen one pixel wide.
    if (f.bBorderVisible != 0 && f.nBorderWidth > 0) {
        QPen bord(couleur(f.ColorBorder), f.nBorderWidth);
        bord.setJoinStyle(Qt::MiterJoin);
        painter.setPen(bord);
        // drawRect also fills with the current brush, which would cover the selection.
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its outline, so the rectangle shrinks by half the width to keep
        // the border inside the selection. The extra 1 is there because drawRect's outline reaches
        // one pixel past the rectangle: with width 3 on columns 0 to 99, the sides cover 0 to 2
        // and 97 to 99.
        const int w = f.nBorderWidth / 2;
        painter.drawRect(rect.adjusted(w, w, -w - 1, -w - 1));
    }
}

}  // namespace soundeditor
