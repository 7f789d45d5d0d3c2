// The equaliser dialog on the editor's layer: sliders shown by the sound's rate, gains set on the
// layer's bands live as the sliders move, presets read back into the sliders, and a window that
// only hides between showings.
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "DialogueFixture.h"
#include "editor/FrmEditorEqualizer.h"

using dialogue::presser;
using dialogue::repondre;
using dialogue::touche;

namespace {

using Eq = FrmEditorEqualizer;

// The gain of the layer's band at frequency f (NaN when there is none).
float gain(float f)
{
    float largeur = 0.0f;
    float g = 0.0f;
    if (FakeSoundEditor::last()->Effects.EqualizerBandGetParams(f, largeur, g) != 0)
        return std::numeric_limits<float>::quiet_NaN();
    return g;
}

}  // namespace

class EqualiseurTest : public DialogueTest {
public:
    void ouvrirA(int32_t taux)
    {
        preparer([taux](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetSampleRate"), taux); });
        ouvrir();
    }
};

TEST_F(EqualiseurTest, SlidersShownByTheSoundsRateAndTenFlatBandsMade)
{
    struct Cas {
        int32_t taux;
        int visibles;  // the first n sliders, left to right
    };
    const Cas cas[] = {{8000, 6}, {11025, 6}, {11026, 7}, {22050, 7}, {32000, 9}, {44100, 9}, {48000, 10}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taux);
        ouvrirA(c.taux);
        repondre<Eq>([&](Eq& d) {
            for (size_t i = 0; i < 10; ++i) {
                EXPECT_EQ(d.Sliders[i]->isVisible(), static_cast<int>(i) < c.visibles) << i;
                EXPECT_TRUE(d.LabelsBandes[i]->isVisible());  // captions stay
                EXPECT_EQ(d.Sliders[i]->value(), 0);
            }
            EXPECT_EQ(d.ComboPresets->currentText(), QStringLiteral("Aucun"));
            EXPECT_EQ(d.ComboPresets->count(), 18);
            presser(d.CommandOK);
        });
        EXPECT_EQ(Eq::PbIUserResponse, 1);
        // Bands for all ten frequencies, whatever the rate: bandwidth 12, gain 0.
        EXPECT_EQ(f().Effects.EqualizerBandsGetCount(), 10);
        for (float fr : Eq::kFrequences) {
            float largeur = 0.0f;
            float g = 1.0f;
            EXPECT_EQ(f().Effects.EqualizerBandGetParams(fr, largeur, g), 0);
            EXPECT_EQ(largeur, 12.0f);
            EXPECT_EQ(g, 0.0f);
        }
        fermer();
        EXPECT_EQ(Eq::Charge(), nullptr);  // unloaded with the editor
    }
}

TEST_F(EqualiseurTest, SliderMovesSetTheBandsGainLive)
{
    ouvrirA(44100);
    repondre<Eq>([&](Eq& d) {
        d.Slider80Hz->setFocus();
        touche(&d, Qt::Key_Home);  // top end
        EXPECT_EQ(gain(80.0f), 15.0f);
        touche(&d, Qt::Key_End);  // bottom end
        EXPECT_EQ(gain(80.0f), -15.0f);
        d.Slider1000Hz->setFocus();
        for (int i = 0; i < 50; ++i)
            touche(&d, Qt::Key_PageDown);
        EXPECT_EQ(d.Slider1000Hz->value(), 250);
        EXPECT_EQ(gain(1000.0f), -2.5f);
        EXPECT_EQ(d.Slider1000Hz->toolTip(), QStringLiteral("-2,5"));
        touche(&d, Qt::Key_Up);
        EXPECT_EQ(gain(1000.0f), -2.49f);
        EXPECT_EQ(d.Slider1000Hz->toolTip(), QStringLiteral("-2,49"));
        presser(d.CommandCancel);
    });
    // "Abandonner" leaves the moved gains on the layer, for a later "Ok".
    EXPECT_EQ(Eq::PbIUserResponse, 2);
    EXPECT_EQ(gain(80.0f), -15.0f);
    EXPECT_EQ(gain(1000.0f), -2.49f);
    ASSERT_NE(Eq::Charge(), nullptr);  // hidden, not unloaded
    // The next showing finds the window as it was left: nothing is made again or reset.
    repondre<Eq>([&](Eq& d) {
        EXPECT_EQ(d.Slider80Hz->value(), 1500);
        EXPECT_EQ(d.Slider1000Hz->value(), 249);
        EXPECT_EQ(f().Effects.EqualizerBandsGetCount(), 10);
        presser(d.CommandOK);
    });
    EXPECT_EQ(Eq::PbIUserResponse, 1);
    EXPECT_EQ(gain(80.0f), -15.0f);
}

TEST_F(EqualiseurTest, PresetsMoveTheSlidersAndAucunFlattensEveryBand)
{
    ouvrirA(22050);
    // A band of another frequency has no slider.
    f().Effects.EqualizerBandAdd(5000.0f, 12.0f, 3.0f);
    repondre<Eq>([&](Eq& d) {
        // The load found a band: it read the bands back instead of making the ten.
        EXPECT_EQ(f().Effects.EqualizerBandsGetCount(), 1);
        d.ComboPresets->setFocus();
        touche(&d, Qt::Key_Down);  // "Classical": 0 0 0 0 0 0 -7.2 -7.2 -7.2 -9.6
        ASSERT_EQ(d.ComboPresets->currentText(), QStringLiteral("Classical"));
        const int attendu[10] = {0, 0, 0, 0, 0, 0, 720, 720, 720, 960};
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(d.Sliders[i]->value(), attendu[i]) << i;
        EXPECT_EQ(gain(16000.0f), -9.6f);
        touche(&d, Qt::Key_Down);  // "Club"
        EXPECT_EQ(d.Slider310Hz->value(), -800);
        EXPECT_EQ(gain(310.0f), 8.0f);
        EXPECT_EQ(d.Slider16000Hz->value(), 0);
        f().Effects.EqualizerBandSetGain(5000.0f, 4.0f);
        touche(&d, Qt::Key_Home);  // "Aucun"
        ASSERT_EQ(d.ComboPresets->currentText(), QStringLiteral("Aucun"));
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(d.Sliders[i]->value(), 0) << i;  // hidden ones too
        for (float fr : Eq::kFrequences)
            EXPECT_EQ(gain(fr), 0.0f) << fr;
        EXPECT_EQ(gain(5000.0f), 0.0f);
        touche(&d, Qt::Key_End);  // "Techno"
        EXPECT_EQ(d.ComboPresets->currentText(), QStringLiteral("Techno"));
        EXPECT_TRUE(d.isVisible());
        presser(d.CommandOK);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(Eq::PbIUserResponse, 1);
    EXPECT_EQ(gain(80.0f), 8.0f);
    EXPECT_EQ(Eq::Charge()->ComboPresets->currentText(), QStringLiteral("Techno"));
}
