// A user's run of the sound editor window on the X display, driven with xdotool: a sound made at
// test time is loaded through the sound-editor layer, its waveform is drawn, the Play button
// plays it (heard on a JACK port of the test's own), F11 pauses and F4 stops it; a drag on the
// waveform selects a range, Shift+F2 puts a marker on it and the Marqueurs menu cuts the sound
// inside the marker: the sound is shorter by the range and what plays at the cut point is what
// followed the range.
//
// The sound is a ramp: at every instant t (seconds) of the file the left sample is 0.1 + t / 10,
// so a sample heard tells which position of the file was played.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EditeurX11.h"
#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"
#include "network/Frm_MainBis.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using jack_test::JackReader;

using namespace entree_x11;

}  // namespace

TEST(ParcoursEditeur, WaveformPlayPauseStopSelectAndCutThroughTheWindow)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString son = dossier.filePath(QStringLiteral("rampe.wav"));
    ASSERT_TRUE(player_test::makeMedia(son, QStringLiteral("aevalsrc=exprs='0.1+t/10|-0.1-t/10':s=48000:d=8"),
                                       {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    BoxScript boites;

    // The editor plays on the sound card of the test server: the device is chosen in the settings
    // the editor's options read at its set-up.
    JackReader lecteur;
    int peripherique = -1;
    ASSERT_TRUE(editeur_x11::surCarteSon(dossier, lecteur, "kx7editor", &peripherique));

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(FrmEditorSetup::instance()->ComboOutputDevices->currentIndex(), peripherique);
    ASSERT_TRUE(editeur_x11::montrer(w));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;

    // Loading, then the reload's analysis: the window ends unlocked with the whole sound shown.
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && !PbBEditeurChargementEnCours; }, 20000));
    ASSERT_TRUE(attendre([&] { return !PbBEditeurAnalyseEnCours && w->TimerHighRes->isActive(); }, 20000));
    const int32_t duree = c->SoundDuration();
    EXPECT_NEAR(duree, 8000, 2);
    EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
    pomper(300);

    // The waveform is drawn across the view: every tenth of its width holds non-background pixels
    // in the middle half of its height.
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);
    EXPECT_EQ(vue->geometry(), w->PictureTravailSpectre->geometry());
    const QImage onde = vue->grab().toImage();
    const QColor fond = onde.pixelColor(onde.width() / 2, 2);
    for (int tranche = 0; tranche < 10; ++tranche) {
        bool dessine = false;
        for (int x = onde.width() * tranche / 10 + 2; x < onde.width() * (tranche + 1) / 10 - 2 && !dessine;
             ++x)
            for (int y = onde.height() / 4; y < onde.height() * 3 / 4 && !dessine; ++y)
                dessine = onde.pixelColor(x, y) != fond;
        EXPECT_TRUE(dessine) << "tenth " << tranche << " of the view is empty";
    }

    // Play: heard on the port, the strip follows with its yellow centre line.
    cliquer(centre(w->SftButtonMagneto[0]));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
    ASSERT_TRUE(lecteur.record(jack_test::kRate / 4));
    EXPECT_GT(lecteur.peak(0), 0.1f);
    pomper(200);
    const QImage bande = w->PictureWaveformScroll->grab().toImage();
    EXPECT_EQ(bande.pixelColor(bande.width() / 2, bande.height() / 2), QColor(255, 255, 0));
    EXPECT_EQ(w->Panel(4), QStringLiteral("En cours de jeu"));
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_lecture.png")));

    // F11 pauses: silence on the port.
    touche(QStringLiteral("F11"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 2; })) << etatClavier().toStdString();
    EXPECT_TRUE(PbBEditeurPause);
    pomper(100);
    ASSERT_TRUE(lecteur.record(jack_test::kRate / 4));
    EXPECT_LT(lecteur.peak(0), 1e-4f);

    // F4 stops: the four buttons come up.
    touche(QStringLiteral("F4"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));
    ASSERT_TRUE(attendre([&] {
        for (auto* b : w->SftButtonMagneto)
            if (b->isChecked())
                return false;
        return true;
    }));

    // A drag on the waveform, from about 3 s to about 5 s of the sound, selects that range.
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
    ASSERT_LT(debut, fin);

    // Shift+F2 puts a marker on the selection.
    touche(QStringLiteral("shift+F2"));
    ASSERT_TRUE(attendre([&] { return w->ListeMarqueurs[0]->count() == 1; }));
    EXPECT_EQ(w->ListeMarqueurs[0]->item(0)->text(), Lib_Marqueurs::TexteMarqueur(debut, fin));

    // Marqueurs > "Supprimer le son à l'intérieur des marqueurs", answered Yes: the range goes.
    const int editions = w->PvIEditionsTerminees;
    cliquer(
        w->BarreMenus->mapToGlobal(w->BarreMenus->actionGeometry(w->MnuMarqueurs->menuAction()).center()));
    ASSERT_TRUE(attendre([&] { return w->MnuMarqueurs->isVisible(); }));
    cliquer(w->MnuMarqueurs->mapToGlobal(w->MnuMarqueurs->actionGeometry(w->MnuMarqueursDelSon[0]).center()));
    ASSERT_TRUE(
        attendre([&] { return w->ListeMarqueurs[0]->count() == 0 && !PbBEditeurCoupeEnCours; }, 30000));
    ASSERT_FALSE(boites.requests().empty());
    EXPECT_EQ(boites.requests().back().prompt,
              QStringLiteral("Voulez-vous couper le son compris dans les marqueurs ?"));
    ASSERT_TRUE(attente_editeur::editionTerminee(w, editions));
    EXPECT_NEAR(c->SoundDuration(), duree - (fin - debut), 2);
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));

    // Played from the cut point, the sound goes on with what followed the range.
    ASSERT_EQ(c->SeekSound(debut, 0), 0);
    lecteur.start(jack_test::kRate);
    cliquer(centre(w->SftButtonMagneto[0]));
    ASSERT_TRUE(lecteur.finish());
    size_t premier = 0;
    while (premier < lecteur.frames() && std::fabs(lecteur.at(premier, 0)) < 0.05f)
        ++premier;
    ASSERT_LT(premier, lecteur.frames()) << "nothing was heard";
    EXPECT_NEAR(lecteur.at(premier + 10, 0), 0.1f + fin / 10000.0f, 0.01f);
    touche(QStringLiteral("F4"));

    // The whole run reported no failure of the layer.
    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    EXPECT_TRUE(lignes.filter(QStringLiteral("Err: ")).isEmpty())
        << lignes.filter(QStringLiteral("Err: ")).join(u'\n').toStdString();

    // The window as the user sees it, kept for a look.
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_parcours.png")));

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}
