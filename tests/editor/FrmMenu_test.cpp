// The cue-point buttons and their menu, through the mouse: "Marquer" takes the waveform's
// selection, "Supprimer" removes the kind's items, "Mémoriser" writes the record (the merge of
// start next and fade out under 128 ms, the play duration, the cart's Loop button and Hook box)
// and refuses a changed sound, a record that no longer holds the sound and a closed playlist.
// Also the players menu against the player windows' loaded flags.
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "EditeurFixture.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "editor/EtatEditeur.h"
#include "editor/FrmMenu.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/VbControls.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"

using editeur::pomper;

// Puts a sound in cart 2 and loads it into an editor driven by a fake sound component. The tests
// then set the selection or the cue-point globals, choose a menu item with the mouse, and look at
// the calls recorded, the cart record and the message boxes.
class CuePointsTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        preparer([](FakeSoundEditor& f) {
            for (const char* membre : {"SetLoadingMode", "LoadSound", "WaveformAnalyzer.GraphicItemRemove",
                                       "WaveformAnalyzer.ZoomToFullSound"})
                f.forceResult(QLatin1String(membre), 0);
            // Each item added gets the same id, 5. This is why the tests look for
            // GraphicItemRemove(5) whichever item is being removed.
            f.forceResult(QStringLiteral("WaveformAnalyzer.GraphicItemAdd"), 5);
        });
        ASSERT_TRUE(dossier_.isValid());
        EtatEditeur::Prendre(QString(), 0, {}, {});
        // The carts are global and outlive a test, so they are all emptied before cart 2 is
        // filled.
        for (auto& c : Cartouches)
            c = TypeCartouche();
        son_ = dossier_.filePath(QStringLiteral("son.wav"));
        QFile fichier(son_);
        fichier.open(QIODevice::WriteOnly);
        fichier.write("RIFF....");
        fichier.close();
        TypeCartouche& c = Cartouches[2];
        c.File.Sound = son_;
        c.SongId = QStringLiteral("AB123456");
        // Start next falls back to this value when it is deleted.
        c.SoundDuration = 60000;
        c.FadeInPosition = 0;
        c.FadeInDuration = 0;
        Frm_Main::instance()->Btn_No_Cart_Load_Editor(2);
        pomper();
        ASSERT_EQ(PbINoCartEditeur, 2);
        // Loading the sound makes calls of its own; they are dropped so that a test sees only what
        // it causes.
        f().clearCalls();
    }

    // A click on cue-point button b, then on item i of the menu it pops.
    void choisir(int b, int i)
    {
        // b picks the kind: 0 start next, 1 fade out, 2 loop, 3 hook. i picks the action: 0
        // "Marquer", 1 "Supprimer", 2 "Mémoriser". The four buttons share one menu, so the button
        // pressed decides which points the action applies to.
        QToolButton* bouton = e()->PushButtonMenu[static_cast<size_t>(b)];
        QTest::mouseClick(bouton, Qt::LeftButton);
        pomper();
        QMenu* m = FrmMenu::instance()->MnuEditeurPtxMain;
        // A fatal check inside a helper leaves only the helper; the calling test goes on. The menu
        // has to open without blocking, since the clicks below are sent while it is on screen.
        ASSERT_TRUE(attendre([&] { return m->isVisible(); }));
        EXPECT_EQ(m->activeAction(), nullptr);
        // The menu opens with its corner at the bottom left of the button.
        EXPECT_EQ(m->pos(), bouton->mapToGlobal(QPoint(0, bouton->height())));
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(m->actions()[i]).center());
        pomper();
        EXPECT_FALSE(m->isVisible());
    }

    QTemporaryDir dossier_;
    QString son_;
};

TEST_F(CuePointsTest, MarquerTakesTheSelectionAndDrawsEachKind)
{
    EXPECT_EQ(FrmMenu::instance()->MnuEditeurPtxMain->actions()[2]->text(), QStringLiteral("Mémoriser"));
    // A range made from right to left: the smaller position starts the fade.
    f().forceSelection(1, 9000, 4000);
    choisir(1, 0);
    EXPECT_EQ(PbLFadeOutPosition, 4000);
    EXPECT_EQ(PbLFadeOutFin, 9000);
    EXPECT_TRUE(f().called(
        QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out Start,Fade Out Start,4000,255)")));
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out End,Fade Out End,9000,255)")));
    // Marked again: each item is replaced, never doubled.
    f().clearCalls();
    choisir(1, 0);
    // Two removals, one for the start and one for the end; both carry the id 5 that the fake gave
    // them.
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.GraphicItemRemove(5)")), 2);

    // Start next takes the selection's begin, even with no range.
    f().forceSelection(0, 1500, 1500);
    choisir(0, 0);
    EXPECT_EQ(PbLStartNextPosition, 1500);
    // arg writes the colour in decimal, which is the form it has in the recorded call.
    EXPECT_TRUE(f().called(
        QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Start Next,Start Next,1500,%1)").arg(0xFF80FF)));

    // An empty range is refused for a loop: the former positions are drawn again.
    f().clearCalls();
    // The selection is still the empty one at 1500. It was good enough for start next, which needs
    // a single point, but a loop needs two different ones.
    choisir(2, 0);
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(
        boites_.requests()[0].prompt,
        QStringLiteral(
            "La position de départ est identique à la position finale. Impossible de positionner le Loop."));
    EXPECT_EQ(boites_.requests()[0].title, Frm_Main::instance()->windowTitle());
    EXPECT_TRUE(f().called(
        QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Loop Start,Loop Start,0,%1)").arg(0xFFFF00)));
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Loop End,Loop End,0,%1)").arg(0xFFFF00)));
    f().forceSelection(1, 2000, 3000);
    choisir(3, 0);
    EXPECT_EQ(PbLHookStartPosition, 2000);
    EXPECT_EQ(PbLHookEndPosition, 3000);

    // Supprimer: start next goes to the end of the record's sound.
    f().clearCalls();
    choisir(0, 1);
    EXPECT_EQ(PbLStartNextPosition, 60000);
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.GraphicItemRemove(5)")));
    // An id of 0 means that no item is drawn for start next any more.
    EXPECT_EQ(PbIidItemStartNext, 0);
}

// Both buttons store both points, since the merge compares them. With start next at 40127 and the
// fade at 40000 the gap is 127, so one point is stored and the two separate fields go to 0. At
// 40128 the gap is 128 and each keeps its own field. The play duration equals the merged point, or
// start next when they stay apart.
TEST_F(CuePointsTest, MemoriserStoresStartNextAndFadeOutMergedUnder128Ms)
{
    struct Cas {
        int bouton;
        int32_t startNext, fadeDebut, fadeFin;
        int32_t fusion, fadeOut, startNextStocke, duree;
    };
    const Cas cas[] = {
        // 127 ms apart: one point, the pressed button's own.
        {0, 40127, 40000, 43000, 40127, 0, 0, 40127},
        {1, 40127, 40000, 43000, 40000, 0, 0, 40000},
        // 128 ms apart: held apart, the fade length kept.
        {0, 40128, 40000, 43000, 0, 40000, 40128, 40128},
        {1, 40000, 30000, 31500, 0, 30000, 40000, 40000},
    };
    for (const Cas& c : cas) {
        // The globals are set directly, without a selection, so that the exact gaps can be tried.
        PbLStartNextPosition = c.startNext;
        PbLFadeOutPosition = c.fadeDebut;
        PbLFadeOutFin = c.fadeFin;
        choisir(c.bouton, 2);
        const TypeCartouche& r = Cartouches[2];
        EXPECT_EQ(r.FadeOutAndStartNextPosition, c.fusion) << c.startNext << " " << c.bouton;
        EXPECT_EQ(r.FadeOutPosition, c.fadeOut) << c.startNext;
        EXPECT_EQ(r.StartNextPosition, c.startNextStocke) << c.startNext;
        // The fade the operator marked is kept, merged or not.
        EXPECT_EQ(r.FadeOutDuration, c.fadeFin - c.fadeDebut) << c.startNext;
        EXPECT_EQ(r.PlayDuration, c.duree) << c.startNext;
    }
    EXPECT_TRUE(boites_.requests().empty());
}

TEST_F(CuePointsTest, MemoriserSetsTheCartsLoopButtonAndHookBox)
{
    Frm_Main* m = Frm_Main::instance();
    QToolButton* loop = m->SftButtonLoop[2];
    // Enabled and checked first, so that both changes made by the empty loop can be seen.
    loop->setEnabled(true);
    loop->setChecked(true);
    PbLLoopStartPosition = 0;
    PbLLoopEndPosition = 0;
    choisir(2, 2);
    EXPECT_FALSE(loop->isChecked());
    EXPECT_FALSE(loop->isEnabled());
    PbLLoopStartPosition = 1000;
    PbLLoopEndPosition = 5000;
    choisir(2, 2);
    EXPECT_TRUE(loop->isEnabled());
    EXPECT_EQ(Cartouches[2].LoopEndPosition, 5000);

    // The hook box is ticked, then given an empty range. 7000 to 7000 counts as no hook although
    // the positions are not 0: what matters is that they are equal.
    m->CheckHook[2]->setValue(1);
    PbLHookStartPosition = 7000;
    PbLHookEndPosition = 7000;
    choisir(3, 2);
    // isHidden tells what was asked of the widget itself, whereas isVisible would also depend on
    // its parent windows being shown.
    EXPECT_TRUE(m->LabelCartoucheHook[2]->isHidden());
    EXPECT_TRUE(m->CheckHook[2]->isHidden());
    EXPECT_EQ(m->CheckHook[2]->Value(), 0);
    PbLHookEndPosition = 9000;
    choisir(3, 2);
    EXPECT_FALSE(m->LabelCartoucheHook[2]->isHidden());
    EXPECT_FALSE(m->CheckHook[2]->isHidden());
    // The box comes back unticked; the earlier tick is not restored with the new range.
    EXPECT_EQ(m->CheckHook[2]->Value(), 0);
    EXPECT_EQ(Cartouches[2].HookEndPosition, 9000);
}

TEST_F(CuePointsTest, MemoriserRefusesAChangedSoundOrARecordThatNoLongerHoldsIt)
{
    PbLFadeOutPosition = 30000;
    PbLFadeOutFin = 32000;
    PbLStartNextPosition = 35000;
    // A copy, not a reference, so that it keeps the record as it was before the attempts.
    const TypeCartouche avant = Cartouches[2];
    struct Cas {
        const char* quoi;
        std::function<void()> changer;
        std::function<void()> retablir;
        const char* message;
        bool titreEditeur;
    };
    const int16_t banque = NoBanqueCourante;
    // The cart has to match on the sound file, the SongId and the current bank; a change in one of
    // them is enough for a refusal. An edited sound is a separate case, known by the "*" in panel
    // 5 of the editor.
    const Cas cas[] = {
        {"edited", [&] { e()->SetPanel(5, QStringLiteral("*")); }, [&] { e()->SetPanel(5, QString()); },
         "Le son a été modifié dans l'éditeur : ses points ne correspondent plus au fichier. Mémorisation "
         "impossible.",
         true},
        {"ejected", [&] { Cartouches[2].File.Sound.clear(); }, [&] { Cartouches[2].File.Sound = son_; },
         "La cartouche ne contient plus ce son. Mémorisation impossible.", false},
        {"new title", [&] { Cartouches[2].SongId = QStringLiteral("ZZ999999"); },
         [&] { Cartouches[2].SongId = QStringLiteral("AB123456"); },
         "La cartouche ne contient plus ce son. Mémorisation impossible.", false},
        {"other bank", [&] { NoBanqueCourante = static_cast<int16_t>(banque + 1); },
         [&] { NoBanqueCourante = banque; }, "La cartouche ne contient plus ce son. Mémorisation impossible.",
         false},
    };
    for (const Cas& c : cas) {
        boites_.clear();
        c.changer();
        for (int bouton : {1, 3}) {
            choisir(bouton, 2);
            EXPECT_EQ(Cartouches[2].FadeOutPosition, avant.FadeOutPosition) << c.quoi;
            EXPECT_EQ(Cartouches[2].HookEndPosition, avant.HookEndPosition) << c.quoi;
        }
        // The change is undone before the fatal check below, which could otherwise leave the test
        // with the current bank or the cart still altered.
        c.retablir();
        ASSERT_EQ(boites_.requests().size(), 2u) << c.quoi;
        EXPECT_EQ(boites_.requests()[0].prompt, QString::fromUtf8(c.message)) << c.quoi;
        // The edited case is reported under the editor's caption, the others under the main
        // window's title.
        EXPECT_EQ(boites_.requests()[0].title,
                  c.titreEditeur ? e()->Caption() : Frm_Main::instance()->windowTitle())
            << c.quoi;
        EXPECT_EQ(boites_.requests()[0].style, Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
    }
    // Nothing changed: stored.
    choisir(1, 2);
    // The same choice as in the refused passes now goes through, so the refusals came from the
    // changes and not from the points.
    EXPECT_EQ(Cartouches[2].FadeOutPosition, 30000);
}

TEST_F(CuePointsTest, MemoriserForAPlaylistSlotNeedsThePlaylistWindow)
{
    CartouchesLD[5].File.Sound = son_;
    CartouchesLD[5].SoundDuration = 60000;
    Frm_Main_Editor::OuvrirEnregistrement(QStringLiteral("L"), 5,
                                          QStringLiteral("Liste de Diffusion A6 : a - b"));
    pomper();
    ASSERT_EQ(PbTOrigineCartoucheEditeur, QStringLiteral("L"));
    // The test means nothing if the playlist window is open, so this condition is fatal.
    ASSERT_FALSE(PbBFrmListeDiffusionOuverte);
    PbLLoopStartPosition = 100;
    PbLLoopEndPosition = 900;
    for (int bouton : {0, 1, 2, 3})
        choisir(bouton, 2);
    // The 900 set above is not stored, and each of the four buttons gives its own message.
    EXPECT_EQ(CartouchesLD[5].LoopEndPosition, 0);
    ASSERT_EQ(boites_.requests().size(), 4u);
    for (const auto& r : boites_.requests())
        EXPECT_EQ(r.prompt, QStringLiteral("La liste de diffusion est fermée. Mémorisation impossible."));
}

TEST_F(CuePointsTest, CuePointsFromElsewhereAreDrawnWithinTheSound)
{
    // Both values lie outside the sound. -500 is drawn at 0 and the other at 65250, a limit that
    // is not the record's SoundDuration of 60000. 2147483000 is 647 below the int32_t maximum, so
    // adding much to it before limiting it would overflow.
    FrmMenu::instance()->AfficherFadeOut(-500, 2147483000);
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out Start,Fade Out Start,0,255)")));
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.GraphicItemAdd(Fade Out End,Fade Out End,65250,255)")));
}

TEST(MenuPlayers, OpensEachPlayerWindowByItsLoadedFlag)
{
    QStringList appels;
    // The callbacks record their names instead of opening windows, so the list shows which ones
    // ran and in what order.
    FrmMenu::SetFenetresPlayers({[&] { appels << "ChargerVideo"; }, [&] { appels << "MontrerVideo"; },
                                 [&] { appels << "MontrerVideoMixer"; },
                                 [&] {
                                     appels << "ChargerWebRadios";
                                     // Sets the flag as a real load would, so the second trigger
                                     // finds the window loaded. The video callback does not, so
                                     // the test sets that flag by hand between its two triggers.
                                     PbBFrmWebRadiosOuverte = true;
                                 },
                                 [&] { appels << "MontrerWebRadios"; }});
    FrmMenu* m = FrmMenu::instance();
    EXPECT_EQ(m->MnuPlayer[0]->text(), QStringLiteral("Player Vidéo"));
    EXPECT_EQ(m->MnuPlayer[1]->text(), QStringLiteral("Player Web Radios"));
    PbBFrmMainVideoOuverte = false;
    m->MnuPlayer[0]->trigger();
    EXPECT_EQ(appels, QStringList({"ChargerVideo", "MontrerVideo"}));
    appels.clear();
    PbBFrmMainVideoOuverte = true;
    m->MnuPlayer[0]->trigger();
    // Once the video window is loaded, the mixer is shown as well; the first opening does not call
    // it.
    EXPECT_EQ(appels, QStringList({"MontrerVideo", "MontrerVideoMixer"}));
    appels.clear();
    PbBFrmWebRadiosOuverte = false;
    m->MnuPlayer[1]->trigger();
    m->MnuPlayer[1]->trigger();
    EXPECT_EQ(appels, QStringList({"ChargerWebRadios", "MontrerWebRadios", "MontrerWebRadios"}));
    PbBFrmMainVideoOuverte = false;
    PbBFrmWebRadiosOuverte = false;
    // The callbacks hold a reference to appels, which ends with this test, so they are taken out
    // before it returns.
    FrmMenu::SetFenetresPlayers({});
}
