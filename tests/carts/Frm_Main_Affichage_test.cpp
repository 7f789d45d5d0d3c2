// The cart display: chrono texts, the colour slot of a loaded cart, the default envelope of a sound
// without energy file or waveform picture, the waveform picture, a refused energy file, the intro
// bar and the released look of a number button.
#include <QDir>
#include <QImage>

#include "MurFixture.h"
#include "common/PathMap.h"
#include "common/WinColor.h"

TEST_F(MurTest, Chrono_MinutesWithoutZerosSecondsOnTwoDigits)
{
    struct Cas {
        int32_t secondes;
        const char* texte;
    };
    for (const Cas& c : {Cas{-1, "00:00"}, Cas{0, "0:00"}, Cas{7, "0:07"}, Cas{59, "0:59"}, Cas{60, "1:00"},
                         Cas{754, "12:34"}, Cas{7384, "123:04"}}) {
        mur()->AfficherChrono(5, c.secondes);
        EXPECT_EQ(mur()->LabelCartoucheChrono[5]->text(), QString::fromUtf8(c.texte)) << c.secondes;
    }
}

TEST_F(MurTest, ColourSlot_ByTheFirstThreeCharactersComparedWithCase)
{
    struct Cas {
        const char* id;
        int16_t slot;
    };
    for (const Cas& c : {Cas{"JIN00001", 26}, Cas{"LIN00001", 26}, Cas{"RUB00001", 27}, Cas{"INF00001", 28},
                         Cas{"PUB00001", 29}, Cas{"EMI00001", 30}, Cas{"ANN00001", 31}, Cas{"CHR00001", 32},
                         Cas{"SPE00001", 33}, Cas{"jin00001", 0}, Cas{"00012345", 0}, Cas{"EXT00001", 0},
                         Cas{"PRE00001", 0}, Cas{"        ", 0}, Cas{"JI", 0}, Cas{"", 0}})
        EXPECT_EQ(mur()->DetermineIndexCouleurCartoucheChargee(QString::fromUtf8(c.id)), c.slot) << c.id;
}

TEST_F(MurTest, DefaultEnvelope_RisesStaysAtThirtyAndFalls)
{
    const std::vector<uint8_t> dix = Frm_Main::EnveloppeParDefaut(10000);
    ASSERT_EQ(dix.size(), 418u);  // 10000 / 24 = 416.67: count 417
    EXPECT_EQ(dix[0], 0);
    EXPECT_EQ(dix[15], 15);
    EXPECT_EQ(dix[30], 30);
    EXPECT_EQ(dix[200], 30);
    EXPECT_EQ(dix[386], 30);
    EXPECT_EQ(dix[387], 30);
    EXPECT_EQ(dix[400], 17);
    EXPECT_EQ(dix[417], 0);
    // 480 ms: count 20, a plain rise.
    const std::vector<uint8_t> court = Frm_Main::EnveloppeParDefaut(480);
    ASSERT_EQ(court.size(), 21u);
    for (size_t i = 0; i < court.size(); ++i)
        EXPECT_EQ(court[i], i);
    // Halves round to even: 12 ms is 0.5 value, 36 ms 1.5.
    EXPECT_EQ(Frm_Main::EnveloppeParDefaut(12).size(), 1u);
    EXPECT_EQ(Frm_Main::EnveloppeParDefaut(36).size(), 3u);
}

TEST_F(MurTest, Graph_WithoutFilesDrawsTheDefaultEnvelopeAndTheIntroBarFromTwentyFourMs)
{
    TypeCartouche& c = Cartouches[4];
    c.SoundDuration = 10000;
    c.IntroPosition = 23;
    PictureBox* graphe = mur()->PictureBMPCartouche[4];
    PictureBox* intro = mur()->PictureBMPIntro[4];
    graphe->resize(200, 40);
    graphe->hide();
    intro->show();
    mur()->ChargerCartoucheAfficherSpectre(4);
    EXPECT_FALSE(graphe->isHidden());
    EXPECT_EQ(graphe->BackColor(), fond(2));
    EXPECT_EQ(Frm_Main::ForeColor(mur()->LabelCartoucheChrono[4]), texte(3));
    // The envelope's middle is drawn in the graph's text colour, its corners stay background.
    EXPECT_EQ(graphe->Point(100, 20), texte(2));
    EXPECT_EQ(graphe->Point(100, 0), fond(2));
    EXPECT_TRUE(intro->Tag.isEmpty());
    EXPECT_TRUE(intro->isHidden());
    c.IntroPosition = 24;
    mur()->ChargerCartoucheAfficherSpectre(4);
    EXPECT_EQ(intro->Tag, QStringLiteral("1"));
    EXPECT_TRUE(intro->isHidden());
}

TEST_F(MurTest, Graph_WaveformPictureWhenNoEnergyFileAndDefaultEnvelopeAfterwards)
{
    const QString bmp = dossier_.path() + QStringLiteral("/forme.bmp");
    QImage image(50, 10, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    ASSERT_TRUE(image.save(bmp, "BMP"));
    TypeCartouche& c = Cartouches[6];
    c.SoundDuration = 3000;
    c.File.SpectreBMP = bmp;
    PictureBox* graphe = mur()->PictureBMPCartouche[6];
    graphe->resize(100, 20);
    graphe->hide();
    // The cart's previous sound left an intro bar; none belongs to the picture.
    c.IntroPosition = 500;
    mur()->PictureBMPIntro[6]->Tag = QStringLiteral("1");
    mur()->ChargerCartoucheAfficherSpectre(6);
    EXPECT_EQ(graphe->Tag, QStringLiteral("1"));
    EXPECT_FALSE(graphe->isHidden());
    EXPECT_EQ(graphe->Point(50, 10), WinColor::fromQColor(QColor(0, 128, 255)));
    EXPECT_TRUE(mur()->PictureBMPIntro[6]->Tag.isEmpty());
    // The picture gone: the tag is emptied and the default envelope drawn.
    c.File.SpectreBMP.clear();
    mur()->ChargerCartoucheAfficherSpectre(6);
    EXPECT_TRUE(graphe->Tag.isEmpty());
    EXPECT_EQ(graphe->Point(50, 0), fond(2));
    c.IntroPosition = 0;
}

TEST_F(MurTest, Graph_WaveformPictureOfAWindowsMadePathIsShown)
{
    // A bank made on Windows: drive letter, backslashes and another case than the file on disk.
    ASSERT_TRUE(QDir(dossier_.path()).mkpath(QStringLiteral("Formes")));
    QImage image(50, 10, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 0));
    ASSERT_TRUE(image.save(dossier_.path() + QStringLiteral("/Formes/Onde.bmp"), "BMP"));
    const auto avant = PathMap::mappings();
    PathMap::setMappings({{QStringLiteral("W:"), dossier_.path()}});
    TypeCartouche& c = Cartouches[8];
    c.SoundDuration = 3000;
    c.File.Spectre.clear();
    c.File.SpectreBMP = QStringLiteral("W:\\FORMES\\onde.BMP");
    PictureBox* graphe = mur()->PictureBMPCartouche[8];
    graphe->resize(100, 20);
    mur()->ChargerCartoucheAfficherSpectre(8);
    PathMap::setMappings(avant);
    EXPECT_EQ(graphe->Tag, QStringLiteral("1"));
    EXPECT_EQ(graphe->Point(50, 10), WinColor::fromQColor(QColor(200, 40, 0)));
}

TEST_F(MurTest, Graph_RefusedEnergyFileEndsTheDrawing)
{
    // An energy file outside the energy folders (and no ".gpx") is refused by the reader.
    const QString refuse = dossier_.path() + QStringLiteral("/energie.txt");
    QFile f(refuse);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    TypeCartouche& c = Cartouches[7];
    c.SoundDuration = 3000;
    c.File.Sound = son(QStringLiteral("e.wav"), 3000);
    c.File.Spectre = refuse;
    mur()->PictureBMPCartouche[7]->hide();
    mur()->PictureBMPIntro[7]->show();
    mur()->ChargerCartoucheAfficherSpectre(7);
    EXPECT_TRUE(mur()->PictureBMPCartouche[7]->isHidden());
    EXPECT_FALSE(mur()->PictureBMPIntro[7]->isHidden());
    EXPECT_EQ(compterTraces(QStringLiteral("Err: Path: ")), 1);
}

TEST_F(MurTest, NumberButtonReset_GuardsItsTwoChangesWithTheTag)
{
    QToolButton* bouton = mur()->SftButtonNoCartouche[9];
    QStringList vus;
    const auto lien = QObject::connect(bouton, &QToolButton::toggled, [&](bool etat) {
        vus << QStringLiteral("%1:%2").arg(etat).arg(Frm_Main::Tag(bouton));
    });
    mur()->InitAffichageButtonNoCartouche(9);
    QObject::disconnect(lien);
    EXPECT_EQ(vus, (QStringList{QStringLiteral("1:1"), QStringLiteral("0:1")}));
    EXPECT_FALSE(bouton->isChecked());
    EXPECT_TRUE(Frm_Main::Tag(bouton).isEmpty());
}
