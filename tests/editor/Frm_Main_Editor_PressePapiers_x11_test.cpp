// A user's copy, cut, pastes and undo in the sound editor window on the X display, driven with
// xdotool: a drag on the waveform selects a range, Ctrl+C copies it, another drag selects where
// it goes, Ctrl+I pastes it there, Ctrl+Z takes that back, Ctrl+X cuts a range and Ctrl+V adds
// it at the end. What the user sees is checked on the drawn waveform, and what plays from the
// paste point is heard on a JACK port of the test's own.
//
// The sound is a ramp: at every instant t (seconds) of the file the left sample is 0.1 + t / 10.
// The waveform of a ramp is one line whose height tells the level, so the column drawn at a time
// of the edited sound shows which time of the file is there.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "EditeurX11.h"
#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Systeme.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "network/Frm_MainBis.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using jack_test::JackReader;
using namespace entree_x11;

// The view's waveform line of the left channel: its row at time ms of a sound of `duree` ms
// shown whole (the first and last columns drawn span the sound). -1 when nothing is drawn there.
int ligneOnde(const QImage& onde, int32_t ms, int32_t duree)
{
    const QColor trait(0xFF, 0x95, 0x30);
    auto estTrait = [&](int x, int y) {
        const QColor c = onde.pixelColor(x, y);
        return std::abs(c.red() - trait.red()) < 12 && std::abs(c.green() - trait.green()) < 12 &&
               std::abs(c.blue() - trait.blue()) < 12;
    };
    auto colonneDessinee = [&](int x) {
        for (int y = 0; y < onde.height() / 2; ++y)
            if (estTrait(x, y))
                return true;
        return false;
    };
    int gauche = 0;
    while (gauche < onde.width() && !colonneDessinee(gauche))
        ++gauche;
    int droite = onde.width() - 1;
    while (droite > gauche && !colonneDessinee(droite))
        --droite;
    const int x = gauche + static_cast<int>(static_cast<int64_t>(droite - gauche + 1) * ms / duree);
    // A grid line of the time ruler may cross the trace at that very column: the nearest column
    // that shows the trace, within two pixels, tells the level there.
    for (int d : {0, -1, 1, -2, 2})
        for (int y = 0; y < onde.height() / 2; ++y)
            if (x + d >= 0 && x + d < onde.width() && estTrait(x + d, y))
                return y;
    return -1;
}

}  // namespace

TEST(PressePapiersEditeur, CopyPasteUndoCutAndPasteAtTheEndThroughTheKeys)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString son = dossier.filePath(QStringLiteral("rampe.wav"));
    ASSERT_TRUE(player_test::makeMedia(son, QStringLiteral("aevalsrc=exprs='0.1+t/10|-0.1-t/10':s=48000:d=8"),
                                       {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    BoxScript boites;

    JackReader lecteur;
    ASSERT_TRUE(editeur_x11::surCarteSon(dossier, lecteur, "kx7pressepapiers"));

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(editeur_x11::montrer(w));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !w->TimerReload->isActive();
    };

    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(
        attendre([&] { return c->SoundDuration() > 0 && auRepos() && w->TimerHighRes->isActive(); }, 20000));
    const int32_t duree = c->SoundDuration();
    ASSERT_NEAR(duree, 8000, 2);
    pomper(300);
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);

    // Selects from..to ms with a drag on the view, the whole sound being shown.
    auto selectionner = [&](int32_t de, int32_t a) {
        const int32_t total = c->SoundDuration();
        glisser(pointDuTemps(vue, de, 0, total), pointDuTemps(vue, a, 0, total));
        int32_t existe = 0, debut = 0, fin = 0;
        c->WaveformAnalyzer.GetSelection(existe, debut, fin);
        EXPECT_EQ(existe, 1);
        return std::make_pair(debut, fin);
    };

    const QImage avant = vue->grab().toImage();
    const int ligneA2s = ligneOnde(avant, 2000, duree);
    const int ligneA4s = ligneOnde(avant, 4000, duree);
    ASSERT_GT(ligneA2s, 0);
    ASSERT_GT(ligneA2s, ligneA4s + 8) << "the ramp's line should rise with the level";

    // The range from about 3 s to about 5 s, copied with Ctrl+C.
    const auto [debutCopie, finCopie] = selectionner(3000, 5000);
    EXPECT_NEAR(debutCopie, 3000, 250);
    EXPECT_NEAR(finCopie, 5000, 250);
    touche(QStringLiteral("ctrl+c"));
    ASSERT_TRUE(attendre([&] { return c->ClipboardSoundAvailable(); }));
    ASSERT_TRUE(attendre([&] { return w->mnuEditPasteInsert->isVisible(); }));
    const int32_t longueur = finCopie - debutCopie;

    // Ctrl+I with a range selected from about 1 s: the copy goes in there, the cursor stays there.
    const auto [debutInsertion, finInsertion] = selectionner(1000, 1500);
    (void)finInsertion;
    touche(QStringLiteral("ctrl+i"));
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > duree && auRepos(); }, 20000));
    EXPECT_NEAR(c->SoundDuration(), duree + longueur, 2);
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));
    int32_t existe = 0, debut = 0, fin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    EXPECT_EQ(debut, debutInsertion);
    EXPECT_EQ(fin, debutInsertion);
    pomper(300);
    // A second after the paste point the view draws what was a second after the copy's start.
    const QImage apresInsertion = vue->grab().toImage();
    const int32_t dureeInseree = c->SoundDuration();
    EXPECT_NEAR(ligneOnde(apresInsertion, debutInsertion + 1000, dureeInseree),
                ligneOnde(avant, debutCopie + 1000, duree), 2);
    // The end of the sound is still the end of the ramp.
    EXPECT_NEAR(ligneOnde(apresInsertion, dureeInseree - 500, dureeInseree),
                ligneOnde(avant, duree - 500, duree), 2);

    // Played from the paste point, the copy is heard.
    ASSERT_EQ(c->SeekSound(debutInsertion, 0), 0);
    lecteur.start(jack_test::kRate);
    cliquer(centre(w->SftButtonMagneto[0]));
    ASSERT_TRUE(lecteur.finish());
    size_t premier = 0;
    while (premier < lecteur.frames() && std::fabs(lecteur.at(premier, 0)) < 0.05f)
        ++premier;
    ASSERT_LT(premier, lecteur.frames()) << "nothing was heard";
    EXPECT_NEAR(lecteur.at(premier + 10, 0), 0.1f + debutCopie / 10000.0f, 0.01f);
    touche(QStringLiteral("F4"));
    ASSERT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));

    // Ctrl+Z takes the paste back: the sound and its drawing are the ramp again.
    touche(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(
        attendre([&] { return c->SoundDuration() == duree && auRepos() && !PbBEditeurUndoEnCours; }, 20000));
    pomper(300);
    const QImage apresAnnulation = vue->grab().toImage();
    EXPECT_NEAR(ligneOnde(apresAnnulation, 2000, duree), ligneA2s, 1);
    EXPECT_NEAR(ligneOnde(apresAnnulation, 4000, duree), ligneA4s, 1);

    // Ctrl+X on about 1 s to 3 s: the range goes to the clipboard and out of the sound.
    const auto [debutCoupe, finCoupe] = selectionner(1000, 3000);
    touche(QStringLiteral("ctrl+x"));
    ASSERT_TRUE(
        attendre([&] { return c->SoundDuration() < duree && auRepos() && !PbBEditeurCoupeEnCours; }, 20000));
    const int32_t dureeCoupee = c->SoundDuration();
    const int32_t longueurCoupe = finCoupe - debutCoupe;
    EXPECT_NEAR(dureeCoupee, duree - longueurCoupe, 2);
    pomper(300);
    const QImage apresCoupe = vue->grab().toImage();
    EXPECT_NEAR(ligneOnde(apresCoupe, debutCoupe + 500, dureeCoupee), ligneOnde(avant, finCoupe + 500, duree),
                2);

    // Ctrl+V adds it at the end: the last stretch drawn is the range cut.
    touche(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > dureeCoupee && auRepos(); }, 20000));
    const int32_t dureeFinale = c->SoundDuration();
    EXPECT_NEAR(dureeFinale, duree, 2);
    pomper(300);
    const QImage apresAjout = vue->grab().toImage();
    EXPECT_NEAR(ligneOnde(apresAjout, dureeFinale - longueurCoupe / 2, dureeFinale),
                ligneOnde(avant, debutCoupe + longueurCoupe / 2, duree), 2);
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_presse_papiers.png")));

    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    EXPECT_TRUE(lignes.filter(QStringLiteral("Err: ")).isEmpty())
        << lignes.filter(QStringLiteral("Err: ")).join(u'\n').toStdString();
    EXPECT_TRUE(boites.requests().empty());

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}
