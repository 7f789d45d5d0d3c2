// The video players window on the null audio backend: captions and chrono from the tables, the
// video bank file read and written byte for byte, the transport and the position timer on the
// test's clock, the eject that takes a video off the air, the crossfade read from the mixer and
// grabbed from the video screen, drops and the file dialog, and the window's closing rules.
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/Win1252.h"
#include "engine/FrmDirectX.h"
#include "engine/SortiesAudio.h"
#include "platform/player/Amp3djVideo.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/VideoMedia.h"
#include "platform/player/VideoWidgets.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "video/FrmVideoMixer.h"
#include "video/Frm_MainVideo.h"

using player::NullAudio;

namespace {

class VideoTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dossier_ = new QTemporaryDir;
        DossierSettings = dossier_->path() + QStringLiteral("/");
        NullAudio::Device seconde;
        seconde.description = QStringLiteral("Seconde");
        NullAudio::use({NullAudio::Device{}, seconde});
        FrmDirectX::Load();
        FrmDirectX::instance()->TimerMain->stop();
        const QString d = dossier_->path() + QStringLiteral("/medias/");
        QDir().mkpath(d);
        ASSERT_TRUE(player_test::makePlain(d + QStringLiteral("Rouge - Premier.mkv"), 2, 255, 0, 0));
        ASSERT_TRUE(player_test::makePlain(d + QStringLiteral("Vert_Second.mkv"), 2, 0, 255, 0));
        ASSERT_TRUE(player_test::makePlain(d + QStringLiteral("vidéo été.mkv"), 1, 0, 0, 255, false));
        // A raw picture stream: the file does not tell its duration.
        {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                          QStringLiteral("-i"), QStringLiteral("color=c=red:s=64x48:r=25:d=1"),
                          QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-f"),
                          QStringLiteral("m4v"), d + QStringLiteral("sans-duree.m4v")});
            ASSERT_TRUE(ffmpeg.waitForFinished(borne(60000)) && ffmpeg.exitCode() == 0);
        }
        QFile texte(d + QStringLiteral("texte.mkv"));
        ASSERT_TRUE(texte.open(QIODevice::WriteOnly));
        texte.write("pas une video");
    }
    static void TearDownTestSuite() { delete dossier_; }

    void SetUp() override
    {
        DossierBanques = dossier_->path() + QStringLiteral("/banques%1/").arg(++numero_);
        ASSERT_TRUE(QDir().mkpath(DossierBanques));
        PbBQuitterApplication = false;
        PbBVideoDepuisBase = false;
    }
    void TearDown() override
    {
        Frm_MainVideo::Decharger(1);
        Amp3djVideo::setFileDialogHook({});
        ASSERT_FALSE(PbBFrmMainVideoOuverte);
    }

    static QString media(const QString& nom) { return dossier_->path() + QStringLiteral("/medias/") + nom; }
    static QString rouge() { return media(QStringLiteral("Rouge - Premier.mkv")); }
    static QString vert() { return media(QStringLiteral("Vert_Second.mkv")); }
    static QString banque() { return DossierBanques + QStringLiteral("Banque_Videos.txt"); }

    static void ecrire(const QString& chemin, const QByteArray& octets)
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(octets);
    }
    static QByteArray lire(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    static Frm_MainVideo* fenetre() { return Frm_MainVideo::instance(); }
    static QString statut(int i)
    {
        return FrmDirectX::instance()->LabelVideoStatus[static_cast<size_t>(i)]->Caption();
    }
    static Amp3djVideo* video() { return fenetre()->Amp3djVideo_; }

    // The player's load through the load button and the file dialog, until it shows as loaded.
    void chargerParDialogue(int i, const QString& chemin)
    {
        QString titre;
        QString filtre;
        Amp3djVideo::setFileDialogHook([&, chemin](const QString& t, const QString& f) {
            titre = t;
            filtre = f;
            return chemin;
        });
        QTest::mouseClick(fenetre()->PushButtonMenu[static_cast<size_t>(i)], Qt::LeftButton);
        EXPECT_EQ(titre, QStringLiteral("Sélectionnez un fichier vidéo"));
        EXPECT_TRUE(filtre.startsWith(QStringLiteral("Formats (*.avi *.mpg *.mpeg")));
        EXPECT_TRUE(filtre.endsWith(QStringLiteral(";;Tous les fichiers (*)")));
        ASSERT_TRUE(attendre([&] { return statut(i) == QStringLiteral("1"); }));
    }

    // The position timer's tick after the clock moved (the window's timer runs on real time).
    void avancer(int32_t ms)
    {
        NullAudio::advance(ms);
        video()->tick();
        fenetre()->TimerPosition_Timer();
    }

    // "Fichier", then "Conserver les proportions de l'image", with the mouse.
    static void basculerProportions()
    {
        Frm_MainVideo* f = fenetre();
        QAction* menu = f->MenuBar->actions().value(0);
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(f->MenuBar, Qt::LeftButton, Qt::NoModifier,
                          f->MenuBar->actionGeometry(menu).center());
        QMenu* popup = menu->menu();
        ASSERT_TRUE(attendre([&] { return popup->isVisible(); }));
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier,
                          popup->actionGeometry(f->MnuKeepProportions).center());
        ASSERT_TRUE(attendre([&] { return !popup->isVisible(); }));
    }

    static QColor centreEcran()
    {
        const QImage image = fenetre()->EcranVideo()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    static QTemporaryDir* dossier_;
    static int numero_;
};

QTemporaryDir* VideoTest::dossier_ = nullptr;
int VideoTest::numero_ = 0;

TEST(VideoTables, CaptionsFromFileNamesAndChronoTexts)
{
    struct Cas {
        const char* chemin;
        const char* artiste;
        const char* titre;
    };
    const Cas noms[] = {
        {"/v/Alpha - Beta.mp4", "Alpha", "Beta"},
        {"/v/Alpha-Beta.mp4", "Alpha", "Beta"},
        {"/v/Alpha_Beta.mp4", "Alpha", "Beta"},
        {"/v/Un - Deux-Trois.mp4", "Un", "Deux-Trois"},
        {"/v/-Seul.mp4", "", "-Seul"},
        {"/v/ Sans separateur .mp4", "", " Sans separateur "},
    };
    for (const Cas& c : noms) {
        QString artiste;
        QString titre;
        Frm_MainVideo::ArtisteTitreDepuisFichier(QString::fromUtf8(c.chemin), artiste, titre);
        EXPECT_EQ(artiste, QString::fromUtf8(c.artiste)) << c.chemin;
        EXPECT_EQ(titre, QString::fromUtf8(c.titre)) << c.chemin;
    }
    const std::pair<int32_t, const char*> chronos[] = {
        {-1, "00:00"}, {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3725, "62:05"}};
    for (const auto& [s, texte] : chronos)
        EXPECT_EQ(Frm_MainVideo::TexteChrono(s), QLatin1String(texte)) << s;
}

TEST_F(VideoTest, BankFileLoadsBothPlayersAndIsWrittenBackByteForByte)
{
    // Player B first, a skipped line of each kind, letters for the index (player A), a Windows-1252
    // path; the last line for a player wins.
    const QByteArray cheminAccents = Win1252::encode(media(QStringLiteral("vidéo été.mkv")));
    ecrire(banque(), "File_Video_01:" + vert().toUtf8() + "\r\n" + "File_Video_02:" + rouge().toUtf8() +
                         "\r\n" + "file_video_00:" + vert().toUtf8() + "\r\n" + "\r\n" + "File_Video_xx:" +
                         rouge().toUtf8() + "\n" + "File_Video_00:" + cheminAccents + "\r\n");
    fenetre();
    ASSERT_TRUE(
        attendre([&] { return statut(0) == QStringLiteral("1") && statut(1) == QStringLiteral("1"); }));
    EXPECT_EQ(fenetre()->FichierVideo[0], media(QStringLiteral("vidéo été.mkv")));
    EXPECT_EQ(fenetre()->LabelCartoucheTitre[1]->text(), QStringLiteral("Second"));
    EXPECT_EQ(fenetre()->LabelCartoucheArtiste[1]->text(), QStringLiteral("Vert"));
    EXPECT_EQ(fenetre()->LabelCartoucheChrono[1]->text(), QStringLiteral("0:02"));

    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(lire(banque()),
              "File_Video_00:" + cheminAccents + "\r\nFile_Video_01:" + vert().toUtf8() + "\r\n");
}

TEST_F(VideoTest, BankFileEdgeCases)
{
    // An empty path empties its player; a missing video loads nothing and its line is kept; a
    // zero-byte bank counts as missing.
    const QByteArray absente =
        "File_Video_00:\r\nFile_Video_01:" + media(QStringLiteral("absente.mkv")).toUtf8() + "\r\n";
    ecrire(banque(), absente);
    fenetre();
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    EXPECT_EQ(statut(1), QStringLiteral("0"));
    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(lire(banque()), absente);

    ecrire(banque(), QByteArray());
    fenetre();
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(lire(banque()), QByteArray("File_Video_00:\r\nFile_Video_01:\r\n"));

    // A video the player cannot read: the message, and its path kept for the next run.
    BoxScript boites;
    ecrire(banque(), "File_Video_01:" + media(QStringLiteral("texte.mkv")).toUtf8() + "\r\n");
    fenetre();
    // The file is opened beside the interface thread: the notice comes once that fails.
    ASSERT_TRUE(attendre([&] { return boites.requests().size() == 1u; }));
    EXPECT_TRUE(
        boites.requests()[0].prompt.startsWith(QStringLiteral("Impossible de lire le fichier:\r\n\r\n")));
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Veltaro Trelvin : Players Vidéo"));
    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(lire(banque()),
              "File_Video_00:\r\nFile_Video_01:" + media(QStringLiteral("texte.mkv")).toUtf8() + "\r\n");

    // A bank that could not be read (a folder stands at its name): the players do not hold it, and
    // the unload leaves it as it is.
    QFile::remove(banque());
    ASSERT_TRUE(QDir().mkpath(banque() + QStringLiteral("/garde")));
    fenetre();
    boites.clear();
    Frm_MainVideo::Decharger(1);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_TRUE(QDir(banque() + QStringLiteral("/garde")).exists());

    // A bank that cannot be replaced: the message, and what stands there stays.
    QDir(banque()).removeRecursively();
    boites.clear();
    fenetre();
    ASSERT_TRUE(QDir().mkpath(banque() + QStringLiteral("/garde")));
    Frm_MainVideo::Decharger(1);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Sauvegarde de la Banque vidéo impossible.\r\n\r\nImpossible de remplacer le "
                             "fichier:\r\n\r\n") +
                  banque() + QStringLiteral("\r\n\r\n") + QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_TRUE(QDir(banque() + QStringLiteral("/garde")).exists());

    // A full disk: the system's reason in the box, the old file whole.
    QDir(banque()).removeRecursively();
    ecrire(banque(), "File_Video_00:\r\nFile_Video_01:\r\n");
    boites.clear();
    fenetre();
    TextFile::setWriteFault([](const QString& p) { return p == banque() ? ENOSPC : 0; });
    Frm_MainVideo::Decharger(1);
    TextFile::setWriteFault({});
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].prompt.endsWith(banque() + QStringLiteral("\r\n\r\n") +
                                                     QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << boites.requests()[0].prompt.toStdString();
    EXPECT_EQ(lire(banque()), QByteArray("File_Video_00:\r\nFile_Video_01:\r\n"));
}

// Every line of the bank comes back as it was at the window's unload, whatever the player makes of
// it: a name Windows-1252 cannot hold loads without a box (the file stays UTF-8), a missing video
// (an offline share) and a file the player cannot read load nothing, and the next start tries
// them again.
TEST_F(VideoTest, BankLinesAreKeptWhateverThePlayerMakesOfThem)
{
    const QString cyrillique = media(QStringLiteral("Видео клип.mkv"));
    ASSERT_TRUE(QFile::copy(vert(), cyrillique));
    struct Cas {
        const char* nom;
        QString chemin;
        const char* statut;
        size_t boites;
    };
    const Cas cas[] = {
        {"a Cyrillic name", cyrillique, "1", 0},
        {"a missing video with a Cyrillic name", media(QStringLiteral("Нет клипа.mkv")), "0", 0},
        {"a missing video", media(QStringLiteral("absente.mkv")), "0", 0},
        {"a file the player cannot read", media(QStringLiteral("texte.mkv")), "0", 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QByteArray octets = "File_Video_00:" + c.chemin.toUtf8() + "\r\nFile_Video_01:\r\n";
        ecrire(banque(), octets);
        BoxScript boites;
        fenetre();
        EXPECT_TRUE(attendre([&] { return statut(0) == QLatin1String(c.statut); }));
        EXPECT_TRUE(attendre([&] { return boites.requests().size() == c.boites; }))
            << boites.requests().size() << " boxes";
        Frm_MainVideo::Decharger(1);
        EXPECT_EQ(lire(banque()), octets);
    }
    QFile::remove(cyrillique);
}

TEST_F(VideoTest, TransportAndPositionTimerOnTheTestClock)
{
    chargerParDialogue(0, rouge());
    Frm_MainVideo* f = fenetre();
    EXPECT_EQ(f->LabelCartoucheArtiste[0]->text(), QStringLiteral("Rouge"));
    EXPECT_EQ(f->LabelCartoucheTitre[0]->text(), QStringLiteral("Premier"));
    EXPECT_TRUE(f->SftButtonStop[0]->isChecked());

    QTest::mouseClick(f->SftButtonPlay[0], Qt::LeftButton);
    EXPECT_EQ(video()->GetPlayerStatus(0), Amp3djVideo::Playing);
    EXPECT_FALSE(f->SftButtonEject[0]->isEnabled());
    EXPECT_FALSE(f->PushButtonMenu[0]->isEnabled());
    avancer(1000);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(f->LabelCartoucheChrono[0]->text(), QStringLiteral("0:01"));
    // The VU bars show what was played; they stand over the hidden pictures' places.
    player::GraphicBar* vu = player::GraphicBars::Find(f->VuMeterLeft[0]);
    ASSERT_NE(vu, nullptr);
    EXPECT_GT(vu->value(), 1000);
    EXPECT_EQ(vu->geometry(), f->PictureVuMeterLeft[0]->geometry());
    // The progress bar reaches half the picture, in the progress colour.
    PictureBox* bmp = f->PictureBMPCartouche[0];
    const int32_t progression = FrmSetup::instance()->ColorPickerFond[17]->Color();
    ASSERT_NE(progression, FrmSetup::instance()->ColorPickerFond[2]->Color());
    EXPECT_EQ(bmp->Point(bmp->ScaleWidth() / 2 - 3, 2), progression);
    EXPECT_NE(bmp->Point(bmp->ScaleWidth() / 2 + 3, 2), progression);

    // A click on Play of a playing player pauses it (Play stays down); the next one resumes.
    QTest::mouseClick(f->SftButtonPlay[0], Qt::LeftButton);
    EXPECT_TRUE(f->SftButtonPlay[0]->isChecked());
    EXPECT_EQ(video()->GetPlayerStatus(0), Amp3djVideo::Paused);
    avancer(300);
    EXPECT_EQ(f->LabelCartoucheChrono[0]->text(), QStringLiteral("0:01"));
    QTest::mouseClick(f->SftButtonPlay[0], Qt::LeftButton);
    EXPECT_EQ(video()->GetPlayerStatus(0), Amp3djVideo::Playing);

    // The end of the video stops it: resting look, full length again, status back to "1".
    avancer(1100);
    ASSERT_TRUE(attendre([&] {
        return video()->GetPlayerStatus(0) == Amp3djVideo::Stopped && !f->SftButtonPlay[0]->isChecked();
    }));
    f->TimerPosition_Timer();
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(f->LabelCartoucheChrono[0]->text(), QStringLiteral("0:02"));
    EXPECT_TRUE(f->SftButtonEject[0]->isEnabled());
}

TEST_F(VideoTest, VideoOfUnknownDurationShowsNoLengthAndNoProgress)
{
    chargerParDialogue(1, media(QStringLiteral("sans-duree.m4v")));
    Frm_MainVideo* f = fenetre();
    EXPECT_EQ(f->DureeVideo[1], 0);
    EXPECT_EQ(f->LabelCartoucheChrono[1]->text(), QStringLiteral("00:00"));
    const int32_t fond = FrmSetup::instance()->ColorPickerFond[2]->Color();
    PictureBox* bmp = f->PictureBMPCartouche[1];
    QTest::mouseClick(f->SftButtonPlay[1], Qt::LeftButton);
    avancer(500);
    EXPECT_EQ(f->LabelCartoucheChrono[1]->text(), QStringLiteral("00:00"));
    EXPECT_EQ(bmp->Point(bmp->ScaleWidth() / 2, 2), fond) << "no progress drawn";
    // It ends with its last picture.
    avancer(1000);
    EXPECT_TRUE(attendre([&] {
        video()->tick();
        return video()->GetPlayerStatus(1) == Amp3djVideo::Stopped;
    }));
}

TEST_F(VideoTest, CrossfadeMovesPicturesAndLevelsAndAnEjectedVideoStaysOffAir)
{
    chargerParDialogue(0, rouge());
    chargerParDialogue(1, vert());
    Frm_MainVideo* f = fenetre();
    player::VideoMixerWidget* mixer = video()->Mixer();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(attendre([&] {
        video()->tick();
        return centreEcran().green() > 200;
    })) << "B, loaded last, lies in front";

    // Its handle dragged by the mouse to the right end: A leaves the screen for B.
    QSlider* glissiere = f->SliderMixage[0];
    QStyleOptionSlider option;
    option.initFrom(glissiere);
    option.orientation = Qt::Horizontal;
    option.minimum = glissiere->minimum();
    option.maximum = glissiere->maximum();
    option.sliderPosition = glissiere->value();
    option.sliderValue = glissiere->value();
    const QPoint poignee =
        glissiere->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, glissiere)
            .center();
    QTest::mousePress(glissiere, Qt::LeftButton, Qt::NoModifier, poignee);
    QTest::mouseMove(glissiere, QPoint(glissiere->width() / 2, poignee.y()));
    QTest::mouseMove(glissiere, QPoint(glissiere->width() + 20, poignee.y()));
    QTest::mouseRelease(glissiere, Qt::LeftButton, Qt::NoModifier,
                        QPoint(glissiere->width() + 20, poignee.y()));
    EXPECT_EQ(glissiere->value(), 100);
    EXPECT_EQ(video()->GetPlayerStatus(0), Amp3djVideo::Playing) << "a move starts both players";
    EXPECT_EQ(video()->GetPlayerStatus(1), Amp3djVideo::Playing);
    EXPECT_GT(centreEcran().green(), 200);
    f->SliderMixage[0]->setValue(0);
    // A's picture reaches the screen at its next frame.
    QColor c;
    EXPECT_TRUE(attendre([&] {
        video()->tick();
        c = centreEcran();
        return c.red() > 200;
    }));
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60) << "at 0 the screen shows A alone";

    struct Cas {
        int v;
        int niveauA;
        int niveauB;
    };
    for (const Cas& cas : {Cas{30, 100, 0}, Cas{70, 0, 0}, Cas{50, 0, 0}}) {
        mixer->layers[0].level = 100;
        mixer->layers[1].level = 100;
        f->SliderMixage[0]->setValue(cas.v == 50 ? 49 : cas.v - 1);
        mixer->layers[0].level = 100;
        mixer->layers[1].level = 100;
        f->SliderMixage[0]->setValue(cas.v);
        EXPECT_EQ(mixer->layers[0].transparency, cas.v) << cas.v;
        EXPECT_EQ(mixer->layers[1].transparency, 100 - cas.v) << cas.v;
        EXPECT_EQ(f->SliderMixage[1]->value(), 100 - cas.v);
        EXPECT_EQ(f->SliderLevel[0]->value(), cas.v);
        EXPECT_EQ(f->SliderLevel[0]->toolTip(), QString::number(100 - cas.v));
        EXPECT_EQ(f->SliderLevel[1]->toolTip(), QString::number(cas.v));
        EXPECT_EQ(mixer->layers[0].level, cas.v > 50 ? 0 : 100) << cas.v;
        EXPECT_EQ(mixer->layers[1].level, cas.v < 50 ? 0 : 100) << cas.v;
    }

    // "|<" from 60: everything set again from 0.
    f->SliderMixage[0]->setValue(60);
    QTest::mouseClick(f->CommandMixage[0], Qt::LeftButton);
    EXPECT_EQ(f->SliderMixage[0]->value(), 0);
    EXPECT_EQ(mixer->layers[0].transparency, 0);
    EXPECT_EQ(mixer->layers[1].transparency, 100);

    // Eject A (stopped first), then move the crossfade: A's Play goes down but nothing plays and
    // the screen shows B alone.
    QTest::mouseClick(f->SftButtonStop[0], Qt::LeftButton);
    f->SftButtonPlay[0]->setChecked(true);
    f->SftButtonStop[0]->setChecked(false);
    f->SftButtonStop_Click(0);
    ASSERT_TRUE(f->SftButtonEject[0]->isEnabled());
    QTest::mouseClick(f->SftButtonEject[0], Qt::LeftButton);
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    EXPECT_EQ(f->FichierVideo[0], rouge()) << "the bank keeps the path";
    f->SliderMixage[0]->setValue(40);
    f->SliderMixage[0]->setValue(0);
    EXPECT_TRUE(f->SftButtonPlay[0]->isChecked());
    EXPECT_EQ(video()->GetPlayerStatus(0), Amp3djVideo::NoVideo);
    avancer(200);
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    EXPECT_LT(centreEcran().red(), 60);
}

TEST_F(VideoTest, KeepProportionsLetterboxesThePictureOnTheVideoScreen)
{
    chargerParDialogue(0, rouge());
    Frm_MainVideo* f = fenetre();
    FrmVideoMixer* ecran = f->EcranVideo();
    // A screen far wider than the 4:3 picture: kept in proportion, it is 400 x 300 in the middle.
    ecran->resize(640, 300);
    ASSERT_TRUE(attendre([&] {
        video()->tick();
        return centreEcran().red() > 200;
    }));
    // The colour of the screen's middle row at x.
    const auto ligne = [&](int x) {
        const QImage image = ecran->grab().toImage();
        return image.pixelColor(x, image.height() / 2);
    };
    EXPECT_GT(ligne(5).red(), 200) << "stretched over the screen";
    basculerProportions();
    ASSERT_TRUE(f->MnuKeepProportions->isChecked());
    struct Cas {
        int x;
        bool image;
    };
    for (const Cas& c : {Cas{5, false}, Cas{115, false}, Cas{125, true}, Cas{320, true}, Cas{515, true},
                         Cas{525, false}, Cas{634, false}}) {
        const QColor couleur = ligne(c.x);
        if (c.image)
            EXPECT_GT(couleur.red(), 200) << c.x;
        else
            EXPECT_EQ(couleur, QColor(Qt::black)) << c.x;
    }
    // Unticked: stretched again.
    basculerProportions();
    ASSERT_FALSE(f->MnuKeepProportions->isChecked());
    EXPECT_GT(ligne(5).red(), 200);
    EXPECT_GT(ligne(634).red(), 200);
}

// The rectangle of an image where the picture of one plain colour is drawn (the pixels whose
// channel `canal` of red, green, blue is bright and the other two dark).
QRect zoneDessinee(const QImage& image, int canal)
{
    QRect zone;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int v[3] = {c.red(), c.green(), c.blue()};
            if (v[canal] > 150 && v[(canal + 1) % 3] < 100 && v[(canal + 2) % 3] < 100)
                zone |= QRect(x, y, 1, 1);
        }
    return zone;
}

TEST_F(VideoTest, KeptProportionsAreTheDisplayAspectOnThePreviewAndTheScreen)
{
    // Each picture as it is meant to be seen, on the 300 x 169 preview and on a 673 x 433 screen.
    // The PAL picture has 720 x 576 pixels 64:45 wide: seen at 1024 x 576, that is 16:9.
    struct Cas {
        const char* nom;
        const char* source;
        int canal;
        QRect apercu;
        QRect ecran;
    };
    const Cas cas[] = {
        {"4:3", "color=c=red:s=320x240:r=25:d=1", 0, QRect(37, 0, 225, 169), QRect(48, 0, 577, 433)},
        {"9:16", "color=c=lime:s=90x160:r=25:d=1", 1, QRect(102, 0, 95, 169), QRect(215, 0, 243, 433)},
        {"720x576 64:45", "color=c=blue:s=720x576:r=25:d=1,setsar=64/45", 2, QRect(0, 0, 300, 168),
         QRect(0, 27, 673, 378)},
    };
    const auto proche = [](const QRect& vu, const QRect& attendu) {
        return std::abs(vu.left() - attendu.left()) <= 2 && std::abs(vu.top() - attendu.top()) <= 2 &&
               std::abs(vu.right() - attendu.right()) <= 2 && std::abs(vu.bottom() - attendu.bottom()) <= 2;
    };
    const auto texte = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString fichier = media(QStringLiteral("proportions %1.mkv").arg(QLatin1String(c.nom).left(3)));
        ASSERT_TRUE(player_test::makeVideoFrom(
            fichier, QLatin1String(c.source), 1, false,
            {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}));
        chargerParDialogue(0, fichier);
        Frm_MainVideo* f = fenetre();
        FrmVideoMixer* ecran = f->EcranVideo();
        ecran->resize(673, 433);
        QWidget* apercu = f->PictureVideoPosition[0];
        ASSERT_EQ(apercu->size(), QSize(300, 169));
        ASSERT_TRUE(attendre([&] {
            video()->tick();
            return !zoneDessinee(ecran->grab().toImage(), c.canal).isEmpty();
        }));
        // Not kept: both stretch the picture over their whole area.
        if (f->MnuKeepProportions->isChecked())
            basculerProportions();
        ASSERT_FALSE(f->MnuKeepProportions->isChecked());
        EXPECT_TRUE(proche(zoneDessinee(apercu->grab().toImage(), c.canal), QRect(0, 0, 300, 169)));
        EXPECT_TRUE(proche(zoneDessinee(ecran->grab().toImage(), c.canal), QRect(0, 0, 673, 433)));

        basculerProportions();
        ASSERT_TRUE(f->MnuKeepProportions->isChecked());
        const QRect surApercu = zoneDessinee(apercu->grab().toImage(), c.canal);
        const QRect surEcran = zoneDessinee(ecran->grab().toImage(), c.canal);
        EXPECT_TRUE(proche(surApercu, c.apercu)) << "preview " << texte(surApercu);
        EXPECT_TRUE(proche(surEcran, c.ecran)) << "screen " << texte(surEcran);
        Frm_MainVideo::Decharger(1);
    }
}

TEST_F(VideoTest, DropsLoadLocalFilesOnlyAndAskBeforeReplacing)
{
    Frm_MainVideo* f = fenetre();
    QWidget* apercu = f->PictureVideoPosition[1];
    const auto deposer = [&](const QList<QUrl>& urls) {
        QMimeData donnees;
        donnees.setUrls(urls);
        QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(apercu, &entree);
        ASSERT_TRUE(entree.isAccepted());
        QDropEvent depot(QPointF(10, 10), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(apercu, &depot);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    deposer({QUrl::fromLocalFile(dossier_->path())});
    deposer({QUrl(QStringLiteral("http://127.0.0.1/video.mp4"))});
    EXPECT_EQ(f->FichierVideo[1], QString());

    deposer({QUrl::fromLocalFile(vert()), QUrl::fromLocalFile(rouge())});
    EXPECT_EQ(f->FichierVideo[1], vert());
    ASSERT_TRUE(attendre([&] { return statut(1) == QStringLiteral("1"); }));

    BoxScript boites;
    boites.answer(Vb::vbNo);
    deposer({QUrl::fromLocalFile(rouge())});
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    EXPECT_EQ(f->FichierVideo[1], vert());

    // A failed load leaves no database caption behind for the next one.
    PbBVideoDepuisBase = true;
    boites.answer(Vb::vbYes);
    deposer({QUrl::fromLocalFile(media(QStringLiteral("texte.mkv")))});
    EXPECT_FALSE(PbBVideoDepuisBase);
    EXPECT_EQ(statut(1), QStringLiteral("0"));
}

// A video whose name lies outside Windows-1252 would come back from the bank file as "?" and be
// lost at the next start: dropped from the file manager or chosen in the file dialog, it is
// refused with the cart wall's message, a notice that holds nothing, and the bank keeps the player
// empty.
TEST_F(VideoTest, AVideoTheBankCannotNameIsRefusedWithTheWallsMessage)
{
    const QString japonais = media(QStringLiteral("ビデオ.mkv"));
    ASSERT_TRUE(QFile::copy(vert(), japonais));
    Frm_MainVideo* f = fenetre();
    QWidget* apercu = f->PictureVideoPosition[0];
    BoxScript boites;
    QMimeData donnees;
    donnees.setUrls({QUrl::fromLocalFile(japonais)});
    QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(apercu, &entree);
    QDropEvent depot(QPointF(10, 10), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(apercu, &depot);
    ASSERT_TRUE(attendre([&] { return !boites.requests().empty(); }));
    const QString message = QStringLiteral(
                                "Il y a un problème avec le nom de fichier. Veuillez le renommer.\r\n\r\n"
                                "Son nom contient des caractères que les fichiers de banque ne peuvent pas "
                                "enregistrer:\r\n\r\n") +
                            japonais;
    EXPECT_EQ(boites.requests()[0].prompt, message);
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Veltaro Trelvin : Players Vidéo"));
    EXPECT_FALSE(boites.requests()[0].waits) << "the refusal holds the program until answered";

    Amp3djVideo::setFileDialogHook([&](const QString&, const QString&) { return japonais; });
    QTest::mouseClick(f->PushButtonMenu[1], Qt::LeftButton);
    ASSERT_EQ(boites.requests().size(), 2u);
    EXPECT_EQ(boites.requests()[1].prompt, message);

    QCoreApplication::processEvents();
    EXPECT_EQ(statut(0), QStringLiteral("0"));
    EXPECT_EQ(statut(1), QStringLiteral("0"));
    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(lire(banque()), QByteArray("File_Video_00:\r\nFile_Video_01:\r\n"));
    QFile::remove(japonais);
}

TEST_F(VideoTest, ClosingHidesBothWindowsAndTheEndWritesStatus)
{
    Frm_MainVideo* f = fenetre();
    ASSERT_TRUE(f->isVisible());
    ASSERT_TRUE(f->EcranVideo()->isVisible());
    f->close();
    EXPECT_TRUE(PbBFrmMainVideoOuverte);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->EcranVideo()->isVisible());
    Frm_MainVideo::Ouvrir();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->EcranVideo()->isVisible());
    // The screen's own close request hides both as well.
    f->EcranVideo()->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(PbBFrmMainVideoOuverte);

    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(Lib_Systeme::LectureIni(FrmSetup::FichierSettings(), QStringLiteral("Frm_MainVideo"),
                                      QStringLiteral("Status"), QString()),
              QStringLiteral("0"));
    fenetre();
    Frm_MainVideo::Decharger(1);
    EXPECT_EQ(Lib_Systeme::LectureIni(FrmSetup::FichierSettings(), QStringLiteral("Frm_MainVideo"),
                                      QStringLiteral("Status"), QString()),
              QStringLiteral("1"));
}

TEST_F(VideoTest, OptionsRouteBothPlayersOrNeither)
{
    chargerParDialogue(0, rouge());
    EXPECT_EQ(Sorties().StreamOutputDeviceSet(SortiesAudio::Cible::Video, 0, 1), 0);
    EXPECT_EQ(video()->OutputDevice(0), 1);
    EXPECT_EQ(video()->OutputDevice(1), 1);
    // The sound of a playing video follows it to the new device.
    QTest::mouseClick(fenetre()->SftButtonPlay[0], Qt::LeftButton);
    NullAudio::advance(200);
    EXPECT_GT(NullAudio::peak(1, 0), 0.05f);
    EXPECT_EQ(NullAudio::peak(0, 0), 0.0f);
    EXPECT_LT(Sorties().StreamOutputDeviceSet(SortiesAudio::Cible::Video, 0, 7), 0);
    EXPECT_EQ(video()->OutputDevice(0), 1);
    EXPECT_EQ(video()->OutputDevice(1), 1);
}

TEST_F(VideoTest, KeysOfBothWindowsReachTheShortcutsAndTheirControl)
{
    Frm_MainVideo* f = fenetre();
    QSlider* glissiere = f->SliderMixage[0];
    glissiere->setValue(10);
    PbBCtrl = false;
    QApplication::setActiveWindow(f);
    glissiere->setFocus();
    ASSERT_TRUE(attendre([&] { return QApplication::focusWidget() == glissiere; }));
    // A key on the focused slider moves it and reaches the window's key handlers too.
    // (Ctrl held on the release: the release of Ctrl itself would clear the state again.)
    QTest::keyPress(glissiere, Qt::Key_Right, Qt::ControlModifier);
    QKeyEvent lacher(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(glissiere, &lacher);
    EXPECT_GT(glissiere->value(), 10);
    EXPECT_TRUE(PbBCtrl);
    PbBCtrl = false;
    QApplication::setActiveWindow(f->EcranVideo());
    ASSERT_TRUE(attendre([&] { return QApplication::activeWindow() == f->EcranVideo(); }));
    QTest::keyPress(f->EcranVideo(), Qt::Key_A, Qt::ControlModifier);
    QKeyEvent lacherA(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(f->EcranVideo(), &lacherA);
    EXPECT_TRUE(PbBCtrl);
    PbBCtrl = false;
}

TEST_F(VideoTest, CaptionFontShrinksToFitAndComesBackWhenEmptied)
{
    Frm_MainVideo* f = fenetre();
    QLabel* titre = f->LabelCartoucheTitre[0];
    titre->setText(QStringLiteral("Un titre bien trop long pour tenir dans le panneau du player"));
    Frm_MainVideo::AjusterPoliceLabel(titre, f->MyFrameCartoucheVideo[0], true);
    EXPECT_LT(titre->font().pointSize(), 24);
    EXPECT_TRUE(titre->x() + titre->width() <= f->MyFrameCartoucheVideo[0]->width() ||
                titre->font().pointSize() == 8);
    titre->setText(QString(300, QLatin1Char('W')));
    Frm_MainVideo::AjusterPoliceLabel(titre, f->MyFrameCartoucheVideo[0], true);
    EXPECT_EQ(titre->font().pointSize(), 8);
    titre->clear();
    Frm_MainVideo::AjusterPoliceLabel(titre, f->MyFrameCartoucheVideo[0], true);
    EXPECT_EQ(titre->font().pointSize(), 24);
}

}  // namespace
