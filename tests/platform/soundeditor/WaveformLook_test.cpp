// The waveform view draws with its look record: rulers, time lines, the 3D edge, the line types,
// the peaks' half tint and the transparent selection, as seen in the view's pixels.
#include <functional>

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/soundeditor/ActiveSoundEditor.h"
#include "platform/soundeditor/EditorMedia.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;

namespace {

// The view is 500 by 150 pixels for a 2 s sound, so 4 ms fall on one pixel and 1000 ms lands at x
// = 250.
constexpr int kW = 500;
constexpr int kH = 150;

// Packs red in the low byte, the order the look records take: rgb(200, 0, 0) is 200 and rgb(0,
// 255, 0) is 65280. Parts above 255 would spill into the next colour.
int32_t rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// Pixels of colour c in the rectangle of the image.
int compter(const QImage& image, const QRect& zone, const QColor& c)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=; a zone of
    // height 1 is scanned once.
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            n += image.pixelColor(x, y) == c ? 1 : 0;
    return n;
}

// Each test gets its own sound, editor and view. SetUp loads the file and prepares plain_, and
// dessiner then applies one variation of it and returns the pixels.
class WaveformLookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("level.wav"));
        // Half amplitude keeps the wave away from the top rows, where the time line and selection
        // tests look for their colours.
        ASSERT_TRUE(makeMedia(path, "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=48000:d=2",
                              {"-c:a", "pcm_f32le"}));
        EventLog log(e_);
        ASSERT_EQ(loadAndWait(e_, log, path), 1);
        window_.resize(kW + 20, kH + 20);
        ASSERT_EQ(e_.WaveformAnalyzer.Create(&window_, 0, 0, kW, kH), 0);
        window_.show();
        // A plain look: no rulers, scroll bar, 3D or half tint; black background, orange wave.
        plain_.b3D = 0;
        plain_.bRulerAmplitudeVisibleLeft = plain_.bRulerAmplitudeVisibleRight = 0;
        plain_.bRulerTimeVisibleTop = plain_.bRulerTimeVisibleBottom = 0;
        plain_.bScrollbarVisibleTop = plain_.bScrollbarVisibleBottom = 0;
        plain_.bUseHalfColorsForPeaks = 0;
        // Black lines vanish in the black background, so a test sees them only once it gives them
        // a colour.
        plain_.ColorTimeLine = plain_.ColorVolumeLevelLine = 0;
    }
    QImage dessiner(const std::function<void(soundeditor::WaveformSettings&)>& changer)
    {
        // Working on a copy keeps one drawing's changes out of the next. A selection is not part
        // of this record: it stays in the analyzer until a test resets it.
        soundeditor::WaveformSettings look = plain_;
        changer(look);
        e_.WaveformAnalyzer.SetGraphicalSettings2(look);
        return e_.WaveformAnalyzer.view()->grab().toImage();
    }

    // Members are destroyed in reverse order, so the folder holding the sound goes last, after the
    // window and the editor.
    QTemporaryDir dir_;
    ActiveSoundEditor e_;
    QWidget window_;
    soundeditor::WaveformSettings plain_;
};

}  // namespace

TEST_F(WaveformLookTest, RulersAndTimeLinesInTheirColours)
{
    const QColor fond(200, 0, 0);
    // The zones stop one pixel short of the far edges, and the top and bottom ones start at x = 30
    // to stay clear of the side rulers.
    const QRect gauche(0, 0, 20, kH - 1);
    const QRect droite(kW - 20, 0, 19, kH - 1);
    const QRect haut(30, 0, kW - 60, 12);
    const QRect bas(30, kH - 12, kW - 60, 11);
    QImage image = dessiner([](soundeditor::WaveformSettings&) {});
    // No ruler colour may be there beforehand, or the counts below would prove nothing.
    for (const QRect& z : {gauche, droite, haut, bas})
        EXPECT_EQ(compter(image, z, fond), 0);
    struct Cas {
        // A pointer to member lets one loop switch each of the four flags in turn.
        int16_t soundeditor::WaveformSettings::*regle;
        QRect zone;
    };
    const Cas cas[] = {{&soundeditor::WaveformSettings::bRulerAmplitudeVisibleLeft, gauche},
                       {&soundeditor::WaveformSettings::bRulerAmplitudeVisibleRight, droite},
                       {&soundeditor::WaveformSettings::bRulerTimeVisibleTop, haut},
                       {&soundeditor::WaveformSettings::bRulerTimeVisibleBottom, bas}};
    for (const Cas& c : cas) {
        // Each pass starts again from the plain look, so a single ruler shows. The left zone has
        // 20 x 149 = 2980 pixels, of which more than 1490 must be background.
        image = dessiner([&](soundeditor::WaveformSettings& l) {
            l.*c.regle = -1;
            l.ColorRulersBackground = rgb(200, 0, 0);
            l.ColorRulersText = rgb(0, 0, 255);
        });
        // Mostly the ruler's background, with its marks and texts.
        EXPECT_GT(compter(image, c.zone, fond), c.zone.width() * c.zone.height() / 2);
        EXPECT_GT(compter(image, c.zone, QColor(0, 0, 255)), 0);
    }
    // Time lines at the marks, above the wave's reach.
    image = dessiner([](soundeditor::WaveformSettings& l) { l.ColorTimeLine = rgb(0, 255, 0); });
    // In a strip one row high, a vertical line one pixel wide counts once, so more than 2 means at
    // least three lines.
    EXPECT_GT(compter(image, QRect(0, 3, kW, 1), QColor(0, 255, 0)), 2);
}

TEST_F(WaveformLookTest, EdgeLineTypesAndHalfTint)
{
    QImage image = dessiner([](soundeditor::WaveformSettings& l) { l.b3D = -1; });
    // Row 50 is well away from the corners, where the edge's dark and light sides meet.
    EXPECT_EQ(image.pixelColor(0, kH / 3), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(kW - 1, kH / 3), QColor(160, 160, 160));
    // The cursor at 1 s: solid, dashed or dotted, in the position line's colour.
    e_.WaveformAnalyzer.SetSelection(1, 1000, 1000);
    int pleins[3] = {0, 0, 0};
    for (int type = 0; type < 3; ++type) {
        image = dessiner([&](soundeditor::WaveformSettings& l) {
            l.nWavePositionLineType = type;
            l.ColorWavePositionLine = rgb(0, 255, 255);
        });
        // Three columns around x = 250 allow for a pixel of rounding in the cursor's place.
        pleins[type] = compter(image, QRect(kW / 2 - 1, 0, 3, kH), QColor(0, 255, 255));
    }
    // Type 2 is the solid line, covering nearly all 150 rows; type 0 leaves the fewest pixels and
    // type 1 lies between.
    EXPECT_GE(pleins[2], kH - 2);
    EXPECT_LT(pleins[0], pleins[1]);
    EXPECT_LT(pleins[1], pleins[2]);
    // The cursor is taken away before colours are counted over the whole view.
    e_.WaveformAnalyzer.SetSelection(0, 0, 0);
    // Peaks in half tint: between the wave's colour and the background.
    const QColor demi((255 + 0) / 2, (149 + 0) / 2, (48 + 0) / 2);
    // Integer halves make the tint (127, 74, 24). The plain look must not contain it, so that the
    // next count can only come from the flag.
    image = dessiner([](soundeditor::WaveformSettings&) {});
    EXPECT_EQ(compter(image, QRect(0, 0, kW, kH), demi), 0);
    image = dessiner([](soundeditor::WaveformSettings& l) { l.bUseHalfColorsForPeaks = -1; });
    EXPECT_GT(compter(image, QRect(0, 0, kW, kH), demi), kW);
    EXPECT_GT(compter(image, QRect(0, 0, kW, kH), QColor(255, 149, 48)), kW);
}

TEST_F(WaveformLookTest, TransparentSelectionDrawsItsRecords)
{
    // 500 to 1500 ms covers x = 125 to 375, so the sampled square around x = 250 is far from both
    // borders.
    e_.WaveformAnalyzer.SetSelection(1, 500, 1500);
    const QRect dedans(kW / 2 - 5, 2, 10, 10);  // above the wave's reach
    QImage image = dessiner([](soundeditor::WaveformSettings&) {});
    const QColor simple = image.pixelColor(dedans.center());
    EXPECT_NE(simple, QColor(0, 0, 0));
    int32_t n = 0;
    soundeditor::SelectionColorsRecord couleurs;
    // Each record is read, changed and written back, which keeps the fields this test does not
    // set.
    e_.WaveformAnalyzer.GetSelectionColors(couleurs, n);
    couleurs.bTransparent = -1;
    couleurs.ColorBackground = rgb(0, 0, 255);
    e_.WaveformAnalyzer.SetSelectionColors(couleurs, n);
    soundeditor::SelectionBlendRecord melange;
    e_.WaveformAnalyzer.GetSelectionBlend(melange);
    melange.nMode = 1;
    // With no blending the sampled pixel must equal ColorBackground exactly.
    melange.nAlpha = 0;  // opaque
    e_.WaveformAnalyzer.SetSelectionBlend(melange);
    soundeditor::SelectionFrameRecord cadre;
    e_.WaveformAnalyzer.GetSelectionFrame(cadre);
    cadre.bBorderVisible = -1;
    // The border is searched in x = 124 to 127 on a single row, where one matching pixel is
    // enough.
    cadre.nBorderWidth = 3;
    cadre.ColorBorder = rgb(200, 200, 200);
    e_.WaveformAnalyzer.SetSelectionFrame(cadre);
    image = dessiner([](soundeditor::WaveformSettings&) {});
    EXPECT_EQ(image.pixelColor(dedans.center()), QColor(0, 0, 255));
    // The border at the selection's start (a quarter of the 2 s view from its left).
    EXPECT_GT(compter(image, QRect(kW / 4 - 1, kH / 3, 4, 1), QColor(200, 200, 200)), 0);
}
