// The waveform view widget and the peak drawing shared with BitmapViewDrawToHdc.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "platform/soundeditor/EditorCore.h"

namespace soundeditor {

namespace {

constexpr int kScrollBarHeight = 14;
constexpr int kDragThreshold = 3;  // pixels before a press becomes a drag
constexpr int kLineGrip = 4;       // pixels either side of a line that pick it
// Below this many frames per column the edges of each column are read from the samples.
constexpr double kExactBelowFrames = 1024.0;

QColor winColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A line's label: the line's column, its text and colour.
struct Label {
    int x = 0;
    QString text;
    QColor color;
};

// Where a label of `width` pixels goes beside its line at x: right of it, cut short when the next
// line (or the edge) comes first; left of it, whole, when the right side would keep less than
// half of it and the left side holds it all; cut to the wider side otherwise. Lines run the whole
// height, so no row escapes them: a label never crosses one.
struct Place {
    int left = 0;
    int width = 0;
};
Place placeLabel(int x, int width, const QRect& rect, const std::vector<int>& lines)
{
    constexpr int kGap = 2;
    int rightLimit = rect.right() + 1;  // first column the label may not reach
    int leftLimit = rect.left() - 1;
    for (int l : lines) {
        if (l > x)
            rightLimit = std::min(rightLimit, l);
        else if (l < x)
            leftLimit = std::max(leftLimit, l);
    }
    const int roomRight = rightLimit - kGap - (x + kGap);
    const int roomLeft = (x - kGap) - (leftLimit + kGap);
    if (width <= roomRight)
        return {x + kGap, width};
    if (width <= roomLeft && roomRight < width / 2)
        return {x - kGap - width, width};
    if (roomRight >= roomLeft || roomRight >= width / 2)
        return {x + kGap, std::max(0, roomRight)};
    const int w = std::max(0, roomLeft);
    return {x - kGap - w, w};
}

// Draws the labels in rows along the top (or the bottom) of rect, each beside its line in the
// first row where it meets no label already there, so that close lines keep readable labels.
// `lines` are the columns of every line drawn across the view.
void drawLabels(QPainter& painter,
                const QRect& rect,
                const QFontMetrics& metrics,
                std::vector<Label> labels,
                const std::vector<int>& lines,
                bool fromTop)
{
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.x < b.x; });
    const int rowHeight = metrics.height();
    // The top rows and the bottom rows share the height.
    const int rows = std::max(1, rect.height() / 2 / std::max(1, rowHeight));
    std::vector<std::vector<QRect>> taken(static_cast<size_t>(rows));
    for (const Label& label : labels) {
        if (label.text.isEmpty())
            continue;
        const int full = metrics.horizontalAdvance(label.text);
        const Place place = placeLabel(label.x, full, rect, lines);
        const QString text =
            full <= place.width ? label.text : metrics.elidedText(label.text, Qt::ElideRight, place.width);
        if (text.isEmpty())
            continue;
        const int width = metrics.horizontalAdvance(text);
        const int left = place.left;
        size_t row = 0;
        for (size_t k = 0; k < taken.size(); ++k) {
            const int top = fromTop ? rect.top() + 1 + static_cast<int>(k) * rowHeight
                                    : rect.bottom() - static_cast<int>(k + 1) * rowHeight;
            const QRect box(left, top, width, rowHeight);
            // A few pixels kept between neighbours.
            const bool free = std::none_of(taken[k].begin(), taken[k].end(), [&](const QRect& t) {
                return t.adjusted(-3, 0, 3, 0).intersects(box);
            });
            if (free) {
                row = k;
                break;
            }
            // Every row taken: the one least filled.
            if (taken[k].size() < taken[row].size())
                row = k;
        }
        const int top = fromTop ? rect.top() + 1 + static_cast<int>(row) * rowHeight
                                : rect.bottom() - static_cast<int>(row + 1) * rowHeight;
        taken[row].push_back(QRect(left, top, width, rowHeight));
        painter.setPen(QPen(label.color, 0));
        painter.drawText(left, top + metrics.ascent(), text);
    }
}

}  // namespace

void drawWaveform(QPainter& painter,
                  const QRect& rect,
                  const Sound* sound,
                  double beginMs,
                  double endMs,
                  const WaveformSettings& look,
                  bool halfTintPeaks)
{
    painter.fillRect(rect, winColor(look.ColorWaveBackground));
    if (!sound || rect.width() <= 0 || rect.height() <= 0 || endMs <= beginMs || sound->rate() <= 0)
        return;
    // Lanes: one per channel, or one for the view of a single or mixed channel.
    const int channels = sound->channels();
    const int mode = channels == 2 ? look.nStereoVisualizationMode : 0;
    const int lanes = channels == 2 && mode == 0 ? 2 : 1;
    const int w = rect.width();
    const double laneHeight = static_cast<double>(rect.height()) / lanes;
    const float zoom = look.fVerticalZoomFactor > 0.0f ? look.fVerticalZoomFactor : 1.0f;
    const double framesPerMs = sound->rate() / 1000.0;
    const double firstFrame = beginMs * framesPerMs;
    const double framesPerColumn = (endMs - beginMs) * framesPerMs / w;
    const bool exact = framesPerColumn < kExactBelowFrames;

    QVector<QLine> lines;
    lines.reserve(w * lanes);
    for (int lane = 0; lane < lanes; ++lane) {
        const double top = rect.top() + lane * laneHeight;
        const double centre = top + laneHeight / 2.0;
        const double half = laneHeight / 2.0 - 1.0;
        const double bottom = top + laneHeight - 1.0;
        for (int x = 0; x < w; ++x) {
            const auto f0 = static_cast<int64_t>(std::floor(firstFrame + x * framesPerColumn));
            const auto f1 =
                std::max(f0 + 1, static_cast<int64_t>(std::floor(firstFrame + (x + 1) * framesPerColumn)));
            float low = 0.0f;
            float high = 0.0f;
            if (lanes == 2 || mode == 0 || mode == 1) {
                sound->minMax(f0, f1, lanes == 2 ? lane : 0, exact, low, high);
            } else if (mode == 2) {
                sound->minMax(f0, f1, 1, exact, low, high);
            } else {
                float l2 = 0.0f;
                float h2 = 0.0f;
                sound->minMax(f0, f1, 0, exact, low, high);
                sound->minMax(f0, f1, 1, exact, l2, h2);
                low = std::min(low, l2);
                high = std::max(high, h2);
            }
            const int yHigh =
                static_cast<int>(std::lround(std::clamp(centre - high * zoom * half, top, bottom)));
            const int yLow =
                static_cast<int>(std::lround(std::clamp(centre - low * zoom * half, top, bottom)));
            lines.append(QLine(rect.left() + x, yHigh, rect.left() + x, std::max(yLow, yHigh)));
        }
    }
    painter.setPen(QPen(winColor(look.ColorWaveLine), 0));
    if (!halfTintPeaks) {
        painter.drawLines(lines);
        return;
    }
    // Peaks in half tint: the outer quarters of each column between the wave and the background.
    const QColor full = winColor(look.ColorWaveLine);
    const QColor back = winColor(look.ColorWaveBackground);
    const QColor half((full.red() + back.red()) / 2, (full.green() + back.green()) / 2,
                      (full.blue() + back.blue()) / 2);
    painter.setPen(QPen(half, 0));
    painter.drawLines(lines);
    QVector<QLine> inner;
    inner.reserve(lines.size());
    for (const QLine& l : lines) {
        const int quarter = (l.y2() - l.y1()) / 4;
        inner.append(QLine(l.x1(), l.y1() + quarter, l.x2(), l.y2() - quarter));
    }
    painter.setPen(QPen(full, 0));
    painter.drawLines(inner);
}

WaveformView::WaveformView(WaveformAnalyzer& analyzer, QWidget* parent)
    : QWidget(parent), analyzer_(analyzer), scroll_(new QScrollBar(Qt::Horizontal, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing_)
            return;
        const WaveformAnalyzer::State& s = analyzer_.state();
        const int32_t span = s.displayEnd - s.displayBegin;
        analyzer_.SetDisplayRange(value, value + span);
    });
    // The play line follows the playback.
    auto* timer = new QTimer(this);
    timer->setInterval(40);
    connect(timer, &QTimer::timeout, this, [this] {
        const int status = analyzer_.owner_.core_->player.status();
        scroll_->setEnabled(status == EditorPlayer::Idle || analyzer_.state().scrollDuringPlayback);
        if (status != EditorPlayer::Idle)
            update();
    });
    timer->start();
    layoutScrollBar();
    syncScrollBar();
}

void WaveformView::layoutScrollBar()
{
    const WaveformSettings& look = analyzer_.state().settings;
    const bool top = look.bScrollbarVisibleTop != 0;
    const bool bottom = look.bScrollbarVisibleBottom != 0;
    scroll_->setVisible(top || bottom);
    scroll_->setGeometry(0, bottom ? height() - kScrollBarHeight : 0, width(), kScrollBarHeight);
    paintScrollBar(scroll_, look);
    // The waveform is drawn in the contents rectangle: inside the scroll bar and the rulers.
    const QRect a = area();
    setContentsMargins(rulerMargins(look) +
                       QMargins(a.left(), a.top(), width() - 1 - a.right(), height() - 1 - a.bottom()));
}

void WaveformView::syncScrollBar()
{
    const WaveformAnalyzer::State& s = analyzer_.state();
    const auto& sound = analyzer_.owner_.core_->sound;
    const int32_t duration = sound ? sound->durationMs() : 0;
    const int32_t span = std::max(0, s.displayEnd - s.displayBegin);
    syncing_ = true;
    scroll_->setRange(0, std::max(0, duration - span));
    scroll_->setPageStep(std::max(1, span));
    scroll_->setSingleStep(std::max(1, span / 10));
    scroll_->setValue(s.displayBegin);
    syncing_ = false;
}

QRect WaveformView::area() const
{
    // Read from the look, not from the scroll bar's visibility, which is false until the view shows.
    const WaveformSettings& look = analyzer_.state().settings;
    if (look.bScrollbarVisibleTop == 0 && look.bScrollbarVisibleBottom == 0)
        return rect();
    return look.bScrollbarVisibleBottom != 0
               ? QRect(0, 0, width(), height() - kScrollBarHeight)
               : QRect(0, kScrollBarHeight, width(), height() - kScrollBarHeight);
}

QRect WaveformView::waveRect() const
{
    return area().marginsRemoved(rulerMargins(analyzer_.state().settings));
}

int32_t WaveformView::msAt(int x) const
{
    // Each column shows the time from its left edge: the first column is the display's begin. A
    // point on a ruler takes the nearer end of the display.
    const WaveformAnalyzer::State& s = analyzer_.state();
    const QRect r = waveRect();
    if (r.width() <= 0 || s.displayEnd <= s.displayBegin)
        return s.displayBegin;
    const double ms =
        s.displayBegin + static_cast<double>(x - r.left()) * (s.displayEnd - s.displayBegin) / r.width();
    return static_cast<int32_t>(
        std::clamp(std::lround(ms), static_cast<long>(s.displayBegin), static_cast<long>(s.displayEnd)));
}

int WaveformView::xAt(int32_t ms) const
{
    const WaveformAnalyzer::State& s = analyzer_.state();
    const QRect r = waveRect();
    const int32_t span = s.displayEnd - s.displayBegin;
    if (span <= 0)
        return r.left();
    return r.left() +
           static_cast<int>(std::lround(static_cast<double>(ms - s.displayBegin) * r.width() / span));
}

void WaveformView::resizeEvent(QResizeEvent*)
{
    layoutScrollBar();
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const WaveformAnalyzer::State& s = analyzer_.state();
    const EditorCore& core = *analyzer_.owner_.core_;
    const QRect r = waveRect();
    const bool shown = core.sound && s.displayEnd > s.displayBegin;
    drawWaveform(p, r, shown ? core.sound.get() : nullptr, s.displayBegin, s.displayEnd, s.settings,
                 s.settings.bUseHalfColorsForPeaks != 0);
    const int32_t duration = core.sound ? core.sound->durationMs() : 0;
    drawLook(p, area(), r, s, duration);
    if (!shown)
        return;
    p.setClipRect(r);
    // Selection, or the cursor.
    if (s.selectionExists && s.selectionEnd > s.selectionBegin) {
        const int x0 = xAt(s.selectionBegin);
        const int x1 = xAt(s.selectionEnd);
        drawSelection(p, QRect(x0, r.top(), std::max(1, x1 - x0), r.height()), s);
    } else {
        p.setPen(
            QPen(winColor(s.settings.ColorWavePositionLine), 0, lineStyle(s.settings.nWavePositionLineType)));
        const int x = xAt(s.selectionBegin);
        p.drawLine(x, r.top(), x, r.bottom());
    }
    // Marker lines with their labels along the top, cue items with theirs along the bottom.
    const QFontMetrics metrics(font());
    std::vector<Label> markerLabels;
    std::vector<Label> itemLabels;
    for (const auto& [id, line] : s.lines) {
        const int x = xAt(line.position);
        p.setPen(QPen(winColor(line.color), 0));
        p.drawLine(x, r.top(), x, r.bottom());
        markerLabels.push_back({x, line.label, winColor(line.color)});
    }
    for (const auto& [id, item] : s.items) {
        const int x = xAt(item.position);
        QPen pen(winColor(item.line.nColor), 0);
        if (item.line.nStyle == 2)
            pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawLine(x, r.top(), x, r.bottom());
        itemLabels.push_back({x, item.label, winColor(item.line.nColor)});
    }
    std::vector<int> lines;
    for (const auto& l : markerLabels)
        lines.push_back(l.x);
    for (const auto& l : itemLabels)
        lines.push_back(l.x);
    if (!(s.selectionExists && s.selectionEnd > s.selectionBegin))
        lines.push_back(xAt(s.selectionBegin));
    drawLabels(p, r, metrics, markerLabels, lines, true);
    drawLabels(p, r, metrics, itemLabels, lines, false);
    // The play head.
    if (core.player.status() != EditorPlayer::Idle && s.settings.bWavePlaybackLineVisible != 0) {
        const int32_t ms = static_cast<int32_t>(core.player.positionFrame() * 1000 / core.sound->rate());
        const int x = xAt(ms);
        p.setPen(
            QPen(winColor(s.settings.ColorWavePlaybackLine), 0, lineStyle(s.settings.nWavePlaybackLineType)));
        p.drawLine(x, r.top(), x, r.bottom());
    }
}

int32_t WaveformView::keys(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) const
{
    int32_t k = 0;
    if (buttons & Qt::LeftButton)
        k |= 1;
    if (buttons & Qt::RightButton)
        k |= 2;
    if (modifiers & Qt::ShiftModifier)
        k |= kKeyShift;
    if (modifiers & Qt::ControlModifier)
        k |= kKeyCtrl;
    return k;
}

void WaveformView::notify(int32_t action, QMouseEvent* event)
{
    const int32_t k = keys(event->modifiers(), event->buttons());
    const QPoint at = event->position().toPoint();
    const int32_t ms = msAt(at.x());
    const QRect r = waveRect();
    const int channels = analyzer_.owner_.core_->sound ? analyzer_.owner_.core_->sound->channels() : 1;
    const int32_t channel = channels == 2 && at.y() >= r.center().y() ? 1 : 0;
    ActiveSoundEditor& q = analyzer_.owner_;
    analyzer_.owner_.core_->post([&q, action, k, at, channel, ms] {
        emit q.WaveAnalyzerMouseNotification(action, k, at.x(), at.y(), channel, ms);
    });
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !analyzer_.owner_.core_->sound)
        return;
    pressed_ = true;
    dragging_ = false;
    afterDoubleClick_ = false;
    pressX_ = event->position().toPoint().x();
    anchorMs_ = msAt(pressX_);
    notify(MouseLeftDown, event);
    // A press on a movable line takes the line.
    movingLine_ = 0;
    for (const auto& [id, line] : analyzer_.state().lines)
        if (line.movable && std::abs(xAt(line.position) - pressX_) <= kLineGrip) {
            movingLine_ = id;
            break;
        }
    if (movingLine_ != 0) {
        ActiveSoundEditor& q = analyzer_.owner_;
        const int16_t id = movingLine_;
        const int32_t position = analyzer_.state().lines[id].position;
        analyzer_.owner_.core_->post([&q, id, position] { emit q.WaveAnalyzerLineMoveBegin(id, position); });
    }
}

void WaveformView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    const int x = event->position().toPoint().x();
    if (!dragging_ && std::abs(x - pressX_) < kDragThreshold)
        return;
    dragging_ = true;
    const int32_t ms = msAt(x);
    ActiveSoundEditor& q = analyzer_.owner_;
    if (movingLine_ != 0) {
        auto it = analyzer_.state().lines.find(movingLine_);
        if (it == analyzer_.state().lines.end())
            return;
        it->second.position = ms;
        const int16_t id = movingLine_;
        analyzer_.owner_.core_->post([&q, id, ms] { emit q.WaveAnalyzerLineMoving(id, ms, 0); });
        update();
        return;
    }
    WaveformAnalyzer::State& s = analyzer_.state();
    s.selectionExists = true;
    s.selectionBegin = std::min(anchorMs_, ms);
    s.selectionEnd = std::max(anchorMs_, ms);
    const int32_t b = s.selectionBegin;
    const int32_t e = s.selectionEnd;
    analyzer_.owner_.core_->post([&q, b, e] { emit q.WaveAnalyzerSelectionChange(1, b, e); });
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    ActiveSoundEditor& q = analyzer_.owner_;
    if (movingLine_ != 0) {
        const int16_t id = movingLine_;
        movingLine_ = 0;
        if (dragging_) {
            // The line's position as it stands when the event is handled: the program may have
            // held the line back while it moved.
            WaveformAnalyzer& analyzer = analyzer_;
            analyzer_.owner_.core_->post([&q, &analyzer, id] {
                emit q.WaveAnalyzerLineMoveEnd(id, analyzer.VerticalLineGetPosition(id));
            });
            notify(MouseLeftUp, event);
            return;
        }
    }
    if (!dragging_ && !afterDoubleClick_) {
        // A click places the cursor and drops the selection.
        WaveformAnalyzer::State& s = analyzer_.state();
        const int32_t ms = msAt(event->position().toPoint().x());
        const bool changed = s.selectionExists || s.selectionBegin != ms;
        s.selectionExists = false;
        s.selectionBegin = s.selectionEnd = ms;
        if (changed)
            analyzer_.owner_.core_->post([&q, ms] { emit q.WaveAnalyzerSelectionChange(0, ms, ms); });
        update();
        notify(MouseLeftClick, event);
    }
    notify(MouseLeftUp, event);
    afterDoubleClick_ = false;
}

void WaveformView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !analyzer_.owner_.core_->sound)
        return;
    pressed_ = true;
    dragging_ = false;
    afterDoubleClick_ = true;
    pressX_ = event->position().toPoint().x();
    anchorMs_ = msAt(pressX_);
    notify(MouseLeftDoubleClick, event);
}

void WaveformView::wheelEvent(QWheelEvent* event)
{
    if (!analyzer_.owner_.core_->sound || event->angleDelta().y() == 0)
        return;
    const int32_t action = event->angleDelta().y() > 0 ? MouseWheelUp : MouseWheelDown;
    const int32_t k = keys(event->modifiers(), event->buttons());
    const QPoint at = event->position().toPoint();
    const int32_t ms = msAt(at.x());
    ActiveSoundEditor& q = analyzer_.owner_;
    analyzer_.owner_.core_->post(
        [&q, action, k, at, ms] { emit q.WaveAnalyzerMouseNotification(action, k, at.x(), at.y(), 0, ms); });
    event->accept();
}

}  // namespace soundeditor
