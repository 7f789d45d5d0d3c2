// Filling a slot from a title dragged out of the search and showing a slot: the load check, the
// labels, the cover rule, the waveform with its marker lines, the chrono and the label fitting.
#include <QFontInfo>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ListeFixture.h"
#include "database/EnregistrementsBTR.h"
#include "network/Frm_MainBis.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/TexteDessine.h"

namespace {

// The drop of a search title on slot n, as the search's hand-over leaves it.
void deposerTitre(int n, const QString& code)
{
    DragDropTitre = true;
    Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].setCaption(code);
    FrmListeDiffusion::instance()->LabelCartoucheTitre_MouseUp(static_cast<int16_t>(n), 1, 0, 1, 1);
    moteur::pomper();
}

QString premierArtiste(const QString& code)
{
    QString cle = code;
    Lib_Data_Pervasive::BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
    return BtrStatus == 0 ? EnrMorceau.CodeArtiste1().trimmed() : QString();
}

}  // namespace

TEST_F(ListeTest, Fill_TakesTheTitleOnAnEmptySlotAndAsksBeforeReplacingOne)
{
    FrmListeDiffusion::Load();
    BoxScript boites;
    // A release without a dragged title changes nothing.
    liste()->PictureCartouche_MouseUp(2, 1, 0, 1, 1);
    EXPECT_EQ(statutLD(2), QStringLiteral("0"));

    deposerTitre(2, QStringLiteral("00000001"));
    EXPECT_FALSE(DragDropTitre);
    ASSERT_EQ(statutLD(2), QStringLiteral("1"));
    EXPECT_EQ(CartouchesLD[2].SongId, QStringLiteral("00000001"));
    EXPECT_TRUE(liste()->SftButtonNoCartouche[2]->isEnabled());
    EXPECT_FALSE(liste()->LabelCartoucheTitre[2]->isHidden());
    EXPECT_TRUE(boites.requests().empty());

    // No: the slot stays as it was, the drag has ended all the same.
    copierTitre(QStringLiteral("00000099"), QStringLiteral("Autre titre"), false, false);
    boites.answer(Vb::vbNo);
    deposerTitre(2, QStringLiteral("00000099"));
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(CartouchesLD[2].SongId, QStringLiteral("00000001"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));

    // Yes: the new title replaces it.
    boites.answer(Vb::vbYes);
    deposerTitre(2, QStringLiteral("00000099"));
    EXPECT_EQ(statutLD(2), QStringLiteral("1"));
    EXPECT_EQ(CartouchesLD[2].SongLib, QStringLiteral("Autre titre"));

    // Yes, then a title the database does not have: the emptied slot does not come back.
    boites.clear();
    boites.answer(Vb::vbYes);
    deposerTitre(2, QStringLiteral("ZZZZZZZZ"));
    ASSERT_EQ(boites.requests().size(), 2u);
    EXPECT_EQ(boites.requests()[1].prompt, QStringLiteral("Morceau non trouvé: ZZZZZZZZ"));
    EXPECT_EQ(statutLD(2), QStringLiteral("0"));
    FrmListeDiffusion::Unload();
    EXPECT_EQ(lire(fichierLD(0)), QByteArray());
}

TEST_F(ListeTest, Fill_CoverIsTheSongsPictureElseItsFirstArtistsElseNone)
{
    FrmListeDiffusion::Load();
    deposerTitre(0, QStringLiteral("00000001"));
    EXPECT_EQ(CartouchesLD[0].File.SoundImage, QString());

    const QString artiste = DossierShared + QStringLiteral("Image/Artiste/") +
                            premierArtiste(QStringLiteral("00000001")) + QStringLiteral(".jpg");
    ecrireImage(artiste);
    deposerTitre(1, QStringLiteral("00000001"));
    EXPECT_EQ(CartouchesLD[1].File.SoundImage, artiste);

    const QString morceau = DossierShared + QStringLiteral("Image/Morceau/00000001.jpg");
    ecrireImage(morceau);
    deposerTitre(3, QStringLiteral("00000001"));
    EXPECT_EQ(CartouchesLD[3].File.SoundImage, morceau);
    EXPECT_FALSE(liste()->ImagePochette[3]->isHidden());
}

// A title without cue points starts the next item 100 ms before its end, and its chrono shows the
// play duration up to that point (the merge table itself is the wall's, shared by every loader).
TEST_F(ListeTest, Fill_TitleWithoutCuePointsStartsNextJustBeforeItsEnd)
{
    copierTitre(QStringLiteral("00000098"), QStringLiteral("Sans points"), false, false);
    FrmListeDiffusion::Load();
    deposerTitre(6, QStringLiteral("00000098"));
    const TypeCartouche& slot = CartouchesLD[6];
    ASSERT_GT(slot.SoundDuration, 1000);
    EXPECT_EQ(slot.StartNextPosition, slot.SoundDuration - 100);
    EXPECT_EQ(slot.FadeOutAndStartNextPosition, 0);
    EXPECT_EQ(slot.PlayDuration, slot.SoundDuration - 100);
    EXPECT_FALSE(liste()->LineStartNextBMP[6]->isHidden());
}

// Stand-alone mode: no database call, no box, a trace; the slot stays empty.
TEST_F(ListeTest, Fill_WithTheDatabaseClosedTracesAndAsksNothing)
{
    fermerBase();
    FrmListeDiffusion::Load();
    BoxScript boites;
    deposerTitre(4, QStringLiteral("00000001"));
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(statutLD(4), QStringLiteral("0"));
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(compterTraces(QStringLiteral("title 00000001 not loaded: the music database is not open")), 1);
}

TEST_F(ListeTest, Display_CoverByTitleKindAndOption)
{
    const QString image = ecrireImage(dossier_.path() + QStringLiteral("/pochette.jpg"));
    struct Cas {
        const char* songId;
        int option;
        bool imagePropre;
        bool visible;
    };
    const Cas cas[] = {
        {"00000001", 1, true, true},   {"00000001", 0, true, false}, {"PUB00001", 1, true, false},
        {"JIN00001", 1, true, false},  {"SPE00001", 1, true, false}, {"        ", 1, true, true},
        {"00000001", 1, false, false},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.songId) + " option " + std::to_string(c.option));
        FrmSetup::instance()->CheckColonnes[6]->setValue(c.option);
        TypeCartouche r = fiche(QStringLiteral("c%1.wav").arg(n), 1000);
        r.SongId = QString::fromLatin1(c.songId);
        r.File.SoundImage = c.imagePropre ? image : QString();
        CartouchesLD[static_cast<size_t>(n)] = r;
        liste()->ChargerLD(static_cast<int16_t>(n));
        moteur::pomper();
        EXPECT_EQ(statutLD(n), QStringLiteral("1"));
        EXPECT_EQ(!liste()->ImagePochette[static_cast<size_t>(n)]->isHidden(), c.visible);
        ++n;
    }
    // Without a picture of its own a slot shows the program's default picture.
    ecrireImage(DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp"));
    FrmSetup::instance()->CheckColonnes[6]->setValue(1);
    remplir(20, QStringLiteral("d.wav"), 1000);
    EXPECT_FALSE(liste()->ImagePochette[20]->isHidden());
}

TEST_F(ListeTest, Display_FailuresLeaveTheSlotEmptyOrTheCoverHidden)
{
    BoxScript boites;
    // A sound the pre-listen player cannot load.
    const QString faux = dossier_.path() + QStringLiteral("/faux.wav");
    ecrire(faux, QByteArray(4096, 'x'));
    TypeCartouche r = fiche(QStringLiteral("x.wav"), 1000, QStringLiteral("Titre"));
    r.File.Sound = faux;
    CartouchesLD[0] = r;
    liste()->ChargerLD(0);
    EXPECT_EQ(statutLD(0), QStringLiteral("0"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Artiste - Titre\n\nImpossible de charger le fichier son :\n\n") + faux);
    EXPECT_EQ(boites.requests()[0].style & Vb::vbCritical, Vb::vbCritical);

    // A missing sound, a duration of 0: nothing shown, nothing said.
    boites.clear();
    CartouchesLD[1] = fiche(QStringLiteral("y.wav"), 1000);
    CartouchesLD[1].File.Sound = dossier_.path() + QStringLiteral("/absent.wav");
    CartouchesLD[2] = fiche(QStringLiteral("z.wav"), 1000);
    CartouchesLD[2].SoundDuration = 0;
    liste()->ChargerLD(1);
    liste()->ChargerLD(2);
    EXPECT_EQ(statutLD(1), QStringLiteral("0"));
    EXPECT_EQ(statutLD(2), QStringLiteral("0"));
    EXPECT_TRUE(boites.requests().empty());

    // An invalid cover: said, hidden, the slot shown all the same.
    const QString image = dossier_.path() + QStringLiteral("/pochette.jpg");
    ecrire(image, "pas une image");
    CartouchesLD[3] = fiche(QStringLiteral("w.wav"), 1000);
    CartouchesLD[3].File.SoundImage = image;
    liste()->ChargerLD(3);
    moteur::pomper();
    EXPECT_EQ(statutLD(3), QStringLiteral("1"));
    EXPECT_TRUE(liste()->ImagePochette[3]->isHidden());
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Image non valide pour le fichier:\n\n") + image);

    // A slot already shown, or with an empty status, is not shown again.
    CartouchesLD[3].SongLib = QStringLiteral("Autre");
    liste()->ChargerLD(3);
    moteur::hote()->LabelLDStatus[4]->setCaption(QString());
    CartouchesLD[4] = fiche(QStringLiteral("v.wav"), 1000);
    liste()->ChargerLD(4);
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[3], liste()->LabelCartoucheTitre[3],
                                     QStringLiteral("Titre")));
    EXPECT_EQ(statutLD(4), QString());
}

// The pre-listen player never says it loaded: after the bound the load has failed, with its
// message and an engine trace, and the slot stays empty.
TEST_F(ListeTest, Display_LoadCheckEndsAfterItsBound)
{
    BoxScript boites;
    CartouchesLD[0] = fiche(QStringLiteral("muet.wav"), 1000, QStringLiteral("Muet"));
    ::Amp3dj* joueur = moteur::hote()->Amp3djPreEcoute;
    const bool bloque = joueur->blockSignals(true);
    Lib_Systeme::SetClockSource([this] { return horloge_ += 250; });
    liste()->ChargerLD(0);
    joueur->blockSignals(bloque);
    EXPECT_EQ(statutLD(0), QStringLiteral("0"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(
        boites.requests()[0].prompt.startsWith(QStringLiteral("Artiste - Muet\n\nImpossible de charger")));
    EXPECT_EQ(compterTraces(QStringLiteral("Err: LoadSoundFast: Time-out: 10000 ms")), 1);
}

TEST_F(ListeTest, Display_LabelsKeepTheirAmpersandsAndTheChronoRoundsHalvesToEven)
{
    TypeCartouche r = fiche(QStringLiteral("a.wav"), 3000, QStringLiteral("Rock & Roll"));
    r.ArtistLib = QStringLiteral("AC&DC");
    r.PlayDuration = 2500;
    CartouchesLD[0] = r;
    liste()->ChargerLD(0);
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[0], liste()->LabelCartoucheTitre[0],
                                     QStringLiteral("Rock & Roll")));
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[0], liste()->LabelCartoucheArtiste[0],
                                     QStringLiteral("ACDC")));
    EXPECT_EQ(CartouchesLD[0].SongLib, QStringLiteral("Rock & Roll"));
    EXPECT_EQ(liste()->LabelCartoucheChrono[0]->text(), QStringLiteral("0:02"));

    struct Cas {
        int32_t secondes;
        const char* texte;
    };
    for (const Cas& c : {Cas{0, "0:00"}, Cas{4, "0:04"}, Cas{59, "0:59"}, Cas{60, "1:00"}, Cas{185, "3:05"},
                         Cas{6000, "100:00"}, Cas{-1, "00:00"}}) {
        liste()->AfficherChrono(0, c.secondes);
        EXPECT_EQ(liste()->LabelCartoucheChrono[0]->text(), QString::fromLatin1(c.texte)) << c.secondes;
    }
}

// A slot whose file announces less than it holds (a file joined from pieces announces its first):
// once a cart playing the same file finds its true length, the slot's record takes it, the
// start-next point that stood for the end with it, and the slot's waveform, markers and chrono are
// drawn as those of a slot filled with that length.
TEST_F(ListeTest, Display_ASlotFollowsTheTrueLengthACartFindsForItsFile)
{
    FrmListeDiffusion::Load();
    const player_test::JoinedKind joint = player_test::joinedKinds()[0];
    const QString f = dossier_.filePath(QLatin1String(joint.name));
    ASSERT_TRUE(player_test::makeJoinedKind(f, joint));
    const double decode = player_test::decodedSeconds(f);
    const int32_t annonce = ::Amp3dj::FileDurationMs(f);
    ASSERT_LT(annonce, decode * 1000 - 1000) << "the file no longer announces less than it holds";
    auto fiche = [&](int32_t duree) {
        TypeCartouche r;
        r.File.Sound = f;
        r.SoundDuration = duree;
        r.StartNextPosition = duree - 100;
        r.PlayDuration = duree - 100;
        r.SongLib = QStringLiteral("Chaîne");
        r.ArtistLib = QStringLiteral("Artiste");
        return r;
    };
    CartouchesLD[0] = fiche(annonce);
    liste()->ChargerLD(0);
    moteur::pomper();
    ASSERT_EQ(statutLD(0), QStringLiteral("1"));
    auto forme = [](int n) { return liste()->PictureBMPCartouche[static_cast<size_t>(n)]->grab().toImage(); };
    auto chrono = [](int n) {
        return liste()->LabelCartoucheChrono[static_cast<size_t>(n)]->grab().toImage();
    };
    const QImage formeAnnoncee = forme(0);
    const QImage chronoAnnonce = chrono(0);

    // The file played whole on a cart, started with its Play button.
    charger(0, fiche(annonce));
    jouer(0);
    if (HasFatalFailure())
        return;
    moteur::avancer(static_cast<int32_t>(decode * 1000) + 500);
    const int32_t vraie = Cartouches[0].SoundDuration;
    ASSERT_NEAR(vraie, decode * 1000, 50) << "the cart's length";
    EXPECT_EQ(CartouchesLD[0].SoundDuration, vraie) << "the slot's length";
    EXPECT_EQ(CartouchesLD[0].StartNextPosition, vraie - 100);
    EXPECT_EQ(CartouchesLD[0].PlayDuration, vraie - 100);

    CartouchesLD[1] = fiche(vraie);
    liste()->ChargerLD(1);
    moteur::pomper();
    EXPECT_TRUE(forme(0) == forme(1)) << "the waveform is not drawn as for its true length";
    EXPECT_TRUE(chrono(0) == chrono(1)) << "the chrono does not show the true play duration";
    EXPECT_FALSE(forme(0) == formeAnnoncee);
    EXPECT_FALSE(chrono(0) == chronoAnnonce);
}

// A length the playlist file remembers for a slot was measured on the file that had its name then:
// a shorter file put in its place, or a joined file that announces less than it holds, gives the
// slot the length of its file as it stands, as decoding finds it, with its start-next point and
// play duration.
TEST_F(ListeTest, Display_ASlotTakesTheLengthOfItsFileAsItStandsNotTheOneRemembered)
{
    FrmListeDiffusion::Load();
    const player_test::JoinedKind joint = player_test::joinedKinds()[0];
    const QString jointMp3 = dossier_.filePath(QStringLiteral("remembered.mp3"));
    ASSERT_TRUE(player_test::makeJoinedKind(jointMp3, joint));
    const double decode = player_test::decodedSeconds(jointMp3);
    const struct {
        QString fichier;
        int32_t retenue;  // the length remembered
        int32_t vraie;    // the file's
    } cas[] = {
        {son(QStringLiteral("remplace.wav"), 2000), 4469, 2000},
        {jointMp3, 2000, static_cast<int32_t>(decode * 1000)},
    };
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(cas[n].retenue);
        TypeCartouche r;
        r.File.Sound = cas[n].fichier;
        r.SongLib = QStringLiteral("Titre");
        r.ArtistLib = QStringLiteral("Artiste");
        r.SoundDuration = cas[n].retenue;
        r.StartNextPosition = cas[n].retenue - 100;
        r.PlayDuration = cas[n].retenue - 100;
        CartouchesLD[static_cast<size_t>(n)] = r;
        liste()->ChargerLD(static_cast<int16_t>(n));
        moteur::pomper();
        ASSERT_EQ(statutLD(n), QStringLiteral("1"));
        const TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
        EXPECT_TRUE(attendre([&] { return std::abs(slot.SoundDuration - cas[n].vraie) <= 5; }))
            << slot.SoundDuration;
        EXPECT_EQ(slot.StartNextPosition, slot.SoundDuration - 100);
        EXPECT_EQ(slot.PlayDuration, slot.SoundDuration - 100);
    }
}

TEST_F(ListeTest, Markers_ArePlacedFromTheCuePoints)
{
    PictureBox* graphe = liste()->PictureBMPCartouche[5];
    ASSERT_EQ(graphe->ScaleWidth(), 233);
    TypeCartouche& r = CartouchesLD[5];
    r.SoundDuration = 60000;
    r.FadeInPosition = 1000;
    r.FadeInDuration = 2000;
    r.IntroPosition = 6000;
    r.FadeOutPosition = 50000;
    r.FadeOutDuration = 3000;
    r.StartNextPosition = 55000;
    liste()->PointeurAffiche(graphe, 5);
    const LigneMarqueur* debut = liste()->LineStartPosBMP[5];
    ASSERT_FALSE(debut->isHidden());
    EXPECT_NEAR(debut->X1, 11.65, 0.01);
    EXPECT_NEAR(debut->X2, 3.88, 0.01);
    EXPECT_EQ(debut->Y1, 0);
    EXPECT_EQ(debut->Y2, graphe->ScaleHeight());
    EXPECT_NEAR(liste()->LineIntroBMP[5]->X1, 23.3, 0.01);
    EXPECT_NEAR(liste()->LineEndPosBMP[5]->X1, 194.17, 0.01);
    EXPECT_NEAR(liste()->LineEndPosBMP[5]->X2, 205.82, 0.01);
    EXPECT_NEAR(liste()->LineStartNextBMP[5]->X1, 213.58, 0.01);

    // A fade-in from 0 shows no start line; a combined point places both end lines there.
    r.FadeInPosition = 0;
    r.FadeOutAndStartNextPosition = 30000;
    liste()->PointeurAffiche(graphe, 5);
    EXPECT_TRUE(liste()->LineStartPosBMP[5]->isHidden());
    EXPECT_NEAR(liste()->LineEndPosBMP[5]->X1, 116.5, 0.01);
    EXPECT_NEAR(liste()->LineStartNextBMP[5]->X1, 116.5, 0.01);

    // No duration: no marker at all.
    r.SoundDuration = 0;
    liste()->PointeurAffiche(graphe, 5);
    for (const LigneMarqueur* l : {liste()->LineStartPosBMP[5], liste()->LineIntroBMP[5],
                                   liste()->LineEndPosBMP[5], liste()->LineStartNextBMP[5]})
        EXPECT_TRUE(l->isHidden());
}

TEST_F(ListeTest, Waveform_EnergyFileWinsOverTheBitmapWhichGoesOnReload)
{
    TypeCartouche r = fiche(QStringLiteral("e.wav"), 2000);
    const QString bmp = dossier_.path() + QStringLiteral("/e.bmp");
    QImage image(50, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(bmp, "BMP"));
    r.File.SpectreBMP = bmp;
    CartouchesLD[0] = r;
    liste()->ChargerLD(0);
    PictureBox* graphe = liste()->PictureBMPCartouche[0];
    EXPECT_EQ(graphe->Tag, QStringLiteral("1"));
    EXPECT_FALSE(graphe->isHidden());
    // Drawn while the window was hidden, still there once it shows.
    liste()->show();
    moteur::pomper();
    EXPECT_EQ(graphe->Point(5, 5), 0x00FF0000);

    // With an energy file beside it, the energy file is drawn: the bitmap and its tag go.
    Lib_Trelvin::SetDossierEnergie(dossier_.path() + QStringLiteral("/"));
    CartouchesLD[0].File.Spectre = dossier_.path() + QStringLiteral("/e.gpx");
    ecrire(CartouchesLD[0].File.Spectre, "ancien");
    liste()->ChargerLDAfficherSpectre(0);
    Lib_Trelvin::SetDossierEnergie(QString());
    EXPECT_EQ(graphe->Tag, QString());
    EXPECT_NE(graphe->Point(5, 5), 0x00FF0000);
    liste()->hide();
}

TEST_F(ListeTest, Labels_ShrinkUntilTheyEndBeforeTheCover)
{
    AutoSizeLabel* titre = liste()->LabelCartoucheTitre[0];
    AutoSizeLabel* artiste = liste()->LabelCartoucheArtiste[0];
    Vb::SetLabelCaption(titre, QStringLiteral("Court"));
    EXPECT_DOUBLE_EQ(titre->font().pointSizeF(), 24);
    // Far too long for any size: the last size, overflowing.
    Vb::SetLabelCaption(titre, QString(200, u'W'));
    EXPECT_DOUBLE_EQ(titre->font().pointSizeF(), 8);
    // A text that fits at a middle size stops there.
    Vb::SetLabelCaption(artiste, QString(30, u'W'));
    const double taille = artiste->font().pointSizeF();
    EXPECT_LT(taille, 16);
    EXPECT_GT(taille, 8);
    const int room = liste()->ImagePochette[0]->x() - artiste->x();
    EXPECT_LE(QFontMetrics(artiste->font()).horizontalAdvance(artiste->text()), room + 1);
    // An empty caption gives the start size back.
    titre->clear();
    artiste->clear();
    EXPECT_DOUBLE_EQ(titre->font().pointSizeF(), 24);
    EXPECT_DOUBLE_EQ(artiste->font().pointSizeF(), 16);
}
