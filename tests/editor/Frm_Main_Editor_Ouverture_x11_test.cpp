// A user's run of the whole program on the X display and the JACK fixture server, driven with
// xdotool: a bank holds a sound file on A1; a left click on A1's number button opens the sound
// editor captioned for the cart, Space plays the sound (heard on a JACK port of the test's own),
// F11 pauses and F4 stops it; a drag on the waveform selects a range that "Fade Out" > "Marquer"
// marks (drawn in red on the waveform) and "Fade Out" > "Mémoriser" stores; the cart opened again
// shows the fade again; a slot of the playlist opens in the same editor from its number button;
// after SIGTERM the bank file holds the new fade out.
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/UnixSignals.h"
#include "editor/EtatEditeur.h"
#include "editor/FrmMenu.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "playlist/FrmListeDiffusion.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"
#include "support/ProgrammeReel.h"

namespace {

using jack_test::JackReader;

using namespace entree_x11;

// A cue-point button clicked, then an item of the menu it pops.
void choisir(Frm_Main_Editor* w, int bouton, int article)
{
    cliquer(centre(w->PushButtonMenu[static_cast<size_t>(bouton)]));
    QMenu* m = FrmMenu::instance()->MnuEditeurPtxMain;
    ASSERT_TRUE(attendre([&] { return m->isVisible(); }));
    cliquer(m->mapToGlobal(m->actionGeometry(m->actions()[article]).center()));
    ASSERT_TRUE(attendre([&] { return !m->isVisible(); }));
}

// Columns of the view whose middle holds pure red (the fade-out's cue lines).
QList<int> colonnesRouges(QWidget* vue)
{
    const QImage image = vue->grab().toImage();
    QList<int> colonnes;
    for (int x = 0; x < image.width(); ++x) {
        int rouges = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            rouges += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
        if (rouges > image.height() / 4)
            colonnes << x;
    }
    return colonnes;
}

}  // namespace

TEST(ParcoursOuvertureEditeur, CartOpenedFromItsNumberButtonPlaysAndStoresAMarkedFadeOut)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    const QString documents = ProgrammeReel::documents(maison.path());
    const QString son = maison.filePath(QStringLiteral("sons/a1.wav"));
    ASSERT_TRUE(ProgrammeReel::ton(son, 440, 8));
    const QString banque = documents + QStringLiteral("Bank/Banque_00.txt");
    ProgrammeReel::ecrire(banque,
                          "00:File.Sound=" + son.toUtf8() +
                              "\r\n00:SongLib=Son un\r\n00:ArtistLib=Artiste\r\n00:SoundDuration=8000\r\n"
                              "00:PlayDuration=8000\r\n00:Fin=1\r\n");

    // The editor plays on the test server's sound card, chosen in the settings.
    JackReader lecteur;
    ASSERT_TRUE(lecteur.open("kx7ouverture", 2)) << "the JACK fixture server is not reachable";
    const int peripherique = jack_test::carteSon();
    ASSERT_GE(peripherique, 0) << "no sound card among the output devices";
    // The playlist window opens with the program; its slot 3 holds the same sound.
    ProgrammeReel::ecrire(documents + QStringLiteral("Bank/Banque_LD_00.txt"),
                          "02:File.Sound=" + son.toUtf8() +
                              "\r\n02:SongLib=Son trois\r\n02:ArtistLib=Liste\r\n02:SoundDuration=8000\r\n"
                              "02:PlayDuration=8000\r\n02:Fin=1\r\n");
    ProgrammeReel::ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
                          "[Devices]\r\nOutputDeviceSet=" + QByteArray::number(peripherique) +
                              "\r\n[FrmListeDiffusion]\r\nStatus=1\r\n");

    BoxScript boites;
    Frm_Main::SetFinProcessus([] {});
    UnixSignalWatcher signaux;
    QObject::connect(&signaux, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });
    Frm_Main* mur = Frm_Main::instance();
    mur->Demarrer();
    ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 30000));
    ASSERT_TRUE(attendre([&] { return Cartouches[0].SoundDuration > 0; }, 30000));
    pomper(500);

    // The playlist window, which opens with the program, goes to the screen's bottom-right corner,
    // off the wall's first column.
    ASSERT_TRUE(
        attendre([&] { return PbBFrmListeDiffusionOuverte && FrmListeDiffusion::instance()->isVisible(); }));
    FrmListeDiffusion* ld = FrmListeDiffusion::instance();
    const QRect ecran = mur->screen()->availableGeometry();
    ld->move(ecran.right() - ld->frameGeometry().width(), ecran.bottom() - ld->frameGeometry().height());
    pomper(300);

    // A left click on A1's number button opens the editor on A1's sound.
    ASSERT_TRUE(parcours_x11::editeurDeA1(mur));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    EXPECT_EQ(xdotool({QStringLiteral("getwindowname"), QString::number(w->winId())}),
              QStringLiteral("Cartouche A1 : Artiste - Son un"));
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && !PbBEditeurChargementEnCours; }, 20000));
    ASSERT_TRUE(attendre([&] { return !PbBEditeurAnalyseEnCours && w->TimerHighRes->isActive(); }, 20000));
    EXPECT_NEAR(c->SoundDuration(), 8000, 2);
    ASSERT_TRUE(jack_test::ecouterCarteSon(lecteur, peripherique)) << "nothing reaches the sound card";
    pomper(300);
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    pomper(200);

    // Space plays (heard), F11 pauses (silence), F4 stops.
    touche(QStringLiteral("space"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
    pomper(200);
    ASSERT_TRUE(lecteur.record(jack_test::kRate / 4));
    // Heard: far above the silence of a pause.
    EXPECT_GT(lecteur.peak(0), 0.005f);
    touche(QStringLiteral("F11"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 2; }));
    pomper(100);
    ASSERT_TRUE(lecteur.record(jack_test::kRate / 4));
    EXPECT_LT(lecteur.peak(0), 1e-4f);
    touche(QStringLiteral("F4"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));

    // A drag on the waveform from about 3 s to about 5 s.
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);
    int32_t affDebut = 0, affFin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetDisplayRange(affDebut, affFin), 0);
    auto xDe = [&](int32_t ms) { return pointDuTemps(vue, ms, affDebut, affFin); };
    const QPoint a = xDe(3000);
    const QPoint b = xDe(5000);
    glisser(a, b);
    int32_t existe = 0, debut = 0, fin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    ASSERT_EQ(existe, 1);
    EXPECT_NEAR(debut, 3000, 250);
    EXPECT_NEAR(fin, 5000, 250);

    // "Fade Out" > "Marquer": the fade's two red lines at the range's ends.
    EXPECT_TRUE(colonnesRouges(vue).isEmpty());
    choisir(w, 1, 0);
    EXPECT_EQ(PbLFadeOutPosition, debut);
    EXPECT_EQ(PbLFadeOutFin, fin);
    pomper(200);
    const QList<int> rouges = colonnesRouges(vue);
    ASSERT_FALSE(rouges.isEmpty());
    EXPECT_NEAR(rouges.first(), vue->mapFromGlobal(a).x(), 4);
    EXPECT_NEAR(rouges.last(), vue->mapFromGlobal(b).x(), 4);

    // "Fade Out" > "Mémoriser": the cart's record takes the fade.
    choisir(w, 1, 2);
    EXPECT_EQ(Cartouches[0].FadeOutPosition, debut);
    EXPECT_EQ(Cartouches[0].FadeOutDuration, fin - debut);
    EXPECT_TRUE(boites.requests().empty());

    // Opened again from its number button: the stored fade is drawn on the new waveform.
    cliquer(centre(mur->SftButtonNoCartouche[0]));
    ASSERT_TRUE(attendre([&] { return PbBEditeurAnalyseEnCours || PbBEditeurChargementEnCours; }, 5000) ||
                true);
    ASSERT_TRUE(attendre([&] { return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours; }, 20000));
    pomper(500);
    EXPECT_EQ(PbLFadeOutPosition, debut);
    EXPECT_EQ(colonnesRouges(vue).size(), rouges.size());
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_ouverture.png")));

    // Slot 3 of the playlist, opened from its number button in the same editor.
    ld->raise();
    pomper(300);
    ASSERT_TRUE(attendre([&] { return ld->SftButtonNoCartouche[2]->isEnabled(); }, 20000));
    const int chargements = w->PvIChargementsTermines;
    cliquer(centre(ld->SftButtonNoCartouche[2]));
    ASSERT_TRUE(attendre([&] { return PbTOrigineCartoucheEditeur == QStringLiteral("L"); }));
    EXPECT_EQ(Frm_Main_Editor::instance(), w);
    const QString legende = xdotool({QStringLiteral("getwindowname"), QString::number(w->winId())});
    EXPECT_TRUE(legende.startsWith(QStringLiteral("Liste de Diffusion "))) << legende.toStdString();
    EXPECT_TRUE(legende.endsWith(QStringLiteral("3 : Liste - Son trois"))) << legende.toStdString();
    ASSERT_TRUE(attente_editeur::chargementTermine(w, chargements));

    // SIGTERM: the orderly end saves the bank with the new fade out.
    ::kill(::getpid(), SIGTERM);
    const QByteArray attendu = "00:FadeOutPosition=" + QByteArray::number(debut) + "\r\n";
    const QByteArray duree = "00:FadeOutDuration=" + QByteArray::number(fin - debut) + "\r\n";
    QByteArray contenu;
    const bool sauve = attendre(
        [&] {
            QFile f(banque);
            contenu = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return contenu.contains(attendu);
        },
        20000);
    EXPECT_TRUE(sauve) << contenu.toStdString();
    EXPECT_TRUE(contenu.contains(duree)) << contenu.toStdString();
    player::useBackend(player::Backend::Null);
}
