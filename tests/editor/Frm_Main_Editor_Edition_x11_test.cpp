// A user's delete and undo in the real editor window on the X display, driven with xdotool: a
// sound made at test time (loud for its first 4 s, quiet for the next 4 s) is loaded through the
// sound-editor layer; a drag on the waveform selects 1 s .. 3 s, the Delete key removes it (the
// duration shown and the loud part of the drawn waveform shrink) and Ctrl+Z brings it back (the
// duration text is drawn as before and the loud part ends where it did); the quick "Fade Out"
// image then fades the whole sound out (its end drawn flat, its start as it was).
#include <algorithm>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "editor/Frm_Main_Editor.h"
#include "network/Frm_MainBis.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;

// The drawn height of each column of the view: its pixels of the waveform's colour (the colour on
// the centre line of the loud start) in the middle half.
std::vector<int> hauteurs(QWidget* vue)
{
    const QImage image = vue->grab().toImage();
    const QColor onde = image.pixelColor(image.width() / 20, image.height() / 2);
    std::vector<int> h(static_cast<size_t>(image.width()), 0);
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            h[static_cast<size_t>(x)] += image.pixelColor(x, y) == onde ? 1 : 0;
    return h;
}

// Where the loud part of the drawn waveform ends, as a fraction of the view's width: the last
// column whose drawn height reaches half the tallest column's.
double finPartieForte(QWidget* vue)
{
    const std::vector<int> h = hauteurs(vue);
    const int plusHaute = *std::max_element(h.begin(), h.end());
    size_t derniere = 0;
    for (size_t x = 0; x < h.size(); ++x)
        if (h[x] * 2 >= plusHaute)
            derniere = x;
    return static_cast<double>(derniere) / static_cast<double>(h.size());
}

}  // namespace

TEST(ParcoursEdition, DeleteBySelectionAndKeyThenUndoByKey)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    const QString son = dossier.filePath(QStringLiteral("fort_faible.wav"));
    ASSERT_TRUE(player_test::makeMedia(
        son, QStringLiteral("aevalsrc=exprs='(0.15+0.75*lt(t,4))*sin(2*PI*220*t)':s=44100:d=8"),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !w->TimerReload->isActive();
    };

    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(
        attendre([&] { return c->SoundDuration() > 0 && auRepos() && w->TimerHighRes->isActive(); }, 20000));
    const int32_t duree = c->SoundDuration();
    EXPECT_NEAR(duree, 8000, 2);
    // From here on, the edits must report no failure.
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    if (FrmSetup::Charge())
        FrmSetup::instance()->ListeLog.Clear();
    pomper(300);
    QWidget* vue = c->WaveformAnalyzer.view();
    ASSERT_NE(vue, nullptr);
    const QImage dureeAvant = w->LabelDuration->grab().toImage();
    const double fortAvant = finPartieForte(vue);
    EXPECT_NEAR(fortAvant, 0.5, 0.03);

    // A drag on the waveform from 1 s to 3 s of the sound.
    int32_t affDebut = 0, affFin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetDisplayRange(affDebut, affFin), 0);
    auto xDe = [&](int32_t ms) { return pointDuTemps(vue, ms, affDebut, affFin); };
    const QPoint a = xDe(1000);
    const QPoint b = xDe(3000);
    glisser(a, b);
    int32_t existe = 0, debut = 0, fin = 0;
    ASSERT_EQ(c->WaveformAnalyzer.GetSelection(existe, debut, fin), 0);
    ASSERT_EQ(existe, 1);
    EXPECT_NEAR(debut, 1000, 250);
    EXPECT_NEAR(fin, 3000, 250);

    // Delete: the range goes, the duration drawn changes, the loud part now ends at a third.
    touche(QStringLiteral("Delete"));
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() < duree && auRepos(); }, 20000));
    pomper(300);
    EXPECT_NEAR(c->SoundDuration(), duree - (fin - debut), 2);
    EXPECT_NE(w->LabelDuration->grab().toImage(), dureeAvant);
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));
    const double loud = (4000.0 - (fin - debut)) / (duree - (fin - debut));
    EXPECT_NEAR(finPartieForte(vue), loud, 0.03);
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_detruit.png")));

    // Ctrl+Z: the sound, its duration text and its drawing come back.
    touche(QStringLiteral("ctrl+z"));
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() == duree && auRepos(); }, 20000));
    pomper(300);
    EXPECT_EQ(w->LabelDuration->grab().toImage(), dureeAvant);
    EXPECT_NEAR(finPartieForte(vue), fortAvant, 0.01);
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_annule.png")));

    // The quick "Fade Out" image, nothing selected: the whole sound fades, its end now drawn flat.
    const std::vector<int> avantFondu = hauteurs(vue);
    const size_t fin95 = avantFondu.size() * 95 / 100;
    const size_t debut5 = avantFondu.size() * 5 / 100;
    cliquer(centre(w->ImageOperation[1]));
    ASSERT_TRUE(attendre([&] { return hauteurs(vue)[fin95] * 3 < avantFondu[fin95] && auRepos(); }, 20000));
    EXPECT_EQ(c->SoundDuration(), duree);
    EXPECT_NEAR(hauteurs(vue)[debut5], avantFondu[debut5], avantFondu[debut5] / 10 + 1);
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    w->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("editeur_fondu.png")));

    EXPECT_TRUE(boites.requests().empty());
    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    EXPECT_TRUE(lignes.filter(QStringLiteral("Err: ")).isEmpty())
        << lignes.filter(QStringLiteral("Err: ")).join(u'\n').toStdString();

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
}
