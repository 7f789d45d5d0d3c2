// The editor's commands around the sound: the cue-point buttons, the key preview with its key
// table and key guard, the playback events and the position display, the zoom and selection
// commands, the vertical zoom, the scrolling strip's seek and scrub, and the menu states.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "carts/MurCartouches.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VirtualKey.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorSetup.h"
#include "editor/FrmMenu.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

// Builds the context string handed to GestionErreur and Signaler: Tag("Form_KeyDown") gives
// "Frm_Main_Editor:Form_KeyDown". The name is read as Latin-1, so keep accents out of it.
QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

// Form_KeyDown compares with a strict "greater than", so a key arriving exactly 250 ms after the
// last accepted one is still refused.
constexpr int64_t kGardeToucheMs = 250;

// Rounds to the nearest integer; in the default rounding mode a half goes to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4. The cast checks nothing, so the value must fit in 32 bits.
int32_t Proche(double valeur)
{
    return static_cast<int32_t>(std::nearbyint(valeur));
}

QString TextePosition(int32_t ms)
{
    return Lib_Public::Tps2MinSecCen(ms, 3, QString());
}

// Tells the key preview which widgets keep their typing. QLineEdit and its subclasses qualify,
// including the inner edit of an editable combo box; a null object gives false.
bool estZoneDeTexte(const QObject* objet)
{
    return qobject_cast<const QLineEdit*>(objet) != nullptr;
}

// The mouse buttons held, as the original's MouseMove numbers them (1 left, 2 right, 4 middle).
int16_t boutonsTenus(Qt::MouseButtons boutons)
{
    // The values are bits that add up: left and middle together give 5. The strip's MouseMove
    // compares with exactly 1, so a drag stops acting while a second button is down.
    int16_t b = 0;
    if (boutons & Qt::LeftButton)
        b |= 1;
    if (boutons & Qt::RightButton)
        b |= 2;
    if (boutons & Qt::MiddleButton)
        b |= 4;
    return b;
}

}  // namespace

// The buttons, actions and timers must exist before this runs, since they are dereferenced at
// once. It has to run a single time: a second call would double the connections, and one click
// would then run its command twice.
void Frm_Main_Editor::ConstruireCommandes()
{
    for (int16_t i = 0; i < 4; ++i) {
        QToolButton* b = PushButtonMenu[static_cast<size_t>(i)];
        // The click and the drop-down do the same: the button has no separate arrow part.
        b->setPopupMode(QToolButton::InstantPopup);
        b->setToolTip(QStringLiteral("Liste de diffusion..."));
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(b, &QToolButton::clicked, this, [this, i] { PushButtonMenu_Click(i); });
    }
    for (int16_t i = 0; i < 3; ++i)
        connect(MnuFileImport[static_cast<size_t>(i)], &QAction::triggered, this,
                [this, i] { MnuFileImport_Click(i); });
    connect(ActiveSoundEditor1, &ActiveSoundEditor::WaveAnalysisPerc, this,
            &Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisPerc);
    connect(mnuZoomIn, &QAction::triggered, this, &Frm_Main_Editor::mnuZoomIn_Click);
    connect(mnuZoomOut, &QAction::triggered, this, &Frm_Main_Editor::mnuZoomOut_Click);
    connect(mnuZoomToFullWaveform, &QAction::triggered, this, &Frm_Main_Editor::mnuZoomToFullWaveform_Click);
    connect(mnuZoomToSelection, &QAction::triggered, this, &Frm_Main_Editor::mnuZoomToSelection_Click);
    connect(mnuEditSelectAll, &QAction::triggered, this, &Frm_Main_Editor::mnuEditSelectAll_Click);
    connect(mnuEditRemoveSel, &QAction::triggered, this, &Frm_Main_Editor::mnuEditRemoveSel_Click);
    connect(mnuZodidWaveformOptions, &QAction::triggered, this,
            &Frm_Main_Editor::mnuZodidWaveformOptions_Click);
    // valueChanged fires for a setValue made in code as well as for a drag, so the zoom follows
    // both. The new value is dropped here because Slider1_Scroll reads the slider itself.
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Scroll(); });
    connect(TimerMenuEnabler, &QTimer::timeout, this, &Frm_Main_Editor::TimerMenuEnabler_Timer);
    // The tick is delivered through the event loop, and by then the edit actions it enables and
    // disables must have been built.
    TimerMenuEnabler->start();
    ConstruirePressePapiers();
    ConstruireInsertion();
    ConstruireEdition();
    ConstruireEffets();
    ConstruireExport();
    ConstruireEffetsPlugIns();
    // Key preview: every key of the window and its controls reaches Form_KeyDown first.
    qApp->installEventFilter(this);
}

// Fills the effects menu around two submenus that already exist: the first items are inserted
// before them, the later ones are appended. Within one anchor the order of the calls is the order
// on screen, so moving a call moves its item.
void Frm_Main_Editor::ConstruireEffets()
{
    struct Effet {
        const char* nom;
        const char* legende;
    };
    // A null "avant" makes insertAction append at the end. The menu is the action's parent and so
    // deletes it. Captions are decoded as UTF-8 because they carry accents.
    auto creer = [](QMenu* m, const Effet& e, QAction* avant) {
        auto* a = new QAction(QString::fromUtf8(e.legende), m);
        a->setObjectName(QLatin1String(e.nom));
        m->insertAction(avant, a);
        return a;
    };
    // An effect item and its command.
    auto effet = [this, &creer](QMenu* m, const Effet& e, QAction* avant,
                                void (Frm_Main_Editor::*commande)()) {
        QAction* a = creer(m, e, avant);
        // The action is connected to the member function directly; the caller keeps the returned
        // pointer so that the item can be reached later.
        connect(a, &QAction::triggered, this, commande);
        return a;
    };
    // addMenu appends, so a submenu lands at the end of the effects menu as it stands at the time
    // of the call.
    auto sousMenu = [this](const char* nom, const char* legende) {
        QMenu* m = mnuEffects->addMenu(QString::fromUtf8(legende));
        m->setObjectName(QLatin1String(nom));
        return m;
    };
    using F = Frm_Main_Editor;
    // A submenu is represented in its parent menu by its menuAction, which is what insertAction
    // and insertSeparator need as an anchor.
    QAction* dsps = mnuEffectsCustomDSPs->menuAction();
    QAction* vst = mnuEffectsVST->menuAction();
    mnuEffectsApplyFlatVolume = effet(mnuEffects, {"mnuEffectsApplyFlatVolume", "Amplifer..."}, dsps,
                                      &F::mnuEffectsApplyFlatVolume_Click);
    mnuEffectsApplySlidingVolume = effet(mnuEffects, {"mnuEffectsApplySlidingVolume", "Fade In/Out..."}, dsps,
                                         &F::mnuEffectsApplySlidingVolume_Click);
    mnuEffects->insertSeparator(dsps);
    mnuEffectsApplyWaveReverb = effet(mnuEffects, {"mnuEffectsApplyWaveReverb", "Réverb DirectX"}, dsps,
                                      &F::mnuEffectsApplyWaveReverb_Click);
    mnuEffects->insertSeparator(dsps);
    mnuEffectsApplyEqualizer = effet(mnuEffects, {"mnuEffectsApplyEqualizer", "Equaliseur..."}, dsps,
                                     &F::mnuEffectsApplyEqualizer_Click);
    // One separator goes before each submenu. The part ahead of the DSP submenu then reads:
    // volume, fade, separator, reverb, separator, equalizer, separator.
    mnuEffects->insertSeparator(dsps);
    mnuEffects->insertSeparator(vst);
    // These items go through creer alone, so this loop connects no command and keeps no pointer;
    // the object name is what identifies them afterwards.
    for (const Effet& e : {Effet{"mnuEffectsApplyReverbInternal", "Reverb DSP (interne)..."},
                           Effet{"mnuEffectsApplyReverbExternal", "Reverb DSP (externe)..."},
                           Effet{"mnuEffectsApplyBalanceInternal", "Balance DSP (interne)..."},
                           Effet{"mnuEffectsApplyBalanceExternal", "Balance DSP (externe)..."},
                           Effet{"mnuEffectsApplyBassBoostExternal", "Bass Boost DSP (externe)..."}})
        creer(mnuEffectsCustomDSPs, e, nullptr);
    for (const Effet& e : {Effet{"mnuEffectsApplyKarmaFxEq", "KarmaFx Equalizer..."},
                           Effet{"mnuEffectsApplyVstFromDisk", "Charger un PlugIn VST..."}})
        creer(mnuEffectsVST, e, nullptr);
    // From here on the anchor is null, so the items are added at the end of the menu in call
    // order.
    mnuEffects->addSeparator();
    mnuEffectsApplyTempoChange = effet(mnuEffects, {"mnuEffectsApplyTempoChange", "Changer le Tempo..."},
                                       nullptr, &F::mnuEffectsApplyTempoChange_Click);
    mnuEffectsApplyRateChange = effet(mnuEffects, {"mnuEffectsApplyRateChange", "Changer la Durée..."},
                                      nullptr, &F::mnuEffectsApplyRateChange_Click);
    mnuEffectsApplyPitchChange = effet(mnuEffects, {"mnuEffectsApplyPitchChange", "Changer le Pitch..."},
                                       nullptr, &F::mnuEffectsApplyPitchChange_Click);
    mnuEffects->addSeparator();
    mnuEffectsApplyReverse = effet(mnuEffects, {"mnuEffectsApplyReverse", "Inverser le son"}, nullptr,
                                   &F::mnuEffectsApplyReverse_Click);
    mnuEffects->addSeparator();
    QMenu* filtres = sousMenu("mnuEffectsApplyFilter", "Filtres");
    mnuEffectsApplyLowPass =
        effet(filtres, {"mnuEffectsApplyLowPass", "Low pass..."}, nullptr, &F::mnuEffectsApplyLowPass_Click);
    mnuEffectsApplyHighPass = effet(filtres, {"mnuEffectsApplyHighPass", "High pass..."}, nullptr,
                                    &F::mnuEffectsApplyHighPass_Click);
    mnuEffectsApplyBandPass = effet(filtres, {"mnuEffectsApplyBandPass", "Band pass..."}, nullptr,
                                    &F::mnuEffectsApplyBandPass_Click);
    mnuEffectsApplyStopBand = effet(filtres, {"mnuEffectsApplyStopBand", "Stop band..."}, nullptr,
                                    &F::mnuEffectsApplyStopBand_Click);
    mnuEffects->addSeparator();
    QMenu* normaliser = sousMenu("mnuEffectsApplyNormalization", "Normaliser");
    mnuEffectsApplyNormalizationToHighestPeak =
        effet(normaliser, {"mnuEffectsApplyNormalizationToHighestPeak", "Au pic le plus haut..."}, nullptr,
              &F::mnuEffectsApplyNormalizationToHighestPeak_Click);
    mnuEffectsApplyNormalizationToTargetLevel =
        effet(normaliser, {"mnuEffectsApplyNormalizationToTargetLevel", "A un niveau..."}, nullptr,
              &F::mnuEffectsApplyNormalizationToTargetLevel_Click);
    mnuEffectsApplyDCOffsetRemoval =
        effet(mnuEffects, {"mnuEffectsApplyDCOffsetRemoval", "Supprimer le DC Offset"}, nullptr,
              &F::mnuEffectsApplyDCOffsetRemoval_Click);
    mnuEffects->addSeparator();
    QMenu* retirer = sousMenu("mnuEffectsApplyNoiseRemoval", "Retirer");
    mnuEffectsApplyDeClick = effet(retirer, {"mnuEffectsApplyDeClick", "Retirer les pops et clicks..."},
                                   nullptr, &F::mnuEffectsApplyDeClick_Click);
    mnuEffectsApplyDelHiss = effet(retirer, {"mnuEffectsApplyDelHiss", "Retirer les ssss..."}, nullptr,
                                   &F::mnuEffectsApplyDelHiss_Click);
    retirer->addSeparator();
    mnuEffectsApplyVocalRemoval = effet(retirer, {"mnuEffectsApplyVocalRemoval", "Retirer la voix..."},
                                        nullptr, &F::mnuEffectsApplyVocalRemoval_Click);
}

// Being installed on the application, this sees the events of other windows and objects too, and
// must sort out its own. Returning true ends the delivery, returning false lets the event go on.
// The strip's mouse events are turned into handler calls first, then the window's keys go to
// Form_KeyDown and Form_KeyUp.
bool Frm_Main_Editor::eventFilter(QObject* objet, QEvent* event)
{
    if (objet == PictureWaveformScroll) {
        const QEvent::Type t = event->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            const auto shift = static_cast<int16_t>(VirtualKey::shiftMask(m->modifiers()));
            const float x = static_cast<float>(m->position().x());
            const float y = static_cast<float>(m->position().y());
            // Press and release pass the button that changed, because a released button is no
            // longer among those held. A move has no button of its own, so it passes the held
            // ones.
            if (t == QEvent::MouseButtonPress)
                PictureWaveformScroll_MouseDown(static_cast<int16_t>(VirtualKey::mouseButton(m->button())),
                                                shift, x, y);
            else if (t == QEvent::MouseMove)
                PictureWaveformScroll_MouseMove(boutonsTenus(m->buttons()), shift, x, y);
            else
                PictureWaveformScroll_MouseUp(static_cast<int16_t>(VirtualKey::mouseButton(m->button())),
                                              shift, x, y);
            return true;
        }
        // What is not a press, move or release, such as painting or resizing, goes on to the strip
        // untouched.
        return false;
    }
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
        return false;
    // Qt gives a key to the native window object before the focused widget. That object is not a
    // QWidget, so it is passed over here and the key is not handled twice. Keys of dialogs and
    // other top-level windows fail the window() test and stay theirs.
    auto* w = qobject_cast<QWidget*>(objet);
    if (w == nullptr || w->window() != this)
        return false;
    if (t == QEvent::ShortcutOverride) {
        // F4, F5 and F11 go to the key table, which chooses by the playback state, rather than
        // to their menu items.
        auto* k = static_cast<QKeyEvent*>(event);
        const int code = VirtualKey::fromEvent(*k).KeyCode;
        // Accepting a ShortcutOverride makes Qt send the key as an ordinary KeyPress instead of
        // firing a shortcut, and that press then reaches Form_KeyDown. The codes are F4, F5, F11
        // and Space; in a text box they are left alone.
        if ((code == 115 || code == 116 || code == 122 || code == 32) && !estZoneDeTexte(objet)) {
            event->accept();
            return true;
        }
        return false;
    }
    // A key a text box ignores travels on to its parents: it has been seen already.
    if (event == PvToucheVue && t == PvTypeToucheVue)
        return true;
    const VirtualKey::Key touche = VirtualKey::fromEvent(*static_cast<QKeyEvent*>(event));
    if (estZoneDeTexte(objet)) {
        // Qt offers an ignored key to the parent widget with the same event object, so address and
        // type are enough to recognise it. Only text boxes need this, since for other widgets the
        // filter returns true and the key travels no further.
        PvToucheVue = event;
        PvTypeToucheVue = t;
        // The address means nothing once the delivery is over, and a later event could be built at
        // the same place. It is therefore forgotten at the next turn of the event loop.
        QTimer::singleShot(0, this, [this] { PvToucheVue = nullptr; });
    }
    // A key without a virtual code does not reach the handlers. It is swallowed, except in a text
    // box, which may still want the character.
    if (touche.KeyCode == 0)
        return !estZoneDeTexte(objet);
    // The handlers take their arguments by reference and Form_KeyDown sets the code to 0, so they
    // get local variables.
    auto code = static_cast<int16_t>(touche.KeyCode);
    auto shift = static_cast<int16_t>(touche.Shift);
    if (t == QEvent::KeyPress)
        Form_KeyDown(code, shift);
    else
        Form_KeyUp(code, shift);
    // Every key counts as handled (a focused button never also takes Space), but the text boxes
    // still take what is typed into them.
    return !estZoneDeTexte(objet);
}

// ---- Cue-point buttons ---------------------------------------------------------------------------

void Frm_Main_Editor::PushButtonMenu_Click(int16_t Index)
{
    // Both ways of opening the menu share one path, so a change to the drop-down also applies to
    // the click.
    PushButtonMenu_DropDown(Index);
}

void Frm_Main_Editor::PushButtonMenu_DropDown(int16_t Index)
{
    Lib_Public::GestionErreur err(Tag("PushButtonMenu_DropDown"));
    if (Index < 0 || Index > 3)
        return;
    err.Pas(10, [&] {
        // The button's index is stored before the menu opens, so that a command chosen there can
        // tell which of the four buttons it belongs to.
        PbINoBoutonPointeur = Index;
        QToolButton* b = PushButtonMenu[static_cast<size_t>(Index)];
        // The point (0, height) is the button's lower left corner, so the menu opens just beneath
        // it; Popup gets it in screen coordinates.
        FrmMenu::Popup(FrmMenu::instance()->MnuEditeurPtxMain, b->mapToGlobal(QPoint(0, b->height())));
    });
}

// ---- Keys ----------------------------------------------------------------------------------------

void Frm_Main_Editor::Form_KeyDown(int16_t& KeyCode, int16_t& Shift)
{
    // A key passes through three stages: the cartridge wall, the modifier state, then this
    // window's own key table behind the time guard. The first two run for a refused key as well,
    // so the guard holds back the table alone.
    const QString sTag = Tag("Form_KeyDown");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        // A copy is passed so that the wall cannot change the KeyCode that the table reads below.
        // The result in "utilisee" is not consulted: the table is tried either way.
        int16_t code = KeyCode;
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(code, Shift, utilisee, this, sTag, depuisReseau);
    });
    Lib_Systeme::TouchesEnfoncees(Shift);
    // The guard counts from the last key that passed it, whatever it was.
    if (std::llabs(Lib_Systeme::CompteurMilliSec() - TempsDerniereTouche) > kGardeToucheMs) {
        // setChecked does not emit clicked, so the button is toggled and its handler called by
        // hand, in that order, as a mouse click would do. The handler then finds the new state.
        auto presser = [this](int n) {
            QToolButton* b = SftButtonMagneto[static_cast<size_t>(n)];
            b->setChecked(!b->isChecked());
            SftButtonMagneto_Click(static_cast<int16_t>(n));
        };
        err.Pas(20, [&] {
            switch (KeyCode) {
                case 115:  // F4
                    presser(3);
                    break;
                case 32:   // Space
                case 116:  // F5
                    // Playing presses button 3 and paused presses button 0. At rest the selection
                    // decides: button 1 if there is one, button 0 otherwise.
                    if (PbBEditeurLectureEnCours || PbBEditeurPause) {
                        presser(PbBEditeurPause ? 0 : 3);
                    } else {
                        int32_t existe = 0, debut = 0, fin = 0;
                        ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
                        presser(existe == 1 ? 1 : 0);
                    }
                    break;
                case 122:  // F11
                    presser(2);
                    break;
                default:
                    break;
            }
        });
        // The time is taken after the command has run, so a slow command does not use up the
        // guard. Unlisted keys count too: after a letter at 1000 ms, F5 is refused at 1200 and
        // accepted at 1251. A refused key does not move the mark, so holding a key repeats its
        // command at a limited rate.
        TempsDerniereTouche = Lib_Systeme::CompteurMilliSec();
    }
    // A zero code tells the caller that the key has been consumed.
    KeyCode = 0;
}

void Frm_Main_Editor::Form_KeyUp(int16_t&, int16_t& Shift)
{
    // Form_KeyDown makes the same call, so the recorded modifiers are brought up to date on
    // release as well as on press.
    Lib_Systeme::TouchesEnfoncees(Shift);
}

// ---- Playback events and the position display ----------------------------------------------------

void Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackPlaying()
{
    Lib_Public::GestionErreur err(Tag("ActiveSoundEditor1_SoundPlaybackPlaying"));
    // The position is read before the label is written, otherwise the label would show the one
    // left by the previous playback until the first tick.
    err.Pas(10, [&] { PvLPositionLecture = ActiveSoundEditor1->PlaybackPosition(); });
    SetPanel(4, QStringLiteral("En cours de jeu"));
    LabelPosition->setText(TextePosition(PvLPositionLecture));
    PbBEditeurLectureEnCours = true;
    GestionProgressBar(0);
    GestionProgressBar(-2);
    PbBEditeurPause = false;
    // While the application is quitting the timer is stopped rather than started, so no tick is
    // set going against a window that is closing.
    if (PbBQuitterApplication)
        TimerPlaybackPos->stop();
    else
        TimerPlaybackPos->start();
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackPaused()
{
    SetPanel(4, QStringLiteral("Pause"));
    // PbBEditeurLectureEnCours is left as it is, so a paused sound still counts as under way. The
    // position timer is not stopped either: its ticks set PbBEditeurPause again from the state of
    // button 2.
    PbBEditeurPause = true;
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackStopped()
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundPlaybackStopped");
    Lib_Public::GestionErreur err(sTag);
    // The timer goes first because its tick sets PbBEditeurLectureEnCours to true, which would
    // undo the reset below.
    TimerPlaybackPos->stop();
    SetPanel(4, QStringLiteral("Repos"));
    GestionProgressBar(-1);
    PbBEditeurLectureEnCours = false;
    PbBEditeurPause = false;
    int32_t code = 0;
    // The play head goes back to the cursor, so the strip and the label must be refreshed after
    // this seek. If it fails, both are skipped, but the playback flags have already been reset.
    err.Pas(50, [&] { code = ActiveSoundEditor1->SeekSound(PvLPositionCurseur, 0); });
    if (code != 0) {
        Signaler(code, QStringLiteral("SeekSound"), sTag);
        return;
    }
    DrawScrollingWaveform();
    LabelPosition->setText(TextePosition(PvLPositionCurseur));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundPlaybackDone()
{
    Lib_Public::GestionErreur err(Tag("ActiveSoundEditor1_SoundPlaybackDone"));
    // A timer still running means that the end was not preceded by the stopped event, which stops
    // it. Stopping it before the Stop command is issued keeps this branch from running again if
    // that command raises further events.
    if (TimerPlaybackPos->isActive()) {
        TimerPlaybackPos->stop();
        // The Stop command runs once and brings the buttons up.
        SftButtonMagneto[3]->setChecked(true);
        err.Pas(10, [&] { BtnEcouteClickProgramme(3); });
    }
    SetPanel(4, QStringLiteral("Repos"));
    GestionProgressBar(-1);
    PbBEditeurLectureEnCours = false;
    PbBEditeurPause = false;
    // Unlike the stopped event, which seeks back to the cursor, the natural end puts the recorded
    // play position at 0.
    PvLPositionLecture = 0;
    DrawScrollingWaveform();
}

void Frm_Main_Editor::TimerPlaybackPos_Timer()
{
    Lib_Public::GestionErreur err(Tag("TimerPlaybackPos_Timer"));
    // Last check for a timer that was already running when the application began to quit.
    if (PbBQuitterApplication) {
        TimerPlaybackPos->stop();
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] { PvLPositionLecture = c->PlaybackPosition(); });
    int32_t reference = 0;
    err.Pas(30, [&] {
        int32_t existe = 0, debut = 0, fin = 0;
        c->WaveformAnalyzer.GetSelection(existe, debut, fin);
        // Progress runs from the start of the sound to the selection's end, or to the sound's end.
        reference = existe == 1 && debut != fin ? fin : c->SoundDuration();
    });
    // Without a sound there is nothing to divide by. The tick ends here and leaves the bar, the
    // flags and the label as they were.
    if (reference == 0)
        return;
    // At 3000 ms with a selection from 2000 to 6000, the result is 3000 * 100 / 6000 = 50, not 25,
    // because the selection's start is not subtracted. A position past the reference is capped at
    // 100.
    float p = static_cast<float>(PvLPositionLecture) * 100.0f / static_cast<float>(reference);
    if (p > 100.0f)
        p = 100.0f;
    GestionProgressBar(p);
    PbBEditeurLectureEnCours = true;
    // Button 2 is what tells a pause from playing here. While it is down, the panel keeps the text
    // written by the paused event.
    if (SftButtonMagneto[2]->isChecked()) {
        PbBEditeurPause = true;
    } else {
        SetPanel(4, QStringLiteral("En cours de jeu"));
        PbBEditeurPause = false;
    }
    LabelPosition->setText(TextePosition(PvLPositionLecture));
    // repaint draws at once, where the update queued by setText would wait for the event loop.
    LabelPosition->repaint();
}

// ---- Zoom and selection ------------------------------------------------------------------------------

void Frm_Main_Editor::mnuZoomIn_Click()
{
    // The flag must be raised before the zoom call, because the range-change event can arrive
    // during it. That handler then records the new range as the requested one and lowers the flag;
    // the other zoom commands follow the same order.
    PvBZoomDemande = true;
    ActiveSoundEditor1->WaveformAnalyzer.ZoomIn();
}

void Frm_Main_Editor::mnuZoomOut_Click()
{
    PvBZoomDemande = true;
    ActiveSoundEditor1->WaveformAnalyzer.ZoomOut();
}

void Frm_Main_Editor::mnuZoomToFullWaveform_Click()
{
    PvBZoomDemande = true;
    ActiveSoundEditor1->WaveformAnalyzer.ZoomToFullSound();
}

void Frm_Main_Editor::mnuZoomToSelection_Click()
{
    const QString sTag = Tag("mnuZoomToSelection_Click");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        int32_t existe = 0, debut = 0, fin = 0;
        const int32_t code = ActiveSoundEditor1->WaveformAnalyzer.GetSelection(existe, debut, fin);
        if (code != 0) {
            Signaler(code, QStringLiteral("GetSelection"), sTag);
            return;
        }
        // An empty range is a mere cursor position, with no width to zoom to.
        if (existe != 1 || debut == fin)
            return;
        // The flag is raised after the checks. Raised earlier, a refused zoom would leave it
        // pending, and the next unrelated range change would be taken for a requested one.
        PvBZoomDemande = true;
        ActiveSoundEditor1->WaveformAnalyzer.ZoomToSelection(1);
    });
}

void Frm_Main_Editor::mnuEditSelectAll_Click()
{
    const QString sTag = Tag("mnuEditSelectAll_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    // A false result ends the command before the selection is touched.
    if (!GetDisplayRange(sTag))
        return;
    err.Pas(30, [&] {
        // The current selection is cleared first, and a failure there prevents the new one. The
        // return leaves the lambda alone, so PbBCtrl is still reset afterwards.
        int32_t code = ActiveSoundEditor1->WaveformAnalyzer.SetSelection(0, 0, 0);
        if (code != 0) {
            Signaler(code, QStringLiteral("SetSelection"), sTag);
            return;
        }
        // The code is handed over on success too, so this relies on Signaler having nothing to
        // report for 0.
        Signaler(ActiveSoundEditor1->WaveformAnalyzer.SetSelection(1, 0, -1), QStringLiteral("SetSelection"),
                 sTag);
    });
    // The Ctrl key of Ctrl+A counts as released.
    PbBCtrl = false;
}

void Frm_Main_Editor::mnuEditRemoveSel_Click()
{
    const QString sTag = Tag("mnuEditRemoveSel_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    if (!GetDisplayRange(sTag))
        return;
    err.Pas(30, [&] {
        Signaler(ActiveSoundEditor1->WaveformAnalyzer.SetSelection(0, 0, -1), QStringLiteral("SetSelection"),
                 sTag);
    });
}

void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalyzerDisplayRangeChange(int32_t nDebut, int32_t nFin)
{
    Lib_Public::GestionErreur err(Tag("ActiveSoundEditor1_WaveAnalyzerDisplayRangeChange"));
    err.Pas(10, [&] {
        // The range is remembered when it touches neither end of the sound. In a sound of 20000
        // ms, 4000 to 9000 is kept, while 0 to 5000 and 15000 to 20000 leave the earlier values in
        // place.
        if (nFin != ActiveSoundEditor1->SoundDuration() && nDebut != 0) {
            PvLZoomDebut = nDebut;
            PvLZoomFin = nFin;
        }
    });
    // The labels follow every range change, whether it was requested by a zoom command or not.
    err.Pas(20, [&] {
        LabelRangeBegin->setText(TexteTemps(nDebut));
        LabelRangeEnd->setText(TexteTemps(nFin));
        LabelRangeDuration->setText(TexteTemps(nFin - nDebut));
    });
    // A range goes into PvLAffichageDebut and PvLAffichageFin when a zoom command asked for it;
    // lowering the flag makes one request count for one event.
    if (PvBZoomDemande) {
        PvLAffichageDebut = nDebut;
        PvLAffichageFin = nFin;
        PvBZoomDemande = false;
    }
}

void Frm_Main_Editor::Slider1_Scroll()
{
    Lib_Public::GestionErreur err(Tag("Slider1_Scroll"));
    err.Pas(10, [&] {
        // The current settings are read first so that the write below changes the vertical zoom
        // and returns the other fields as they were.
        soundeditor::WaveformSettings reglages;
        ActiveSoundEditor1->WaveformAnalyzer.GetGraphicSettings(reglages);
        // The slider reads upside down: its top is the largest zoom.
        PvIZoomVertical = static_cast<int16_t>(Slider1->maximum() + Slider1->minimum() - Slider1->value());
        Slider1->setToolTip(QString::number(PvIZoomVertical) + QStringLiteral(" %"));
        // The percentage becomes a factor. With a slider running from 100 to 400 and standing at
        // 150, the mirrored value is 400 + 100 - 150 = 350, hence a factor of 3.5.
        reglages.fVerticalZoomFactor = static_cast<float>(PvIZoomVertical) / 100.0f;
        ActiveSoundEditor1->WaveformAnalyzer.SetGraphicSettings(reglages);
    });
}

// ---- The scrolling strip --------------------------------------------------------------------------

void Frm_Main_Editor::PictureWaveformScroll_MouseDown(int16_t Button, int16_t, float X, float)
{
    Lib_Public::GestionErreur err(Tag("PictureWaveformScroll_MouseDown"));
    if (Button != 1 && Button != 2)
        return;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] {
        // A press during playback pauses the sound and notes that it did, so that MouseUp resumes
        // what the press interrupted and not a sound the user had paused. Clearing the flag
        // otherwise wipes what an earlier press left.
        if (c->GetPlayerStatus() == 1) {
            c->PauseSound();
            PvBPauseParScroll = true;
        } else {
            PvBPauseParScroll = false;
        }
    });
    // The left drag measures its movement from this point, so it is set before the left button
    // leaves the method. The right button goes on to seek to the clicked place.
    PvLScrollSourisX = Proche(X);
    if (Button != 2)
        return;
    err.Pas(40, [&] {
        const int32_t largeur = Proche(PictureWaveformScroll->width());
        if (largeur <= 0)
            return;
        // Milliseconds per pixel. With the strip showing 10000 to 20000 over 500 pixels, k is 20,
        // and a click at X = 100 seeks to 20 * 100 + 10000 = 12000. The width test above prevents
        // a division by zero.
        const float k = static_cast<float>(PvLScrollFin - PvLScrollDebut) / static_cast<float>(largeur);
        const int32_t duree = c->SoundDuration();
        int32_t t = Proche(static_cast<double>(k) * PvLScrollSourisX + PvLScrollDebut);
        // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined
        // when its bounds are reversed.
        t = std::clamp(t, 0, std::max(duree, 0));
        c->SeekSound(t, 0);
        DrawScrollingWaveform();
    });
}

void Frm_Main_Editor::PictureWaveformScroll_MouseMove(int16_t Button, int16_t, float X, float)
{
    Lib_Public::GestionErreur err(Tag("PictureWaveformScroll_MouseMove"));
    if (Button != 1)
        return;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] {
        const int32_t statut = c->GetPlayerStatus();
        // The drag waits until the player has left the playing state after the press paused it.
        // Until then the start point is not moved either, so the distance covered meanwhile is not
        // lost.
        if (statut != 2 && statut != 3)
            return;
        const int32_t x = Proche(X);
        // The movement is counted from the previous event, not from the press, because the seek
        // below already includes the earlier steps. Going from 300 to 290 gives d = 10; at 20 ms
        // per pixel the play head goes 200 ms later.
        const int32_t d = PvLScrollSourisX - x;
        PvLScrollSourisX = x;
        const int32_t largeur = Proche(PictureWaveformScroll->width());
        if (largeur <= 0)
            return;
        const float k = static_cast<float>(PvLScrollFin - PvLScrollDebut) / static_cast<float>(largeur);
        // Dragging moves the sound with the pointer: to the left, the play head goes later.
        int32_t p = c->PlaybackPosition() + Proche(static_cast<double>(k) * d);
        p = std::clamp(p, 0, std::max(c->SoundDuration(), 0));
        c->SeekSound(p, 0);
        DrawScrollingWaveform();
        // The cursor is the middle of the strip's range, read after the redraw: 10000 to 20000
        // gives 15000. Adding as doubles avoids a 32-bit overflow of the sum.
        PvLPositionCurseur = Proche((static_cast<double>(PvLScrollDebut) + PvLScrollFin) / 2.0);
        // Start and end are equal, so this sets a cursor position and not a range.
        c->WaveformAnalyzer.SetSelection(-1, PvLPositionCurseur, PvLPositionCurseur);
        LabelPosition->setText(TextePosition(PvLPositionCurseur));
    });
}

void Frm_Main_Editor::PictureWaveformScroll_MouseUp(int16_t Button, int16_t, float, float)
{
    Lib_Public::GestionErreur err(Tag("PictureWaveformScroll_MouseUp"));
    if (Button != 1 && Button != 2)
        return;
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] {
        // The flag is not cleared here; the next press sets it afresh in either case.
        if (PvBPauseParScroll)
            c->ResumeSound();
    });
    err.Pas(30, [&] {
        // This runs without any drag too, so a plain click also brings the cursor to the middle of
        // the strip, and after a right click it follows the place sought.
        PvLPositionCurseur = Proche((static_cast<double>(PvLScrollDebut) + PvLScrollFin) / 2.0);
        c->WaveformAnalyzer.SetSelection(-1, PvLPositionCurseur, PvLPositionCurseur);
        LabelPosition->setText(TextePosition(PvLPositionCurseur));
    });
}

// ---- Menu states, the toolbar's new file and the options ---------------------------------------------

void Frm_Main_Editor::TimerMenuEnabler_Timer()
{
    const QString sTag = Tag("TimerMenuEnabler_Timer");
    Lib_Public::GestionErreur err(sTag);
    if (PbBQuitterApplication) {
        TimerMenuEnabler->stop();
        return;
    }
    ActiveSoundEditor* c = ActiveSoundEditor1;
    err.Pas(20, [&] { mnuEditUndo->setEnabled(c->UndoAvailable()); });
    err.Pas(30, [&] {
        // With a sound loaded, pasting has three forms: append at the end, insert and mix. Without
        // one there is nothing to combine with, so a plain paste remains and the other two are
        // hidden.
        const bool presse = c->ClipboardSoundAvailable();
        const bool son = presse && c->SoundDuration() > 0;
        mnuEditPaste->setEnabled(presse);
        mnuEditPaste->setText(son ? QStringLiteral("Ajouter à la fin") : QStringLiteral("Coller"));
        mnuEditPasteInsert->setVisible(son);
        mnuEditPasteMix->setVisible(son);
    });
    // Declared outside the steps because the error handling and the menu states further down both
    // read them.
    int32_t code = 0, existe = 0;
    err.Pas(50, [&] {
        int32_t debut = 0, fin = 0;
        code = c->WaveformAnalyzer.GetSelection(existe, debut, fin);
    });
    // An editor without a sound is an ordinary state, not a failure to report ten times a second:
    // nothing is selected.
    if (code == soundeditor::ErrNoSoundLoaded) {
        code = 0;
        existe = 0;
    }
    if (code != 0) {
        // This code ends the tick silently. The undo and paste items have been updated by then,
        // while those depending on the selection or the sound keep their last state.
        if (code == -100)
            return;
        if (code == -52) {
            // Once the reminder has been shown, later ticks with the same code leave quietly
            // instead of opening the box again.
            if (PvBRappelEntreeAffiche)
                return;
            Signaler(code, QStringLiteral("GetSelection"), sTag);
            Vb::MsgBox(
                QStringLiteral("N'oubliez pas de paramétrer l'entrée de la carte son dans les options"),
                Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
            PvBRappelEntreeAffiche = true;
            return;
        }
        Signaler(code, QStringLiteral("GetSelection"), sTag);
        return;
    }
    // These items act on a selected range. Disabling them here also blocks their toolbar images,
    // since ImageMenu_Click tests the same enabled state.
    err.Pas(70, [&] {
        for (QAction* a : {mnuEditCut, mnuEditCopy, mnuEditDeleteSel, mnuEditReduceToSel, mnuEditRemoveSel,
                           mnuZoomToSelection})
            a->setEnabled(existe == 1);
    });
    err.Pas(80, [&] {
        // These need a loaded sound but no selection; a duration of 0 counts as no sound.
        const bool son = c->SoundDuration() > 0;
        for (QAction* a : {mnuEditSelectAll, mnuZodidInsertSilence, mnuZodidApplyBackground, mnuFileExport[0],
                           mnuFileExport[1]})
            a->setEnabled(son);
    });
}

void Frm_Main_Editor::ImageMenu_Click(int16_t Index)
{
    const QString sTag = Tag("ImageMenu_Click");
    Lib_Public::GestionErreur err(sTag);
    if (PbBEditeurEditionEnCours) {
        editeur_interne::MessageEditionEnCours(Caption());
        return;
    }
    // The new-file image has no menu action to test, so it is dealt with before the table.
    if (Index == 0) {
        NouveauFichier();
        return;
    }
    // Each image runs its menu item's command, only while that item is enabled.
    struct Image {
        QAction* article;
        std::function<void()> commande;
    };
    // The position in the table is the image's index, so entries must not be reordered and empty
    // places must stay. Index 8, for example, is the zoom in.
    const Image images[12] = {
        {nullptr, {}},
        {MnuFileImport[0], [this] { MnuFileImport_Click(0); }},
        {mnuFileExport[0], [this] { mnuFileExport_Click(0); }},
        {mnuEditCopy, [this] { mnuEditCopy_Click(); }},
        {mnuEditCut, [this] { mnuEditCut_Click(); }},
        {mnuEditPasteInsert, [this] { mnuEditPasteInsert_Click(); }},
        {mnuEditUndo, [this] { mnuEditUndo_Click(); }},
        {nullptr, {}},  // Redo
        {mnuZoomIn, [this] { mnuZoomIn_Click(); }},
        {mnuZoomOut, [this] { mnuZoomOut_Click(); }},
        {mnuZoomToSelection, [this] { mnuZoomToSelection_Click(); }},
        {mnuFileExport[1], [this] { mnuFileExport_Click(1); }},
    };
    // The bounds are checked before the table is indexed; 0 has already been dealt with.
    if (Index < 1 || Index > 11)
        return;
    const Image& image = images[Index];
    err.Pas(20, [&] {
        // The null test comes first: empty entries have no action to query, and calling their
        // empty std::function would throw.
        if (image.article != nullptr && image.article->isEnabled())
            image.commande();
    });
}

void Frm_Main_Editor::NouveauFichier()
{
    // Errors are reported under the name of the toolbar handler that calls this method.
    const QString sTag = Tag("ImageMenu_Click");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    bool continuer = true;
    err.Pas(10, [&] {
        // The question is asked when a sound is loaded; otherwise "continuer" keeps its initial
        // true and the method goes straight on.
        if (c->SoundDuration() > 0)
            continuer =
                Vb::MsgBox(QStringLiteral("Voulez-vous décharger le morceau en cours ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, Caption()) == Vb::vbYes;
    });
    if (!continuer)
        return;
    int32_t code = 0;
    err.Pas(20, [&] { code = c->CloseSound(); });
    // When closing fails, the display is not cleared, so it still describes the sound that was
    // there.
    if (code != 0) {
        Signaler(code, QStringLiteral("CloseSound"), sTag);
        return;
    }
    DrawScrollingWaveform();
    RAZAffichage();
    err.Pas(40, [&] {
        // Milliseconds become whole seconds, with a half going to the even number: 2500 gives 2.
        // Reading the duration after the close shows the state that results from it.
        TexteTargetDuration->setText(QString::number(std::nearbyint(c->SoundDuration() / 1000.0), 'f', 0));
    });
    // Panel 4 is left out because it carries the playback state, which the playback events write.
    for (int n : {1, 2, 3, 5})
        SetPanel(n, QString());
    // If the message box took the release of Ctrl, the key filter ignored it as belonging to
    // another window, so the flag is lowered by hand.
    PbBCtrl = false;
}

void Frm_Main_Editor::mnuZodidWaveformOptions_Click()
{
    Lib_Public::GestionErreur err(Tag("mnuZodidWaveformOptions_Click"));
    err.Pas(10, [&] {
        // A QPointer becomes null if the window is deleted while the loop below is running, which
        // the polling can then detect.
        QPointer<FrmEditorSetup> options = FrmEditorSetup::instance();
        // Reparenting hides a widget and resets its window flags, so it is done when the parent
        // differs and comes before show.
        if (options->parentWidget() != this)
            options->setParent(this, Qt::Dialog);
        // Qt applies a change of modality when the window is shown, so this must precede show.
        options->setWindowModality(Qt::WindowModal);
        options->Placer();
        options->show();
        // Modal: the command goes on once the window is hidden or gone.
        QEventLoop boucle;
        QTimer veille;
        veille.setInterval(20);
        // Polling every 20 ms covers three endings with one test: the window hidden, the window
        // destroyed, the application quitting. The captured references stay valid because the loop
        // object, the timer and the pointer live until exec returns.
        connect(&veille, &QTimer::timeout, &boucle, [&] {
            if (options.isNull() || !options->isVisible() || PbBQuitterApplication)
                boucle.quit();
        });
        veille.start();
        boucle.exec();
    });
    // The options window receives its own keys, so a Ctrl released there never reached Form_KeyUp.
    PbBCtrl = false;
}
