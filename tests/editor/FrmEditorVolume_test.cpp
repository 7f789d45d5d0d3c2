// The level, balance and silence-length dialogs as the effect commands show them: what each
// showing offers, what "Ok" and "Abandonner" hand back, and the values "Ok" refuses.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "DialogueFixture.h"
#include "editor/FrmEditorBalance.h"
#include "editor/FrmEditorSilence.h"
#include "editor/FrmEditorVolume.h"

using dialogue::presser;
using dialogue::taper;
using dialogue::touche;

namespace {

// Refusal for a text that does not read as a number, shared by the level and silence-length tests.
// A number outside the limits gets a message naming the range instead.
const QString kNumerique = QStringLiteral("Vous devez saisir une valeur numérique");

// Clicks near the left edge, on the round indicator. A radio button reacts only over its indicator
// and label, so a click at the centre of a widget wider than its label could miss.
void cocher(QRadioButton* o)
{
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(6, o->height() / 2));
}

}  // namespace

class NiveauTest : public DialogueTest {};

// Mode 0 shows a single level starting at 150, mode 1 two levels starting at 0 and 100. The final
// level is handed back as 100 even in mode 0, where its box is hidden, so a caller cannot tell the
// mode from the results.
TEST_F(NiveauTest, EachModeOffersItsLevelsAndChannelsAndOkHandsThemBack)
{
    struct Cas {
        int16_t mode;
        int32_t canaux;
        const char* legende;
        const char* libelle;
        bool finalVisible;
        const char* initial;
        int16_t rendInitial;
        int16_t rendFinal;
        int32_t rendCanaux;  // with the channel option left as offered
    };
    const Cas cas[] = {
        {0, 2, "Amplifier", "Niveau", false, "150", 150, 100, 0},
        {1, 2, "Fade In/Out", "Niveau initial", true, "0", 0, 100, 0},
        // A mono sound: no channel offered, its one channel handed back as "both".
        {1, 1, "Fade In/Out", "Niveau initial", true, "0", 0, 100, 0},
        {0, 0, "Amplifier", "Niveau", false, "150", 150, 100, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.legende) + " " + std::to_string(c.canaux));
        // The channel count is prepared before the editor opens, so each pass opens an editor of
        // its own and closes it at the end.
        preparer([&](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetChannelCount"), c.canaux); });
        ouvrir();
        // The mode is set before the dialog is shown, because the title, the labels and the
        // starting levels depend on it. The channel result starts at 2 so that the expected 0
        // cannot be a left-over value.
        FrmEditorVolume::PbIVolumeMode = c.mode;
        FrmEditorVolume::PbTAffectedChannels = 2;  // an earlier answer
        dialogue::repondre<FrmEditorVolume>([&](FrmEditorVolume& d) {
            EXPECT_EQ(d.windowTitle(), QLatin1String(c.legende));
            EXPECT_EQ(d.LabelInitialVolume->text(), QLatin1String(c.libelle));
            EXPECT_EQ(d.TextFinalVolume->isVisible(), c.finalVisible);
            EXPECT_EQ(d.LabelFinalVolume->isVisible(), c.finalVisible);
            EXPECT_EQ(d.TextInitialVolume->text(), QLatin1String(c.initial));
            EXPECT_EQ(d.TextFinalVolume->text(), QStringLiteral("100"));
            // Showing the dialog puts both levels at -1, a value "Ok" does not accept, and they
            // stay there until an answer goes through.
            EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, -1);
            EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, -1);
            // Exactly two channels count as stereo. With one channel or none the frame is disabled
            // and no option is checked, yet "Ok" still hands back 0.
            const bool stereo = c.canaux == 2;
            EXPECT_EQ(d.MyFrameNiveau->isEnabled(), stereo);
            EXPECT_EQ(d.OptionBoth->isChecked(), stereo);
            EXPECT_FALSE(d.OptionLeft->isChecked());
            EXPECT_FALSE(d.OptionRight->isChecked());
            presser(d.CommandOK);
        });
        EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 1);
        EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, c.rendInitial);
        EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, c.rendFinal);
        EXPECT_EQ(FrmEditorVolume::PbTAffectedChannels, c.rendCanaux);
        // "Ok" unloads this dialog, so the answer has to be read from the static members and not
        // from the boxes.
        EXPECT_EQ(FrmEditorVolume::Charge(), nullptr);
        fermer();
    }
}

TEST_F(NiveauTest, TheChosenChannelAndTypedLevelsAreHandedBackAndCancelKeepsTheLevelsAtMinusOne)
{
    preparer([](FakeSoundEditor& f) { f.forceResult(QStringLiteral("GetChannelCount"), 2); });
    ouvrir();
    // Mode 1, because the final-level box is visible only there and this test types into it.
    FrmEditorVolume::PbIVolumeMode = 1;
    // Pointers to members name each option without needing a dialog, since the dialog exists only
    // while it is being shown. "Both" comes last so that the loop ends with the channel result at
    // 0.
    const std::pair<QRadioButton * FrmEditorVolume::*, int32_t> choix[] = {{&FrmEditorVolume::OptionLeft, 1},
                                                                           {&FrmEditorVolume::OptionRight, 2},
                                                                           {&FrmEditorVolume::OptionBoth, 0}};
    for (const auto& [option, attendu] : choix) {
        dialogue::repondre<FrmEditorVolume>([&](FrmEditorVolume& d) {
            cocher(d.*option);
            taper(d.TextInitialVolume, QStringLiteral("30"));
            taper(d.TextFinalVolume, QStringLiteral("250"));
            presser(d.CommandOK);
        });
        EXPECT_EQ(FrmEditorVolume::PbTAffectedChannels, attendu);
        EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, 30);
        EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, 250);
    }
    // Right is checked before Cancel, which would give 2 if Cancel stored the choice. The result
    // has to be 0, and the levels -1 rather than the 30 and 250 accepted just before.
    dialogue::repondre<FrmEditorVolume>([&](FrmEditorVolume& d) {
        cocher(d.OptionRight);
        taper(d.TextInitialVolume, QStringLiteral("80"));
        presser(d.CommandCancel);
    });
    EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 2);
    EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, -1);
    EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, -1);
    EXPECT_EQ(FrmEditorVolume::PbTAffectedChannels, 0);
}

TEST_F(NiveauTest, TypedLevelsKeepTheirDecimalsWithTheCommaOrThePoint)
{
    ouvrir();
    FrmEditorVolume::PbIVolumeMode = 1;
    struct Cas {
        const char* initial;
        const char* final_;
        float rendInitial;
        float rendFinal;
        // The integer result beside the decimal one: 12.5 gives 12, which fits both truncation and
        // rounding halves to the even integer.
        int16_t entierInitial;
    };
    const Cas cas[] = {
        {"12,5", "100", 12.5f, 100.0f, 12},
        {"12.5", "0,25", 12.5f, 0.25f, 12},
        {"150", "99.75", 150.0f, 99.75f, 150},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.initial) + "/" + c.final_);
        dialogue::repondre<FrmEditorVolume>([&](FrmEditorVolume& d) {
            taper(d.TextInitialVolume, QLatin1String(c.initial));
            taper(d.TextFinalVolume, QLatin1String(c.final_));
            // The box keeps the separator as it was typed; the comma is not turned into a point.
            EXPECT_EQ(d.TextInitialVolume->text(), QLatin1String(c.initial));
            presser(d.CommandOK);
        });
        EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 1);
        EXPECT_FLOAT_EQ(FrmEditorVolume::PbSgInitialVolume, c.rendInitial);
        EXPECT_FLOAT_EQ(FrmEditorVolume::PbSgFinalVolume, c.rendFinal);
        EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, c.entierInitial);
    }
}

TEST_F(NiveauTest, OkRefusesAnEmptyOrOversizedLevelAndNamesTheFirstOne)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 3"));
    FrmEditorVolume::PbIVolumeMode = 1;
    struct Cas {
        const char* initial;
        const char* final_;
        bool surInitial;
        QString message;
    };
    // A number too large is refused with the range, not as a text that is no number.
    const QString plage = QStringLiteral("Vous devez saisir une valeur entre 0 et 32767 %");
    // The boxes are checked in order and the first failure ends the check: with 32768 and an empty
    // final level, only the initial level is reported. 32768 is one more than an int16_t holds,
    // and 99999999999 does not fit in 32 bits either, but both count as numbers out of range.
    const Cas cas[] = {{"", "100", true, kNumerique},
                       {"32768", "", true, plage},
                       {"20", "", false, kNumerique},
                       {"20", "99999", false, plage},
                       {"20", "99999999999", false, plage}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.initial) + "/" + c.final_);
        dialogue::repondre<FrmEditorVolume>([&](FrmEditorVolume& d) {
            taper(d.TextInitialVolume, QLatin1String(c.initial));
            taper(d.TextFinalVolume, QLatin1String(c.final_));
            presser(d.CommandOK);
            refuse(&d, c.surInitial ? d.TextInitialVolume : d.TextFinalVolume, c.message);
            // The previous pass ended with an accepted "Ok" and so with 1. Finding 2 here shows
            // that the answer stands at cancelled while the dialog is open, whatever came before.
            EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 2);
            EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, -1);
            // Corrected, the answer goes through.
            taper(d.TextInitialVolume, QStringLiteral("32767"));
            taper(d.TextFinalVolume, QStringLiteral("0"));
            presser(d.CommandOK);
        });
        EXPECT_EQ(FrmEditorVolume::PbIUserResponse, 1);
        // 32767 and 0 are the two ends of the range, and both are accepted.
        EXPECT_EQ(FrmEditorVolume::PbIInitialVolume, 32767);
        EXPECT_EQ(FrmEditorVolume::PbIFinalVolume, 0);
    }
}

TEST_F(NiveauTest, BalanceOpensAtZeroFollowsTheArrowKeysAndHandsBackThePosition)
{
    ouvrir();
    dialogue::repondre<FrmEditorBalance>([](FrmEditorBalance& d) {
        EXPECT_EQ(d.SliderBalance->value(), 0);
        // The slider needs the focus for the keys to move it. Three steps of 1 and one page of 5
        // bring it from 0 to 8.
        d.SliderBalance->setFocus();
        for (int i = 0; i < 3; ++i)
            touche(&d, Qt::Key_Right);
        touche(&d, Qt::Key_PageUp);
        // The result follows the slider while the dialog is still open, before "Ok" is pressed.
        EXPECT_EQ(FrmEditorBalance::PbIBalancePercentage, 8);
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorBalance::PbIUserResponse, 1);
    EXPECT_EQ(FrmEditorBalance::PbIBalancePercentage, 8);
    // The next showing starts again from the centre.
    dialogue::repondre<FrmEditorBalance>([](FrmEditorBalance& d) {
        EXPECT_EQ(d.SliderBalance->value(), 0);
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorBalance::PbIBalancePercentage, 0);
    // Dragged to the left end.
    dialogue::repondre<FrmEditorBalance>([](FrmEditorBalance& d) {
        QSlider* s = d.SliderBalance;
        // At value 0 the handle sits in the middle, so the press takes hold of it. The move goes
        // 50 pixels past the left edge, and the slider stops at its minimum of -100.
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() / 2, s->height() / 2));
        QTest::mouseMove(s, QPoint(-50, s->height() / 2));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(-50, s->height() / 2));
        presser(d.CommandCancel);
    });
    EXPECT_EQ(FrmEditorBalance::PbIUserResponse, 2);
    // Cancel does not undo the position: -100 stays in the result. A caller has to look at
    // PbIUserResponse before using the percentage, as there is no -1 marker like the one the
    // levels have.
    EXPECT_EQ(FrmEditorBalance::PbIBalancePercentage, -100);
}

TEST_F(NiveauTest, SilenceLengthIsHandedBackOrMinusOneAndUnreadableLengthsAreRefused)
{
    ouvrir();
    dialogue::repondre<FrmEditorSilence>([](FrmEditorSilence& d) {
        EXPECT_EQ(d.TextSilenceLength->text(), QStringLiteral("1000"));
        // -1 stands for no answer because 0 is a length that "Ok" accepts, as the next showing
        // confirms.
        EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, -1);
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, 1000);
    dialogue::repondre<FrmEditorSilence>([](FrmEditorSilence& d) {
        taper(d.TextSilenceLength, QStringLiteral("0"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, 0);
    // The length accepted just before was 0, so the -1 that follows comes from this showing and
    // not from an earlier one.
    dialogue::repondre<FrmEditorSilence>([](FrmEditorSilence& d) { presser(d.CommandCancel); });
    EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, -1);

    struct Cas {
        QString texte;
        QString message;
    };
    const Cas cas[] = {
        {QString(), kNumerique},
        {QStringLiteral("2147483648"),
         QStringLiteral("Vous devez saisir une valeur entre 0 et 2147483647 ms")},
        {QStringLiteral("-5"), QStringLiteral("Vous devez saisir une valeur entre 0 et 2147483647 ms")}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        dialogue::repondre<FrmEditorSilence>([&](FrmEditorSilence& d) {
            // Typed where the keys allow it, pasted where they do not.
            taper(d.TextSilenceLength, QString());
            d.TextSilenceLength->insert(c.texte);
            presser(d.CommandOK);
            refuse(&d, d.TextSilenceLength, c.message);
            // The refused text leaves no trace in the result, even while the dialog is still open
            // for a correction.
            EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, -1);
        });
        // Closed by the window manager after the refusal: cancelled.
        EXPECT_EQ(FrmEditorSilence::PbLSilenceLengthInMs, -1);
        EXPECT_EQ(FrmEditorSilence::Charge(), nullptr);
    }
}
