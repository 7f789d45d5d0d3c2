/*
 * Paints the current pictures of the video control and a two-coloured level bar. Both video
 * widgets ask the control for the picture at each paint and keep no copy: the preview shows one
 * player, the mixer lays two over each other by level and transparency. Letterbox gives them the
 * same centred placement. The bars are reached by number through a map shared by the functions of
 * GraphicBars; neither it nor the counter has a lock, so these calls belong on the interface
 * thread, like the widgets themselves.
 */
#include "platform/player/VideoWidgets.h"

#include <algorithm>
#include <map>

#include <QPainter>

#include "common/WinColor.h"
#include "platform/player/Amp3djVideo.h"

namespace player {

VideoPreview::VideoPreview(Amp3djVideo& control, int16_t player, QWidget* parent)
    : QWidget(parent), control_(control), player_(player)
{
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself, bars
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse and drops belong to the window under the preview.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The largest rectangle of the source's proportions that fits the area, centred: 1024x576 in
// 400x300 becomes 400x225 at (0, 37). With an empty size there are no proportions to keep, and the
// whole area is returned.
QRect Letterbox(QSize source, QSize area)
{
    if (source.isEmpty() || area.isEmpty())
        return QRect(QPoint(0, 0), area);
    const QSize taille = source.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - taille.width()) / 2, (area.height() - taille.height()) / 2), taille);
}

void VideoPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& frame = control_.CurrentFrame(player_);
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (!control_.KeepsProportions(player_)) {
        painter.drawImage(rect(), frame);
        return;
    }
    // As on the video screen: the whole picture in its own proportions, bars around it.
    QSize source = control_.SourceSize(player_);
    if (source.isEmpty())
        source = frame.size();
    const QRect where = Letterbox(source, size());
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, frame);
}

VideoMixerWidget::VideoMixerWidget(Amp3djVideo& control, QWidget* parent) : QWidget(parent), control_(control)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An empty rectangle means that the layer is not to be painted: it is detached or has no picture
// yet.
QRect VideoMixerWidget::placement(int16_t p) const
{
    const Layer& layer = layers[static_cast<size_t>(p)];
    const QImage& frame = control_.CurrentFrame(p);
    if (!layer.attached || frame.isNull())
        return {};
    if (layer.reset && control_.KeepsProportions(p)) {
        // Letterboxed: the whole picture, as large as the area allows, centred. The proportions are
        // the video's own: the pictures come already scaled to the whole area.
        QSize source = control_.SourceSize(p);
        if (source.isEmpty())
            source = frame.size();
        return Letterbox(source, size());
    }
    // The layer's rectangle is in percent of the widget: (25, 50) sized 50x50 on 640x360 gives
    // (160, 180) sized 320x180. A reset layer takes the full 100.
    const QRectF r = layer.reset ? QRectF(0, 0, 100, 100) : layer.rect;
    return QRectF(r.left() * width() / 100.0, r.top() * height() / 100.0, r.width() * width() / 100.0,
                  r.height() * height() / 100.0)
        .toRect();
}

void VideoMixerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), back);
    std::array<int16_t, 2> order{0, 1};
    // Lower level first, so the higher one lies in front; player 0 first at equal levels.
    std::stable_sort(order.begin(), order.end(), [this](int16_t a, int16_t b) {
        return layers[static_cast<size_t>(a)].level < layers[static_cast<size_t>(b)].level;
    });
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const int16_t p : order) {
        const QRect where = placement(p);
        if (where.isEmpty())
            continue;
        const int32_t transparency = std::clamp(layers[static_cast<size_t>(p)].transparency, 0, 100);
        // Transparency 0 paints fully opaque and 100 leaves the layer invisible; 30 gives an
        // opacity of 0.7.
        painter.setOpacity((100 - transparency) / 100.0);
        painter.drawImage(where, control_.CurrentFrame(p));
    }
}

GraphicBar::GraphicBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicBar::setRange(int32_t minimum, int32_t maximum)
{
    min_ = minimum;
    // The range is kept at least one wide, because paintEvent divides by it.
    max_ = std::max(minimum + 1, maximum);
    update();
}

void GraphicBar::setValue(int32_t value)
{
    value = std::clamp(value, min_, max_);
    if (value == value_)
        return;
    value_ = value;
    update();
}

void GraphicBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), WinColor::toQColor(settings.ColorBack));
    // The bar grows from the bottom, its lower 80 % of the height in one colour and the rest in
    // another. At height 100, range 0 to 200 and value 180, 90 rows are filled from row 10 down:
    // rows 20 to 99 take the low colour, 10 to 19 the high one.
    const double share = static_cast<double>(value_ - min_) / (max_ - min_);
    const int filled = static_cast<int>(share * height() + 0.5);
    const int lowTop = height() - static_cast<int>(0.8 * height());
    const QRect bar(0, height() - filled, width(), filled);
    painter.fillRect(bar.intersected(QRect(0, lowTop, width(), height() - lowTop)),
                     WinColor::toQColor(settings.ColorLow));
    painter.fillRect(bar.intersected(QRect(0, 0, width(), lowTop)), WinColor::toQColor(settings.ColorHigh));
}

namespace GraphicBars {
namespace {
// The windows own the bars; a QPointer turns null when its bar is destroyed, so an old number
// never leads to a dangling pointer.
std::map<int32_t, QPointer<GraphicBar>>& bars()
{
    static std::map<int32_t, QPointer<GraphicBar>> all;
    return all;
}
int32_t g_next = 1;
}  // namespace

int32_t Create(QWidget* parent, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight)
{
    if (!parent)
        return 0;
    auto* bar = new GraphicBar(parent);
    bar->setGeometry(nLeft, nTop, std::max(1, nWidth), std::max(1, nHeight));
    // A child added to a window already on screen stays hidden until it is shown.
    bar->show();
    // Bars of closed windows are forgotten as new ones come.
    for (auto it = bars().begin(); it != bars().end();)
        it = it->second ? std::next(it) : bars().erase(it);
    // Numbers start at 1 and are not reused, which leaves 0 to mean that no bar was made.
    const int32_t id = g_next++;
    bars()[id] = bar;
    return id;
}

// Null for a number never given out as well as for a bar since destroyed; the functions below turn
// both into -1.
GraphicBar* Find(int32_t nBar)
{
    const auto it = bars().find(nBar);
    return it == bars().end() ? nullptr : it->second.data();
}

int32_t SetRange(int32_t nBar, int32_t nMin, int32_t nMax)
{
    GraphicBar* bar = Find(nBar);
    if (!bar)
        return -1;
    bar->setRange(nMin, nMax);
    return 0;
}

int32_t GetSettings(int32_t nBar, GraphicBarSettings& settings)
{
    GraphicBar* bar = Find(nBar);
    if (!bar)
        return -1;
    settings = bar->settings;
    return 0;
}

int32_t SetSettings(int32_t nBar, const GraphicBarSettings& settings)
{
    GraphicBar* bar = Find(nBar);
    if (!bar)
        return -1;
    bar->settings = settings;
    // The settings are a plain member written directly, so the repaint has to be asked for here.
    bar->update();
    return 0;
}

int32_t SetValue(int32_t nBar, int32_t nValue)
{
    GraphicBar* bar = Find(nBar);
    if (!bar)
        return -1;
    bar->setValue(nValue);
    return 0;
}

}  // namespace GraphicBars

}  // namespace player
