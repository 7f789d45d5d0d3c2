// The frame the editor's dialogs share, across every dialog: window look and place, the answer
// reset at each showing, Esc and the window manager's close answering "Abandonner" while Enter
// answers nothing, the refusal while the program shuts down, hidden dialogs against unloaded ones
// across showings and the editor's unload, and the key filters of the text boxes.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include "DialogueFixture.h"
#include "editor/FrmEditorBalance.h"
#include "editor/FrmEditorDeClick.h"
#include "editor/FrmEditorDeHiss.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/FrmEditorFilters.h"
#include "editor/FrmEditorNormalize.h"
#include "editor/FrmEditorPitch.h"
#include "editor/FrmEditorSilence.h"
#include "editor/FrmEditorSilenceRemove.h"
#include "editor/FrmEditorTempoRate.h"
#include "editor/FrmEditorVocalRemoval.h"
#include "editor/FrmEditorVolume.h"
#include "editor/FrmEditorWavesReverb.h"

using dialogue::presser;
using dialogue::taper;
using dialogue::touche;

namespace {

// What Charge() gives once the dialog is cancelled: a null pointer after Decharge, the same
// object, no longer visible, after Cache. It says nothing of "Ok", which may leave the dialog in
// the other state.
enum class Apres { Decharge, Cache };

// One dialog as the frame sees it: how it is shown, its answer field and the answer it gives on
// "Abandonner", and what "Abandonner" leaves of it.
struct Fiche {
    // Also the expected object name, the start of the Form_Load trace and the key by which the
    // text box cases find their row, so it must match the class name exactly.
    const char* nom;
    // Shows the dialog and runs the given function on it while it is open. The tests read their
    // captured locals right after this returns, so the showing must be over by then.
    std::function<void(const std::function<void(DialogueEditeur&)>&)> montrer;
    std::function<DialogueEditeur*()> charge;
    // Points to the static answer of the dialog class, which outlives the window: it can be set
    // before a showing and read after the dialog has been unloaded.
    int32_t* reponse;
    // The answer expected after a cancel: 2 for the dialogs with a response field, -1 for
    // FrmEditorSilence, whose answer is a length and so has no button number to give.
    int32_t annule;
    Apres apresAnnuler;
    // Picks the reference point of the placement check: the centre of the editor's frame when
    // true, the centre of the primary screen's available area when false.
    bool surEditeur;
};

// Hides the dialog type behind plain functions, so that rows for unrelated classes fit in one
// vector. T must derive from DialogueEditeur and have a static Charge().
template <class T>
Fiche fiche(const char* nom,
            int32_t* reponse,
            int32_t annule,
            Apres apres = Apres::Decharge,
            bool surEditeur = false)
{
    // The values are matched to the fields of Fiche by position, so a field added or moved there
    // must be added or moved here too.
    return {nom,
            [](const std::function<void(DialogueEditeur&)>& a) {
                // The function is captured by reference, which holds because it is used during
                // this call and not kept. An empty one is accepted and leaves the dialog
                // untouched.
                dialogue::repondre<T>([&](T& d) {
                    if (a)
                        a(d);
                });
            },
            [] { return static_cast<DialogueEditeur*>(T::Charge()); },
            reponse,
            annule,
            apres,
            surEditeur};
}

// One row per dialog: a dialog added here goes through the frame, cancel and shutdown tests.
// FrmEditorSilenceRemove is on the default Decharge because the row describes its cancel, although
// its "Ok" hides it.
std::vector<Fiche> fiches()
{
    return {
        fiche<FrmEditorBalance>("FrmEditorBalance", &FrmEditorBalance::PbIUserResponse, 2),
        fiche<FrmEditorVolume>("FrmEditorVolume", &FrmEditorVolume::PbIUserResponse, 2),
        fiche<FrmEditorSilence>("FrmEditorSilence", &FrmEditorSilence::PbLSilenceLengthInMs, -1),
        fiche<FrmEditorPitch>("FrmEditorPitch", &FrmEditorPitch::PbIUserResponse, 2),
        fiche<FrmEditorTempoRate>("FrmEditorTempoRate", &FrmEditorTempoRate::PbIUserResponse, 2),
        fiche<FrmEditorWavesReverb>("FrmEditorWavesReverb", &FrmEditorWavesReverb::PbIUserResponse, 2),
        fiche<FrmEditorDeClick>("FrmEditorDeClick", &FrmEditorDeClick::PbIUserResponse, 2, Apres::Decharge,
                                true),
        fiche<FrmEditorDeHiss>("FrmEditorDeHiss", &FrmEditorDeHiss::PbIUserResponse, 2, Apres::Decharge,
                               true),
        fiche<FrmEditorVocalRemoval>("FrmEditorVocalRemoval", &FrmEditorVocalRemoval::PbIUserResponse, 2),
        fiche<FrmEditorSilenceRemove>("FrmEditorSilenceRemove", &FrmEditorSilenceRemove::PbIUserResponse, 2),
        fiche<FrmEditorNormalize>("FrmEditorNormalize", &FrmEditorNormalize::PbIUserResponse, 2,
                                  Apres::Cache),
        fiche<FrmEditorEqualizer>("FrmEditorEqualizer", &FrmEditorEqualizer::PbIUserResponse, 2,
                                  Apres::Cache),
        fiche<FrmEditorFilters>("FrmEditorFilters", &FrmEditorFilters::PbIUserResponse, 2, Apres::Cache)};
}

}  // namespace

class FrameDialogueTest : public DialogueTest {};

TEST_F(FrameDialogueTest, EachDialogIsAFixedModalWindowOfTheEditorWithoutTitleButtonsPlacedAsDesigned)
{
    ouvrir();
    // Puts the editor's centre near (390, 280), frame aside, so that a dialog centred on the
    // editor can be told from one centred on a screen whose middle lies elsewhere.
    e()->setGeometry(40, 30, 700, 500);
    editeur::pomper();
    for (const Fiche& f : fiches()) {
        SCOPED_TRACE(f.nom);
        f.montrer([&](DialogueEditeur& d) {
            EXPECT_EQ(d.objectName(), QLatin1String(f.nom));
            EXPECT_EQ(d.parentWidget(), e());
            const Qt::WindowFlags drapeaux = d.windowFlags();
            EXPECT_FALSE(drapeaux & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(drapeaux & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(drapeaux & Qt::WindowMaximizeButtonHint);
            // Equal minimum and maximum sizes are how Qt fixes a window's size.
            EXPECT_EQ(d.minimumSize(), d.maximumSize());
            const QPoint centre = f.surEditeur
                                      ? e()->frameGeometry().center()
                                      : QGuiApplication::primaryScreen()->availableGeometry().center();
            // Within the window manager's frame, unknown before the first showing.
            EXPECT_LE((d.frameGeometry().center() - centre).manhattanLength(), 6);
            // Every button can be reached and none of them is the default one.
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                // Both properties matter: in a QDialog, Qt lets Enter press an auto-default button
                // even when none was made the default by hand.
                EXPECT_FALSE(b->isDefault());
                EXPECT_FALSE(b->autoDefault());
            }
        });
    }
}

TEST_F(FrameDialogueTest, EscAndTheWindowManagersCloseAnswerCancelAndEnterAnswersNothing)
{
    ouvrir();
    // Rien makes no closing gesture: the function returns with the dialog still open, and the
    // answer must be the cancel one all the same.
    enum class Geste { Echap, Fermeture, Rien };
    for (const Fiche& f : fiches()) {
        for (Geste g : {Geste::Echap, Geste::Fermeture, Geste::Rien}) {
            // The number in the trace is the gesture: 0 for Esc, 1 for the close, 2 for none.
            SCOPED_TRACE(std::string(f.nom) + " " + std::to_string(static_cast<int>(g)));
            // The previous showing answered OK: this one starts from Cancel.
            *f.reponse = 1;
            // Starts false so that the check after the showing also fails if the function never
            // ran.
            bool ouverteApresEntree = false;
            f.montrer([&](DialogueEditeur& d) {
                // Qt gives the main Enter and the keypad one different key codes, so both are
                // tried before the gesture.
                touche(&d, Qt::Key_Return);
                touche(&d, Qt::Key_Enter, Qt::KeypadModifier);
                ouverteApresEntree = d.isVisible();
                if (g == Geste::Echap)
                    touche(&d, Qt::Key_Escape);
                else if (g == Geste::Fermeture)
                    d.close();
            });
            EXPECT_TRUE(ouverteApresEntree);
            EXPECT_EQ(*f.reponse, f.annule);
            // Read after the showing has ended. For a dialog that stays loaded, the next gesture
            // therefore shows the same object again, not a new one.
            DialogueEditeur* reste = f.charge();
            if (f.apresAnnuler == Apres::Cache) {
                // An assertion and not an expectation, since the next line goes through the
                // pointer.
                ASSERT_NE(reste, nullptr);
                EXPECT_FALSE(reste->isVisible());
            } else {
                EXPECT_EQ(reste, nullptr);
            }
        }
    }
}

TEST_F(FrameDialogueTest, DuringShutdownTheLoadOnlyTracesAndTellsAndTheDialogShowsAsDesigned)
{
    ouvrir();
    for (const Fiche& f : fiches()) {
        SCOPED_TRACE(f.nom);
        const QString tag = QLatin1String(f.nom) + QStringLiteral(":Form_Load");
        // Traces and boxes are counted per dialog, exactly one of each, so what the previous row
        // left must go first.
        editeur::effacerTraces();
        boites_.clear();
        PbBQuitterApplication = true;
        FrmEditorVolume::PbIVolumeMode = 0;
        // A marker value: a load that ran in full would overwrite it with -1, so finding 7
        // afterwards shows that it stopped early.
        FrmEditorVolume::PbIInitialVolume = 7;
        f.montrer([&](DialogueEditeur& d) {
            EXPECT_TRUE(d.isVisible());
            // The extra checks apply to the row of this class; for the other dialogs the cast
            // gives null and they are skipped.
            if (auto* v = dynamic_cast<FrmEditorVolume*>(&d)) {
                EXPECT_EQ(v->windowTitle(), QStringLiteral("Paramétrage du niveau"));
                EXPECT_EQ(v->TextInitialVolume->text(), QStringLiteral("200"));
                EXPECT_EQ(v->TextFinalVolume->text(), QStringLiteral("100"));
                EXPECT_TRUE(v->TextFinalVolume->isVisible());
            }
            if (auto* p = dynamic_cast<FrmEditorPitch*>(&d)) {
                // After an ordinary load this box holds "0"; empty text shows that the load did
                // not get as far as filling it.
                EXPECT_TRUE(p->TextSemitones->text().isEmpty());
            }
        });
        // The flag is global and is put back before the first assertion that can leave the test,
        // so a failure there does not pass the shutdown state on to later tests.
        PbBQuitterApplication = false;
        EXPECT_EQ(editeur::compterTraces(QStringLiteral("Form_Load: ") + tag +
                                         QStringLiteral(" |PbBQuitterApplication = True")),
                  1);
        // Must stop the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(boites_.requests().size(), 1u);
        const Vb::BoxRequest& r = boites_.requests().front();
        // The box carries the same text as the trace without its " |PbBQuitterApplication = True"
        // ending, for example "Form_Load: FrmEditorPitch:Form_Load".
        EXPECT_EQ(r.prompt, QStringLiteral("Form_Load: ") + tag);
        EXPECT_EQ(r.style, Vb::vbOKOnly);
        EXPECT_EQ(r.title, QStringLiteral("KX7_Trelvin"));
        if (QLatin1String(f.nom) == QLatin1String("FrmEditorVolume")) {
            EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, 7);  // the -1 of the load did not run
        }
        FrmEditorNormalize::Fermer();
    }
}

TEST_F(FrameDialogueTest, HiddenDialogsKeepTheirEntriesUntilTheEditorUnloadsAndUnloadedOnesStartFromTheDesign)
{
    ouvrir();
    // Normalisation: hidden by both buttons, so the next showing shows the last entries.
    dialogue::repondre<FrmEditorNormalize>([](FrmEditorNormalize& d) {
        taper(d.TextNormalizeTarget, QStringLiteral("50,5"));
        // Clicks near the left edge at mid-height, where the check mark is: the middle of a check
        // box wider than its label may not react to the mouse.
        QTest::mouseClick(d.CheckRemoveDC, Qt::LeftButton, {}, QPoint(4, d.CheckRemoveDC->height() / 2));
        presser(d.CommandCancel);
    });
    ASSERT_NE(FrmEditorNormalize::Charge(), nullptr);
    dialogue::repondre<FrmEditorNormalize>([](FrmEditorNormalize& d) {
        EXPECT_EQ(d.TextNormalizeTarget->text(), QStringLiteral("50,5"));
        EXPECT_TRUE(d.CheckRemoveDC->isChecked());
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorNormalize::PbIUserResponse, 1);
    // "Ok" hides this dialog too, so the pointer is still good here and the entry can be read from
    // the hidden window.
    EXPECT_EQ(FrmEditorNormalize::Charge()->TextNormalizeTarget->text(), QStringLiteral("50,5"));

    // Silence removal: hidden by "Ok", unloaded by "Abandonner".
    dialogue::repondre<FrmEditorSilenceRemove>([](FrmEditorSilenceRemove& d) {
        // Differs from the design's -50, so the next showing can tell a kept entry from a fresh
        // start.
        taper(d.TextSilenceThreshold, QStringLiteral("-30"));
        QTest::mouseClick(d.CheckPortion[1], Qt::LeftButton, {}, QPoint(4, d.CheckPortion[1]->height() / 2));
        presser(d.CommandOK);
    });
    ASSERT_NE(FrmEditorSilenceRemove::Charge(), nullptr);
    dialogue::repondre<FrmEditorSilenceRemove>([](FrmEditorSilenceRemove& d) {
        EXPECT_EQ(d.TextSilenceThreshold->text(), QStringLiteral("-30"));
        EXPECT_TRUE(d.CheckPortion[1]->isChecked());
        presser(d.CommandCancel);
    });
    EXPECT_EQ(FrmEditorSilenceRemove::Charge(), nullptr);
    // Loaded anew after the cancel, hence the design values. Closing with "Ok" stores -50 in the
    // static field and leaves the dialog hidden, which the editor's unload below needs in order to
    // have something to take away.
    dialogue::repondre<FrmEditorSilenceRemove>([](FrmEditorSilenceRemove& d) {
        EXPECT_EQ(d.TextSilenceThreshold->text(), QStringLiteral("-50"));
        EXPECT_FALSE(d.CheckPortion[1]->isChecked());
        presser(d.CommandOK);
    });

    // The editor's unload takes the hidden dialogs with it; the fields stay.
    fermer();
    EXPECT_EQ(FrmEditorNormalize::Charge(), nullptr);
    EXPECT_EQ(FrmEditorSilenceRemove::Charge(), nullptr);
    EXPECT_EQ(FrmEditorSilenceRemove::PbISilenceThreshold, -50);
    ouvrir();
    // The earlier "50,5" and the ticked box went with the old window: a new one is built with 98
    // and no tick.
    dialogue::repondre<FrmEditorNormalize>([](FrmEditorNormalize& d) {
        EXPECT_EQ(d.TextNormalizeTarget->text(), QStringLiteral("98"));
        EXPECT_FALSE(d.CheckRemoveDC->isChecked());
    });

    // An unloading dialog starts again from its design at each showing.
    dialogue::repondre<FrmEditorDeClick>([](FrmEditorDeClick& d) {
        taper(d.TextSensitivity, QStringLiteral("12"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorDeClick::PbLSensitivity, 12);
    EXPECT_EQ(FrmEditorDeClick::Charge(), nullptr);
    // The static field still holds 12 at this point, yet the box shows 99: the load does not fill
    // it from the last answer.
    dialogue::repondre<FrmEditorDeClick>(
        [](FrmEditorDeClick& d) { EXPECT_EQ(d.TextSensitivity->text(), QStringLiteral("99")); });
}

TEST_F(FrameDialogueTest, TextBoxesKeepOnlyTheCharactersTheirFiltersLetThrough)
{
    ouvrir();
    struct Cas {
        const char* fenetre;
        // The cast inside is unchecked and holds because the loop below calls it solely on the
        // dialog whose name equals fenetre.
        std::function<QLineEdit*(DialogueEditeur&)> boite;
        const char* tape;
        const char* attendu;
        bool refus;  // a character was refused, and the box said so
    };
    // The filters judge single characters, not the number as a whole: "-1,2.3a4" loses "-" and "a"
    // and keeps both separators, giving "1,2.34". In the decimal filter "-1.2,5e" becomes
    // "-1,2,5": the point turns into a comma and the "e" goes without a message.
    const Cas cas[] = {
        // Number boxes: digits, "," and "." alike, "-" where the range goes below zero; any other
        // character is refused at its key, and the box says so.
        {"FrmEditorVolume",
         [](DialogueEditeur& d) { return static_cast<FrmEditorVolume&>(d).TextInitialVolume; }, "-1,2.3a4",
         "1,2.34", true},
        {"FrmEditorVolume",
         [](DialogueEditeur& d) { return static_cast<FrmEditorVolume&>(d).TextInitialVolume; }, "12,5",
         "12,5", false},
        {"FrmEditorSilence",
         [](DialogueEditeur& d) { return static_cast<FrmEditorSilence&>(d).TextSilenceLength; }, "-5,0",
         "5,0", true},
        {"FrmEditorSilenceRemove",
         [](DialogueEditeur& d) { return static_cast<FrmEditorSilenceRemove&>(d).TextSilenceThreshold; },
         "-50.5", "-50.5", false},
        {"FrmEditorSilenceRemove",
         [](DialogueEditeur& d) { return static_cast<FrmEditorSilenceRemove&>(d).TextSilenceMinLength; },
         "1e3", "13", true},
        {"FrmEditorDeClick",
         [](DialogueEditeur& d) { return static_cast<FrmEditorDeClick&>(d).TextSensitivity; }, "-9x9", "99",
         true},
        // The decimal filter: digits, "-", "," and "." (the slider it moves writes the value back
        // in the user's format).
        {"FrmEditorPitch", [](DialogueEditeur& d) { return static_cast<FrmEditorPitch&>(d).TextSemitones; },
         "-1.2,5e", "-1,2,5", false},
        {"FrmEditorWavesReverb",
         [](DialogueEditeur& d) { return static_cast<FrmEditorWavesReverb&>(d).TextReverbTime; }, "1 0x0,5",
         "100,5", false},
        // Hiss removal: "-" in the noise gain only.
        {"FrmEditorDeHiss", [](DialogueEditeur& d) { return static_cast<FrmEditorDeHiss&>(d).TextNoiseGain; },
         "-4,5a", "-4,5", true},
        {"FrmEditorDeHiss",
         [](DialogueEditeur& d) { return static_cast<FrmEditorDeHiss&>(d).TextWindowSize; }, "-512", "512",
         true},
        // The normalisation boxes take any text.
        {"FrmEditorNormalize",
         [](DialogueEditeur& d) { return static_cast<FrmEditorNormalize&>(d).TextNormalizeBelow; }, "8a,5",
         "8a,5", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.fenetre) + " " + c.tape);
        for (const Fiche& f : fiches()) {
            // The name in a case has to equal that of a row, for a case without a match shows no
            // dialog and checks nothing.
            if (QLatin1String(f.nom) != QLatin1String(c.fenetre))
                continue;
            f.montrer([&](DialogueEditeur& d) {
                QLineEdit* b = c.boite(d);
                // Qt has one tooltip for the whole application, so one left by the previous case
                // is dismissed before it can pass for a refusal in this one.
                QToolTip::hideText();
                taper(b, QLatin1String(c.tape));
                EXPECT_EQ(b->text(), QLatin1String(c.attendu));
                // Compared in both directions: the message must appear where a character was
                // refused and stay away where it was accepted or silently dropped.
                EXPECT_EQ(
                    QToolTip::isVisible() && QToolTip::text().startsWith(QStringLiteral("Caractère refusé")),
                    c.refus);
                d.close();
            });
        }
    }
}

TEST_F(FrameDialogueTest, TheDecimalFilterDropsTheClipboardKeysWhileDigitsOnlyBoxesTakeAPaste)
{
    ouvrir();
    // Digits, which the filter accepts when typed: if the box stays at "3", it is the key
    // combination that was dropped and not the characters.
    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    dialogue::repondre<FrmEditorPitch>([](FrmEditorPitch& d) {
        taper(d.TextSemitones, QStringLiteral("3"));
        QTest::keyClick(d.TextSemitones, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d.TextSemitones->text(), QStringLiteral("3"));
        d.close();
    });
    // A pasted text is the "Ok" check's affair.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    // Letters are refused in this box when typed; they get in here because the filter looks at
    // keys and not at the pasted text.
    dialogue::repondre<FrmEditorSilence>([](FrmEditorSilence& d) {
        // Typing an empty string clears the box, so what it holds afterwards can come from the
        // paste alone.
        taper(d.TextSilenceLength, QString());
        QTest::keyClick(d.TextSilenceLength, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(d.TextSilenceLength->text(), QStringLiteral("abc"));
        d.close();
    });
}

TEST_F(FrameDialogueTest, ACommandsTestAnswersThroughTheHookWithoutAPersonOrAShownWindow)
{
    ouvrir();
    FrmEditorVolume::PbIVolumeMode = 1;
    // Setting a hook hands back the one in place before, which is kept to be restored at the end.
    DialogueEditeur::ReponseTest ancien = DialogueEditeur::SetReponseTest([](DialogueEditeur& d) {
        auto& v = static_cast<FrmEditorVolume&>(d);
        // Text set by the program does not pass through the key filters, so a hook has to supply
        // values the dialog's "Ok" accepts.
        v.TextInitialVolume->setText(QStringLiteral("100"));
        v.TextFinalVolume->setText(QStringLiteral("0"));
        // click() runs the button's handler at once and needs no visible window, so the answer is
        // given before the hook returns.
        v.CommandOK->click();
    });
    FrmEditorVolume::Afficher();
    EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 1);
    EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, 100);
    EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, 0);
    EXPECT_EQ(FrmEditorVolume::Charge(), nullptr);
    // A hook that gives no answer is a close.
    DialogueEditeur::SetReponseTest([](DialogueEditeur&) {});
    // A dialog that stays loaded after a cancel is used here, so that its hidden window can still
    // be examined.
    FrmEditorNormalize::Afficher();
    EXPECT_EQ(FrmEditorNormalize::PbIUserResponse, 2);
    ASSERT_NE(FrmEditorNormalize::Charge(), nullptr);
    EXPECT_FALSE(FrmEditorNormalize::Charge()->isVisible());
    // The hook is shared by the dialogs of the whole process; left in place, it would answer those
    // of the tests that follow.
    DialogueEditeur::SetReponseTest(ancien);
}
