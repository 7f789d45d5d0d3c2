// The widgets the video players paint with: the preview of one player, the mixer that lays the
// two players over one window, and the graphic bars the VU meters are drawn with. All of them
// live on the interface thread and paint only pictures already decoded.
#pragma once

#include <array>
#include <cstdint>

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class Amp3djVideo;

namespace player {

// Where a picture meant to be seen at `source` lies in `area` with its proportions kept: as large
// as the area allows, centred (the whole area when either size is empty).
QRect Letterbox(QSize source, QSize area);

// One player's picture over the widget: stretched, or letterboxed when the player keeps its
// proportions, as the mixer shows it.
class VideoPreview : public QWidget {
    Q_OBJECT
public:
    VideoPreview(Amp3djVideo& control, int16_t player, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Amp3djVideo& control_;
    int16_t player_;
};

// The video mixer: each attached player in its output rectangle (percent of the area), with the
// opacity 100 - transparency, the lower stacking level first (player 0 first at equal levels);
// a player that keeps its proportions and whose rectangle was reset is letterboxed in the area.
class VideoMixerWidget : public QWidget {
    Q_OBJECT
public:
    VideoMixerWidget(Amp3djVideo& control, QWidget* parent);

    struct Layer {
        bool attached = false;
        QRectF rect{0, 0, 100, 100};  // percent
        bool reset = true;            // the rectangle is the mixer's own choice
        int32_t transparency = 0;
        int32_t level = 0;
    };
    std::array<Layer, 2> layers;
    QColor back = Qt::black;

    // Where player p is drawn now, in pixels (empty when it shows nothing).
    QRect placement(int16_t p) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Amp3djVideo& control_;
};

// The 28-byte look record of a graphic bar, little-endian, in this order.
struct GraphicBarSettings {
    int32_t Reserved0 = 0;
    int16_t Reserved4 = 0;
    int16_t Reserved6 = 0;
    int32_t Style = 0;      // kept as read
    int32_t ColorLow = 0;   // &H00BBGGRR
    int32_t ColorHigh = 0;  // &H00BBGGRR, the top fifth
    int32_t ColorBack = 0;  // &H00BBGGRR
    int32_t Reserved24 = 0;
};
static_assert(sizeof(GraphicBarSettings) == 28);

// A vertical bar: the value from the bottom, the top fifth of the range in the high colour.
class GraphicBar : public QWidget {
    Q_OBJECT
public:
    explicit GraphicBar(QWidget* parent);
    void setRange(int32_t minimum, int32_t maximum);
    void setValue(int32_t value);
    int32_t value() const { return value_; }
    GraphicBarSettings settings;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t value_ = 0;
};

// The graphic bars of the whole program, by identifier (from 1); the windows that show VU
// meters make theirs here.
namespace GraphicBars {
// A bar over the area (pixels) of parent: its identifier.
int32_t Create(QWidget* parent, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight);
int32_t SetRange(int32_t nBar, int32_t nMin, int32_t nMax);
int32_t GetSettings(int32_t nBar, GraphicBarSettings& settings);
int32_t SetSettings(int32_t nBar, const GraphicBarSettings& settings);
int32_t SetValue(int32_t nBar, int32_t nValue);
// The bar (nullptr once its window is gone).
GraphicBar* Find(int32_t nBar);
}  // namespace GraphicBars

}  // namespace player
