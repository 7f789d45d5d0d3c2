// The editor window's frame: its set-up on the layer, the edit lock, the progress bar, and what
// the events of the layer's long operations (load, append, conversion, joining, upload, edits) do
// to the flags, the lock, the bar, the state panel and the trace.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>

#include "EditeurFixture.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

namespace {

bool verrouille(Frm_Main_Editor* w)
{
    // LockEdition switches the menus and the tool images together, so the File menu's action alone
    // stands for the whole lock here. The marks kept on the images are checked separately, in the
    // lock test.
    return !w->mnuFile->menuAction()->isEnabled();
}

}  // namespace

// instance() tries to open the window and hands back a null pointer when the layer's InitEditor
// fails. The single report shows that the set-up ran once and that asking existe() afterwards did
// not start it again; the open flag must stay false too, since other code reads it without a
// window.
TEST_F(EditeurTest, FailingInitialisationIsReportedAndLeavesNoWindow)
{
    // The failure has to be in place before instance() is called, because InitEditor runs while
    // the window is being set up; forcing it afterwards would come too late.
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("InitEditor"), -100); });
    EXPECT_EQ(Frm_Main_Editor::instance(), nullptr);
    pomper();
    EXPECT_FALSE(Frm_Main_Editor::existe());
    EXPECT_FALSE(PbBFrmMainEditorOuverte);
    EXPECT_EQ(compterRapports(QStringLiteral("InitEditor")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main_Editor:Form_Load: End: Escape")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("WaveformAnalyzer.Create")), 0);
}

// The state a freshly opened window must have. The layer's view is expected at the very geometry
// of the picture that hosts it, read from the window rather than written as numbers, so a change
// of layout does not break the test.
TEST_F(EditeurTest, SetUpChoosesTheOutputDeviceAndResetsTheWindow)
{
    Frm_Main_Editor* w = ouvrir();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(PbBFrmMainEditorOuverte);
    const QRect r = w->PictureTravailSpectre->geometry();
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.Create(%1,%2,%3,%4)")
                               .arg(r.x())
                               .arg(r.y())
                               .arg(r.width())
                               .arg(r.height())));
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.EnableScrollbarsDuringPlayback(1)")));
    // The saved device is missing from the settings: the layer's current one (0) is chosen.
    EXPECT_EQ(FrmEditorSetup::instance()->ComboOutputDevices->count(), 2);
    EXPECT_TRUE(f().called(QStringLiteral("OutputDeviceSet(0)")));
    EXPECT_TRUE(f().called(QStringLiteral("EnableSoundPreloadForPlayback(1)")));
    EXPECT_EQ(w->ComboTrim->currentText(), QStringLiteral("Deux"));
    EXPECT_EQ(w->Slider1->value(), 450);
    EXPECT_EQ(w->PvIMarqueurSelectionne, -1);
    EXPECT_EQ(w->PvIidLigneMarqueur, -1);
    EXPECT_EQ(w->ImageMenu[11]->toolTip(), QStringLiteral("Exporter la sélection..."));
    EXPECT_EQ(w->ImageOperation[5]->toolTip(), QStringLiteral("Ajuster la durée"));
    EXPECT_EQ(w->ShapeProgression[1]->width(), 0);
    EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
}

// With a count of 0 the set-up must skip the device choice altogether: neither a call to the layer
// nor a trace line about it, as there is no index that could be passed.
TEST_F(EditeurTest, NoDeviceListedChoosesNoDevice)
{
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetOutputDevicesCount"), 0); });
    ouvrir();
    EXPECT_EQ(f().countCalls(QStringLiteral("OutputDeviceSet")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("OutputDeviceSet")), 0);
}

// The first lock marks in the Tag property the images it switches off, and the unlock switches on
// only the marked ones. An image that was already off has no mark and stays off; a second lock
// finds nothing on, so it must neither add marks nor lose those of the first.
TEST_F(EditeurTest, LockMarksGiveBackExactlyTheImagesItSwitchedOff)
{
    Frm_Main_Editor* w = ouvrir();
    w->ImageMenu[3]->setEnabled(false);  // off before the first lock
    // Unlock without a lock: the menus are on, no image changes.
    f().raiseSoundUploadDone();
    // The argument is the state to give the editing controls: true unlocks. With no marks set,
    // image 3 must not come back on.
    w->LockEdition(true);
    EXPECT_FALSE(w->ImageMenu[3]->isEnabled());

    // Lock (a load starts), lock again (an append starts), then one unlock (the load ends).
    f().raiseSoundLoadingStarted();
    pomper();
    EXPECT_TRUE(verrouille(w));
    EXPECT_FALSE(w->MnuMarqueurs->menuAction()->isEnabled());
    EXPECT_FALSE(w->ImageMenu[0]->isEnabled());
    EXPECT_FALSE(w->ImageOperation[5]->isEnabled());
    // Locks do not count: the append asks for a second one, yet the single end of the load below
    // frees everything.
    f().raiseAppendAutomationStarted();
    pomper();
    w->ImageOperation[2]->setEnabled(true);  // switched on by another routine during the lock
    w->ImageOperation[2]->setProperty("Tag", QString());
    // Already off through the lock, so this changes nothing and leaves the mark in place; the
    // unlock therefore switches the image on again.
    w->ImageOperation[4]->setEnabled(false);
    f().raiseSoundLoadingDone(1);
    pomper();
    EXPECT_FALSE(verrouille(w));
    // Of the twelve menu images only number 3, off before the lock, stays off.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(w->ImageMenu[static_cast<size_t>(i)]->isEnabled(), i != 3) << "image " << i;
    EXPECT_TRUE(w->ImageOperation[2]->isEnabled());
    EXPECT_TRUE(w->ImageOperation[4]->isEnabled());  // marked by the first lock
    // The unlock also wipes the marks. One left behind would switch on, at a later unlock, an
    // image that had been turned off for another reason.
    EXPECT_TRUE(w->ImageOperation[0]->property("Tag").toString().isEmpty());
    // The transport is never locked.
    EXPECT_TRUE(w->SftButtonMagneto[0]->isEnabled());
}

// The bar's width is the track's width times the percentage, rounded with halves to even: on a
// track of 250 pixels, 37 % is 92.5 and gives 92. Negative values are orders rather than
// percentages: -1 hides the bar and -2 shows it, both keeping its width.
TEST_F(EditeurTest, ProgressBarFollowsTheTrackWidth)
{
    Frm_Main_Editor* w = ouvrir();
    w->show();
    const int piste = w->ShapeProgression[0]->width();
    ASSERT_GT(piste, 100);
    QFrame* barre = w->ShapeProgression[1];
    f().raiseSoundLoadingStarted();
    pomper();
    EXPECT_TRUE(barre->isVisible());
    EXPECT_EQ(barre->width(), 0);
    EXPECT_EQ(barre->x(), w->ShapeProgression[0]->x());
    struct Cas {
        float valeur;
        bool visible;
        int largeur;
    };
    // The order matters, since -1 and -2 are expected to keep the width drawn by the 37 before
    // them. 150 is not clamped: the bar grows to one and a half times the track.
    const Cas cas[] = {{37.0f, true, static_cast<int>(std::nearbyint(piste * 37.0f / 100.0f))},
                       {-1.0f, false, static_cast<int>(std::nearbyint(piste * 37.0f / 100.0f))},
                       {-2.0f, true, static_cast<int>(std::nearbyint(piste * 37.0f / 100.0f))},
                       {150.0f, true, static_cast<int>(std::nearbyint(piste * 1.5f))},
                       {0.0f, true, 0}};
    for (const auto& c : cas) {
        w->GestionProgressBar(c.valeur);
        EXPECT_EQ(barre->isVisible(), c.visible) << c.valeur;
        EXPECT_EQ(barre->width(), c.largeur) << c.valeur;
    }
    w->GestionProgressBar(37.0f);
    w->GestionProgressBar(-1.0f);
    // Hiding the bar does not overwrite the remembered percentage, which is still the 37 drawn
    // last.
    EXPECT_EQ(w->PvSgPourcentageProgression, 37.0f);
}

// An event is dropped when its percentage equals the rounded value of the last one drawn, and then
// the state panel keeps its old text as well. That is why the panel's text is enough to tell a
// dropped event from a drawn one.
TEST_F(EditeurTest, ProgressEventsSkipTheWholePercentageAlreadyDrawn)
{
    Frm_Main_Editor* w = ouvrir();
    w->show();
    f().raiseSoundLoadingStarted();
    f().raiseSoundLoadingPerc(0);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Chargement... 0%"));
    f().raiseSoundLoadingPerc(36);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Chargement... 36%"));
    // 37.5 drawn by another operation: 38 is its whole percentage (halves to even), 37 is not.
    w->GestionProgressBar(37.5f);
    f().raiseSoundLoadingPerc(38);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Chargement... 36%"));
    f().raiseSoundLoadingPerc(37);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Chargement... 37%"));
    // The last percentage is shared by all the operations: the append's 37 is dropped because the
    // load has just drawn 37, so the panel still speaks of the load until 40 arrives.
    f().raiseAppendAutomationTotalPerc(37);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Chargement... 37%"));
    f().raiseAppendAutomationTotalPerc(40);
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("AppendAutomation... 40%"));
}

// The end of a load is judged on its result first, then on the layer's last error. Whatever the
// outcome, the markers, the playing flag, the loading flag and the lock are cleared; only the
// message, the report, the closing of the sound and the reload timer differ.
TEST_F(EditeurTest, LoadDoneClearsMarkersAndEndsAsItsResultSays)
{
    struct Cas {
        const char* nom;
        int32_t resultat;
        int32_t derniere;
        bool arret;
        int boites;
        int incidents;
        bool fermeture;
        bool rechargement;
    };
    // A result of 0 closes the sound: with -2 the user gets a box, with -6 the trace gets a
    // report, with 0 neither. A result of 1 keeps the sound and arms the reload, except while the
    // program is quitting.
    const Cas cas[] = {
        {"memory", 0, -2, false, 1, 0, true, false},
        {"no code", 0, 0, false, 0, 0, true, false},
        {"undecodable", 0, -6, false, 0, 1, true, false},
        {"loaded", 1, 0, false, 0, 0, false, true},
        {"loaded at shutdown", 1, 0, true, 0, 0, false, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Frm_Main_Editor* w = ouvrir();
        PbINbMarqueurs = 3;
        PbINumeroMarqueur = 2;
        w->ListeMarqueurs[0]->addItem(QStringLiteral("x"));
        w->ListeMarqueurs[1]->addItem(QStringLiteral("y"));
        f().forceResult(QStringLiteral("LastErrorCode"), c.derniere);
        f().forceResult(QStringLiteral("WaveformAnalyzer.VerticalLineRemove"), -113);
        f().clearCalls();
        boites_.clear();
        editeur::effacerTraces();
        f().raiseSoundLoadingStarted();
        pomper();
        // Set once the start has been handled, so that the end of the load is what has to clear
        // it. The shutdown flag below waits for the same reason: only the end event must see it.
        PbBEditeurLectureEnCours = true;
        PbBQuitterApplication = c.arret;
        f().raiseSoundLoadingDone(c.resultat);
        pomper();
        // A global, put back after the pumping, once the handler has seen it, and before the
        // window is closed and the next case opened.
        PbBQuitterApplication = false;
        // One removal for each of the 3 markers counted above, numbered from 1 and in rising
        // order.
        EXPECT_EQ(f().calls().filter(QStringLiteral("VerticalLineRemove")),
                  QStringList({QStringLiteral("WaveformAnalyzer.VerticalLineRemove(1)"),
                               QStringLiteral("WaveformAnalyzer.VerticalLineRemove(2)"),
                               QStringLiteral("WaveformAnalyzer.VerticalLineRemove(3)")}));
        EXPECT_EQ(compterTraces(QStringLiteral("VerticalLineRemove")), 0);  // -113: not a failure
        EXPECT_EQ(PbINbMarqueurs, 0);
        EXPECT_EQ(PbINumeroMarqueur, 0);
        EXPECT_EQ(w->ListeMarqueurs[0]->count() + w->ListeMarqueurs[1]->count(), 0);
        EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
        EXPECT_FALSE(PbBEditeurLectureEnCours);
        EXPECT_FALSE(PbBEditeurChargementEnCours);
        EXPECT_FALSE(verrouille(w));
        EXPECT_EQ(static_cast<int>(boites_.requests().size()), c.boites);
        if (c.boites == 1) {
            EXPECT_EQ(
                boites_.requests()[0].prompt,
                QStringLiteral("Mémoire insuffisante pour charger ce son\r\n\r\nVérifiez dans Options / "
                               "Général / Le mode de stockage du son (mémoire ou fichier)"));
            EXPECT_EQ(boites_.requests()[0].style, Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
            EXPECT_EQ(boites_.requests()[0].title, w->Caption());
        }
        EXPECT_EQ(compterRapports(QStringLiteral("SoundLoadingDone")), c.incidents);
        EXPECT_EQ(f().called(QStringLiteral("CloseSound")), c.fermeture);
        // Started: still waiting, or already run when the events above took longer than its
        // interval (a loaded machine).
        EXPECT_EQ(w->TimerReload->isActive() || compterTraces(QStringLiteral("Editor: TimerReload_Timer: Start")) > 0,
                  c.rechargement);
        // (the trace log is no longer written once the program is shutting down)
        if (!c.arret) {
            EXPECT_EQ(compterTraces(QStringLiteral("Editor: TimerReloadEnabled = True: "
                                                   "Frm_Main_Editor:ActiveSoundEditor1_SoundLoadingDone")),
                      c.resultat == 1 ? 1 : 0);
        }
        // The storage mode ticked in the options is applied again after every load.
        EXPECT_TRUE(f().called(QStringLiteral("SetStoreMode(0)")));
        // Each case opens its own window, so no timer, list or lock passes from one to the next.
        fermer();
    }
}

// These operations only trace and keep a flag: they never take the edit lock nor touch the state
// panel, unlike a load, an append or an edit.
TEST_F(EditeurTest, ConversionJoinAndUploadEventsTraceAndKeepTheirFlags)
{
    Frm_Main_Editor* w = ouvrir();
    struct Cas {
        std::function<void()> evenement;
        const char* trace;
        bool* drapeau;
        bool valeur;
    };
    // The order matters: each end clears the flag its start has just set. The trace is not emptied
    // in between, so a count of 1 also shows that no later event wrote the same line again.
    const Cas cas[] = {
        {[] { f().raiseConvertSoundFileStarted(); }, "Editor: ConvertSoundFileStarted",
         &PbBEditeurConversionEnCours, true},
        {[] { f().raiseConvertSoundFileDone(); }, "Editor: ConvertSoundFileDone",
         &PbBEditeurConversionEnCours, false},
        {[] { f().raiseSoundsJoinStarted(); }, "Editor: SoundJoinStarted", &PbBEditeurJonctionEnCours, true},
        {[] { f().raiseSoundsJoinDone(); }, "Editor: SoundJoinDone", &PbBEditeurJonctionEnCours, false},
        {[] { f().raiseSoundUploadStarted(); }, "Editor: SoundUploadStarted", &PbBEditeurUploadEnCours, true},
        {[] { f().raiseSoundUploadDone(); }, "Editor: SoundUploadDone", &PbBEditeurUploadEnCours, false},
    };
    for (const auto& c : cas) {
        c.evenement();
        pomper();
        EXPECT_EQ(compterTraces(QLatin1String(c.trace)), 1) << c.trace;
        EXPECT_EQ(*c.drapeau, c.valeur) << c.trace;
        EXPECT_FALSE(verrouille(w)) << c.trace;
        EXPECT_EQ(w->Panel(4), QStringLiteral("Repos")) << c.trace;
    }
}

// An append ends in two steps. Its own end event restores the panel, the bar and the transport,
// but the lock and the analysis flag, raised when it started, last until the wave analysis is
// done.
TEST_F(EditeurTest, AppendAutomationLeavesTheLockToTheNextAnalysis)
{
    Frm_Main_Editor* w = ouvrir();
    // Switched off by hand, as the lock never touches the transport: this makes visible that the
    // end of the append switches the buttons on.
    for (auto* b : w->SftButtonMagneto)
        b->setEnabled(false);
    f().raiseAppendAutomationStarted();
    pomper();
    EXPECT_EQ(w->Panel(4), QStringLiteral("Ajoût..."));
    EXPECT_TRUE(PbBEditeurAnalyseEnCours);
    f().raiseAppendAutomationDone();
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetDisplayRange(0,-1)")));
    EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
    EXPECT_FALSE(w->ShapeProgression[1]->isVisibleTo(w));
    EXPECT_TRUE(w->TimerHighRes->isActive());
    for (auto* b : w->SftButtonMagneto)
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(verrouille(w));
    EXPECT_TRUE(PbBEditeurAnalyseEnCours);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: AppendAutomationDone: End")), 1);
    f().raiseWaveAnalysisDone();
    pomper();
    EXPECT_FALSE(verrouille(w));
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
}

// Commands 0 to 21 have names; a number on either side, 22 or -1, must give a text holding that
// number rather than read outside the names. The event with such a number is still traced and
// still counts as an edit under way.
TEST_F(EditeurTest, EditCommandLabels)
{
    struct Cas {
        int32_t n;
        const char* libelle;
    };
    const Cas cas[] = {{0, "ReduceToRange"},          {1, "DeleteRange"},
                       {8, "Effects.CustomDspApply"}, {21, "Effects.VocalRemovalApply"},
                       {22, "Unknow command: 22"},    {-1, "Unknow command: -1"}};
    for (const auto& c : cas)
        EXPECT_EQ(LibellesCommandesEdition(c.n), QLatin1String(c.libelle));
    ouvrir();
    f().raiseSoundEditStarted(22);
    pomper();
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: SoundEdit: Started: Unknow command: 22")), 1);
    EXPECT_TRUE(PbBEditeurEditionEnCours);
}

// The start of an edit locks the window and saves the selection and the displayed range; its end
// unlocks. Only a result of 1 counts as success: 0 and 2 alike are reported, arm no reload and
// leave the sound unmarked.
TEST_F(EditeurTest, EditEventsLockShowProgressAndEndAsTheResultSays)
{
    struct Cas {
        const char* nom;
        int32_t resultat;
        bool arret;
        int rapports;
        bool rechargement;
        bool modifie;
    };
    const Cas cas[] = {{"failed", 0, false, 1, false, false},
                       {"done", 1, false, 0, true, true},
                       {"done at shutdown", 1, true, 0, false, true},
                       {"other result", 2, false, 1, false, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Frm_Main_Editor* w = ouvrir();
        w->show();
        // Only the reload's arming is looked at: its tick has its own tests, and on a loaded
        // machine the pumping below can outlast its interval.
        w->TimerReload->setInterval(std::chrono::hours(1));
        editeur::effacerTraces();
        f().forceResult(QStringLiteral("LastErrorCode"), -100);
        // Begin and end are equal, so nothing is really selected: the start is kept as 1000 and
        // the end saved as -1, not as 1000.
        f().forceSelection(1, 1000, 1000);
        f().forceDisplayRange(500, 9000);
        f().raiseSoundEditStarted(1);
        pomper();
        EXPECT_TRUE(PbBEditeurEditionEnCours);
        EXPECT_TRUE(verrouille(w));
        EXPECT_EQ(w->Panel(4), QStringLiteral("Edition... 0%"));
        EXPECT_EQ(w->PvLSelectionEditionDebut, 1000);
        EXPECT_EQ(w->PvLSelectionEditionFin, -1);
        EXPECT_EQ(w->PvLAffichageDebut, 500);
        EXPECT_EQ(w->PvLAffichageFin, 9000);
        f().raiseSoundEditPerc(1, 36);
        f().raiseSoundEditPerc(1, 37);
        f().raiseSoundEditPerc(1, 37);
        pomper();
        EXPECT_EQ(w->Panel(4), QStringLiteral("Edition... 37%"));
        // Raised after the start, so that what becomes of them is the work of the end event alone.
        PbBEditeurCoupeEnCours = true;
        PbBEditeurUndoEnCours = true;
        PbBEditeurPause = true;
        PbBQuitterApplication = c.arret;
        f().raiseSoundEditDone(1, c.resultat);
        pomper();
        PbBQuitterApplication = false;
        EXPECT_FALSE(PbBEditeurEditionEnCours);
        EXPECT_FALSE(PbBEditeurPause);
        EXPECT_FALSE(verrouille(w));
        EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
        EXPECT_FALSE(w->ShapeProgression[1]->isVisible());
        EXPECT_EQ(compterRapports(QStringLiteral("SoundEditDone")), c.rapports);
        EXPECT_EQ(w->TimerReload->isActive(), c.rechargement);
        // The cut and undo waits end at once when no reload follows the edit.
        EXPECT_EQ(PbBEditeurCoupeEnCours, c.resultat == 1);
        // Both waits follow the result and not the timer: in the shutdown case the result is 1, no
        // reload is armed, and the two flags are still set.
        EXPECT_EQ(PbBEditeurUndoEnCours, c.resultat == 1);
        EXPECT_EQ(w->Panel(5), c.modifie ? QStringLiteral("*") : QString());
        // Globals that a result of 1 leaves set; cleared by hand so that they do not reach the
        // closing of the window or the next case.
        PbBEditeurCoupeEnCours = false;
        PbBEditeurUndoEnCours = false;
        fermer();
    }
}

// With a duration of 0 the start of an edit is ignored, so no flag or lock is taken that would
// then need an end event to release it, and the progress event leaves the panel alone.
TEST_F(EditeurTest, EditEventsWithoutASoundChangeNothing)
{
    Frm_Main_Editor* w = ouvrir();
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    f().raiseSoundEditStarted(1);
    f().raiseSoundEditPerc(1, 50);
    pomper();
    EXPECT_FALSE(PbBEditeurEditionEnCours);
    EXPECT_FALSE(verrouille(w));
    EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
}

// The sound is there when the edit starts and gone when it ends. The end event must not be ignored
// for lack of a sound as a start would be, or the window would stay locked.
TEST_F(EditeurTest, EditThatEmptiesTheSoundStillUnlocksAndEndsTheWaits)
{
    Frm_Main_Editor* w = ouvrir();
    f().raiseSoundEditStarted(1);
    pomper();
    ASSERT_TRUE(PbBEditeurEditionEnCours);
    PbBEditeurCoupeEnCours = true;
    PbBEditeurUndoEnCours = true;
    // The edit took the whole sound away.
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    f().raiseSoundEditDone(1, 1);
    pomper();
    EXPECT_FALSE(PbBEditeurEditionEnCours);
    // Unlike a successful edit that leaves some sound, where both waits outlast this event, none
    // is left to reload here, so they have to end at once although the result is 1.
    EXPECT_FALSE(PbBEditeurCoupeEnCours);
    EXPECT_FALSE(PbBEditeurUndoEnCours);
    EXPECT_FALSE(verrouille(w));
    EXPECT_FALSE(w->ShapeProgression[1]->isVisible());
    EXPECT_FALSE(w->TimerReload->isActive());
    EXPECT_EQ(w->Panel(4), QStringLiteral("Repos"));
    // An emptied sound still counts as changed.
    EXPECT_EQ(w->Panel(5), QStringLiteral("*"));
}
