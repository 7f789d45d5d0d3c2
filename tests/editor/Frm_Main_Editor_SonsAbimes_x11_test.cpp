// The whole program on the X display opens in the sound editor, from the carts' number buttons
// clicked with xdotool, sound files as they come from the field: MP3 files joined from pieces (A1
// turns from stereo to mono, A2 from 44.1 kHz to 48 kHz) load whole and are drawn to their end;
// files cut short, a 16-bit WAV (A3), an MP3 (A5) and a FLAC (A6), open with the sound they hold,
// as the wall plays them, drawn to their end; a FLAC header announcing days of sound followed by
// garbage (A4) is refused as an invalid sound file, never as a lack of memory. The program lives
// through them and quits in order.
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/VbMsgBox.h"
#include "editor/EtatEditeur.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/MoteurFixture.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"

namespace {

using namespace entree_x11;

// The columns of the view, in its left or right half, where something else than the background
// (the colour of its top-left pixel) is drawn across more than a tenth of its height.
int colonnesDessinees(const QImage& image, bool droite)
{
    const QColor fond = image.pixelColor(0, 0);
    int colonnes = 0;
    const int debut = droite ? image.width() / 2 : 0;
    for (int x = debut; x < debut + image.width() / 2; ++x) {
        int encre = 0;
        for (int y = 0; y < image.height(); ++y)
            encre += image.pixelColor(x, y) != fond ? 1 : 0;
        colonnes += encre > image.height() / 10 ? 1 : 0;
    }
    return colonnes;
}

}  // namespace

TEST(ParcoursSonsAbimes, JoinedAndCutFilesLoadAsTheWallPlaysThemAndGarbledOnesAreRefused)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    int fins = 0;
    Frm_Main::SetFinProcessus([&fins] { ++fins; });
    const QString documents = ProgrammeReel::documents(maison.path());
    const QString sons = maison.path() + QStringLiteral("/sons/");
    ASSERT_TRUE(QDir().mkpath(sons));

    ASSERT_TRUE(
        player_test::makeJoinedMp3(sons + QStringLiteral("a1.mp3"), {{2, 44100, 1.5}, {1, 44100, 1.5}}));
    ASSERT_TRUE(
        player_test::makeJoinedMp3(sons + QStringLiteral("a2.mp3"), {{2, 44100, 1.5}, {2, 48000, 1.5}}));
    // 4 s of 16-bit stereo, cut in the middle of its data.
    ASSERT_TRUE(player_test::makeMedia(
        sons + QStringLiteral("a3.wav"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=4"),
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    {
        QFile cut(sons + QStringLiteral("a3.wav"));
        ASSERT_TRUE(cut.resize(cut.size() / 2));
    }
    ProgrammeReel::ecrire(sons + QStringLiteral("a4.flac"), player_test::garbledFlac());
    // 6 s of MP3 and of FLAC, cut at two thirds of their bytes.
    const QString ton = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=6");
    ASSERT_TRUE(player_test::makeMedia(
        sons + QStringLiteral("a5.mp3"), ton,
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));
    ASSERT_TRUE(player_test::makeMedia(
        sons + QStringLiteral("a6.flac"), ton,
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("flac")}));
    for (const char* nom : {"a5.mp3", "a6.flac"}) {
        QFile cut(sons + QLatin1String(nom));
        ASSERT_TRUE(cut.resize(cut.size() * 2 / 3));
    }
    // What the wall's decoder makes of them, in ms.
    const auto dureeJouee = [&](const char* nom) {
        return static_cast<int32_t>(player_test::decodedSeconds(sons + QLatin1String(nom)) * 1000);
    };

    QByteArray banque;
    for (const char* n : {"00", "01", "02", "03", "04", "05"}) {
        const char* fichiers[] = {"a1.mp3", "a2.mp3", "a3.wav", "a4.flac", "a5.mp3", "a6.flac"};
        const QByteArray son = (sons + QLatin1String(fichiers[QByteArray(n).toInt()])).toUtf8();
        banque += QByteArray(n) + ":File.Sound=" + son + "\r\n" + n + ":SongLib=Son " + n + "\r\n" + n +
                  ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n" + n + ":Fin=1\r\n";
    }
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_00.txt"), banque);

    BoxScript boites;
    GardeModale garde(120000);
    Frm_Main* mur = Frm_Main::instance();
    mur->Demarrer();
    ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(attendre(
        [] {
            return Cartouches[0].SoundDuration > 0 && Cartouches[1].SoundDuration > 0 &&
                   Cartouches[4].SoundDuration > 0 && Cartouches[5].SoundDuration > 0;
        },
        20000));
    pomper(500);
    boites.clear();

    const auto journal = [&] {
        QFile f(ProgrammeReel::journalDuJour(documents));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    struct Cas {
        const char* cart;
        size_t numero;
        int32_t erreur;      // the editor's last error after the load: -6 refused
        int32_t duree;       // the sound in the editor after it
        const char* choisi;  // a file chosen in the editor's own open dialog rather than a cart's
        bool question;       // the sound in the editor is marked as changed: its replacement asks
    };
    // The player refuses the FLAC file and A4 stays empty: it is appended to A2's sound from
    // "Zodid" > "Ajouter un fichier...", which leaves the sound as it was when it fails. A3 then replaces
    // the sound so marked as changed, once the question is answered Yes.
    const Cas cas[] = {{"A1", 0, 0, 3000, nullptr, false},
                       {"A2", 1, 0, 3000, nullptr, false},
                       {"A4", 3, -6, 3000, "a4.flac", false},
                       {"A3", 2, 0, 2000, nullptr, true},
                       {"A5", 4, 0, dureeJouee("a5.mp3"), nullptr, false},
                       {"A6", 5, 0, dureeJouee("a6.flac"), nullptr, false}};
    for (const Cas& c : cas) {
        const size_t i = c.numero;
        SCOPED_TRACE(c.cart);
        // The editor's result of its last load, forgotten before each: the next done tells it.
        if (Frm_Main_Editor::existe())
            Frm_Main_Editor::instance()->PvLResultatChargement = -1;
        bool tape = false;
        QTimer dialogue;
        if (c.choisi) {
            // The open dialog (Qt's own) runs its own event loop inside the menu's click: the file
            // is chosen in it from there: keys typed into it with xdotool are lost now and then on a
            // loaded display, and what is tested here is the editor's load of the file.
            QObject::connect(&dialogue, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (tape || !d || !d->windowHandle() || !d->windowHandle()->isExposed())
                    return;
                auto* nom = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (nom == nullptr)
                    return;
                tape = true;
                // The name as the user types it; selectFile() leaves a name box that has the focus
                // alone.
                nom->setText(sons + QLatin1String(c.choisi));
                static_cast<QDialog*>(d)->accept();  // QFileDialog::accept, as the Open button does
            });
            dialogue.start(200);
        }
        if (c.choisi) {
            Frm_Main_Editor* w = Frm_Main_Editor::instance();
            ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuZodid, w->mnuZodidAppendSound));
            ASSERT_TRUE(attendre([&] { return tape; }));
        } else {
            ASSERT_TRUE(mur->SftButtonNoCartouche[i]->isEnabled());
            if (c.question)
                boites.answer(Vb::vbYes);  // the sound left changed by the failed append is replaced
            cliquer(centre(mur->SftButtonNoCartouche[i]));
        }
        ASSERT_TRUE(
            attendre([] { return Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->isVisible(); }));
        Frm_Main_Editor* w = Frm_Main_Editor::instance();
        ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
        // Off the wall's first row, whose number buttons the next clicks reach.
        const QRect ecran = mur->screen()->availableGeometry();
        w->move(ecran.right() - w->frameGeometry().width(), ecran.bottom() - w->frameGeometry().height());
        ASSERT_TRUE(attendre(
            [&] {
                return w->PvLResultatChargement != -1 && !PbBEditeurChargementEnCours &&
                       !PbBEditeurAnalyseEnCours && !w->TimerReload->isActive();
            },
            20000));
        pomper(300);
        ActiveSoundEditor* e = w->ActiveSoundEditor1;
        for (const Vb::BoxRequest& b : boites.requests())
            EXPECT_FALSE(b.prompt.contains(QStringLiteral("Mémoire insuffisante"))) << b.prompt.toStdString();
        EXPECT_NEAR(e->SoundDuration(), c.duree, 80);
        if (c.erreur == 0) {
            // Drawn to its end: the waveform fills both halves of the view alike.
            const QImage image = e->WaveformAnalyzer.view()->grab().toImage();
            const int gauche = colonnesDessinees(image, false);
            const int droite = colonnesDessinees(image, true);
            EXPECT_GT(gauche, image.width() / 3);
            EXPECT_GT(droite, image.width() / 3);
        } else {
            EXPECT_EQ(e->LastErrorCode(), c.erreur);
        }
        boites.clear();
    }
    EXPECT_EQ(fins, 0);

    // The orderly quit, and the refusals in the day's log as invalid sound files.
    boites.answer(Vb::vbYes);
    mur->close();
    EXPECT_EQ(fins, 1);
    const QString log = journal();
    EXPECT_EQ(log.count(QStringLiteral("Err: Invalid sound file |SoundLoadingDone")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Not enough memory")), 0);
    Frm_Main::SetFinProcessus({});
}
