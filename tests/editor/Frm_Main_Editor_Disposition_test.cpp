// The editor window's layout: the rules from the window's size, and the band at its design places
// as drawn.
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QToolButton>

#include "EditeurFixture.h"
#include "editor/DispositionEditeur.h"

using editeur::pomper;

TEST(DispositionEditeurRegles, AreaSliderStripAndReadOutsFromTheOuterSize)
{
    DispositionEditeur::Entrees e;
    e.W = 1200;
    e.H = 700;
    e.largeurDuree = 130;
    e.largeurPosition = 120;
    DispositionEditeur::Sorties s = DispositionEditeur::Calculer(e);
    EXPECT_EQ(s.zoneGauche, 4);
    EXPECT_EQ(s.zoneHaut, 72);
    EXPECT_EQ(s.zoneLargeur, 1167);
    EXPECT_EQ(s.zoneHauteur, 508);
    EXPECT_EQ(s.sliderGauche, 1173);
    EXPECT_EQ(s.bandeHaut, 580);
    EXPECT_EQ(s.dureeGauche + 130, 1200 - 8);
    EXPECT_EQ(s.positionGauche + 120, 1200 - 8);
    EXPECT_EQ(s.magnetoGauche, s.dureeGauche - 227 - 4);
    // Too low a window: no area, the strip right under the band.
    e.H = 122 + 49 + 21;
    s = DispositionEditeur::Calculer(e);
    EXPECT_EQ(s.zoneHauteur, 0);
    EXPECT_EQ(s.bandeHaut, 72);
    // At 120 dots per inch the slider's gap is 2.5 pixels (rounded to the even neighbour).
    e.H = 700;
    e.twipsParPixelX = 12;
    s = DispositionEditeur::Calculer(e);
    EXPECT_EQ(s.sliderGauche, 1174);
    EXPECT_EQ(s.zoneHaut, 72);
}

TEST(DispositionEditeurRegles, AWindowTooNarrowGivesTheTransportAndReadOutsARowUnderTheBand)
{
    // The panel and read-outs need 227 + 4 + 130 + 8 pixels right of the band's 729 and its gap.
    struct Cas {
        double W;
        int blocHaut;
        int zoneHaut;
    };
    const Cas cas[] = {{1102, 0, 72}, {1101, 72, 137}, {760, 72, 137}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.W);
        DispositionEditeur::Entrees e;
        e.W = c.W;
        e.H = 700;
        e.largeurDuree = 130;
        e.largeurPosition = 120;
        const DispositionEditeur::Sorties s = DispositionEditeur::Calculer(e);
        EXPECT_EQ(s.blocHaut, c.blocHaut);
        EXPECT_EQ(s.zoneHaut, c.zoneHaut);
        EXPECT_EQ(s.zoneHauteur, 508 - (c.zoneHaut - 72));
        EXPECT_EQ(s.bandeHaut, s.zoneHaut + s.zoneHauteur);
        EXPECT_GE(s.magnetoGauche, c.blocHaut > 0 ? 0 : DispositionEditeur::kDroiteBande + 4);
    }
}

TEST_F(EditeurTest, TheWindowDrawsItsBandAtTheDesignPlaces)
{
    Frm_Main_Editor* w = ouvrir();
    ASSERT_NE(w, nullptr);
    w->show();
    const int hMenu = w->BarreMenus->height();
    w->resize(1200, 700 - 50 + hMenu);
    pomper();
    EXPECT_EQ(w->PictureTravailSpectre->geometry(), QRect(4, 72 + hMenu, 1167, 508));
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.Move(4,%1,1167,508)").arg(72 + hMenu)));
    EXPECT_EQ(w->Slider1->geometry(), QRect(1173, 72 + hMenu, 29, 508));
    EXPECT_EQ(w->PictureWaveformScroll->geometry(), QRect(4, 580 + hMenu, 1167, 49));
    EXPECT_EQ(w->LabelDuration->geometry().right() + 1, 1200 - 8);
    EXPECT_EQ(w->PicturePointeursZodidBar->geometry().right() + 1, w->LabelDuration->x() - 4);
    EXPECT_EQ(w->PushButtonMenu[0]->geometry(), QRect(564, 4 + hMenu, 77, 21));
    EXPECT_EQ(w->PushButtonMenu[3]->geometry(), QRect(648, 28 + hMenu, 77, 21));
    // The coloured marks beside the cue-point buttons, as drawn.
    const QImage image = w->grab().toImage();
    struct Cas {
        int x, y;
        QColor couleur;
    };
    const Cas cas[] = {{644, 14, QColor(255, 0, 255)},
                       {644, 38, QColor(255, 0, 0)},
                       {728, 14, QColor(128, 255, 255)},
                       {728, 38, QColor(255, 255, 0)}};
    for (const Cas& c : cas)
        EXPECT_EQ(image.pixelColor(c.x, c.y + hMenu), c.couleur) << c.x << "," << c.y;
    // The transport buttons from left to right: Play selection, Play, Stop, Pause.
    EXPECT_LT(w->SftButtonMagneto[1]->x(), w->SftButtonMagneto[0]->x());
    EXPECT_LT(w->SftButtonMagneto[0]->x(), w->SftButtonMagneto[3]->x());
    EXPECT_LT(w->SftButtonMagneto[3]->x(), w->SftButtonMagneto[2]->x());
}
