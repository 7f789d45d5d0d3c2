// The click, hiss and voice removal dialogs: the designed values handed back at once, the checks
// of "Ok" in the order of the fields, the hiss dialog's key filter, and the voice dialog's sliders
// with their labels.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "DialogueFixture.h"
#include "editor/FrmEditorDeClick.h"
#include "editor/FrmEditorDeHiss.h"
#include "editor/FrmEditorVocalRemoval.h"

using dialogue::presser;
using dialogue::taper;
using dialogue::touche;

namespace {

// Expected when the text is no number at all, such as an empty box or a lone "-". A number too
// large for its field gets the range message instead.
const QString kNumerique = QStringLiteral("Vous devez saisir une valeur numérique");

}  // namespace

// Adds nothing to its base; it groups the tests of the three dialogs under one suite name.
class RetirerTest : public DialogueTest {};

// A first showing accepted at once gives the designed values, then each row gets a showing of its
// own. Answers are read from the dialog's static members after it has closed: response 1 for an
// accepted "Ok", 2 for a dialog left by Esc after a refusal.
TEST_F(RetirerTest, DeClickHandsBackItsValuesAndRefusesOutOfRangeOnesInOrder)
{
    ouvrir();
    dialogue::repondre<FrmEditorDeClick>([](FrmEditorDeClick& d) { presser(d.CommandOK); });
    EXPECT_EQ(FrmEditorDeClick::PbIUserResponse, 1);
    EXPECT_EQ(FrmEditorDeClick::PbLSensitivity, 99);
    EXPECT_EQ(FrmEditorDeClick::PbLGroupSensitivity, 0);
    EXPECT_EQ(FrmEditorDeClick::PbTRecoverPitch, 1);

    const QString horsLimites = QStringLiteral("Vous devez saisir une valeur entre 0 et 100");
    struct Cas {
        const char* sensibilite;
        const char* regroupement;
        int refuse;  // 0 sensitivity, 1 grouping, -1 accepted
        QString message;
    };
    // The accepted rows sit on both limits, 0 and 100. In "101"/"101" both fields are wrong and
    // the sensitivity must be the one reported, which fixes the order of the checks. Comma and
    // point are both recognised as decimal separators, so "12,5" and "0.5" get the whole-number
    // message and not the non-numeric one.
    const Cas cas[] = {
        {"0", "100", -1, {}},
        {"100", "0", -1, {}},
        {"101", "101", 0, horsLimites},
        {"50", "101", 1, horsLimites},
        {"", "0", 0, kNumerique},
        {"5", "99999999999", 1, horsLimites},
        // A fraction is refused, not rounded: the value used is the one the box shows.
        {"12,5", "0", 0, QStringLiteral("Vous devez saisir une valeur entière entre 0 et 100")},
        {"12", "0.5", 1, QStringLiteral("Vous devez saisir une valeur entière entre 0 et 100")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.sensibilite) + "/" + c.regroupement);
        dialogue::repondre<FrmEditorDeClick>([&](FrmEditorDeClick& d) {
            taper(d.TextSensitivity, QLatin1String(c.sensibilite));
            taper(d.TextGroupSensitivity, QLatin1String(c.regroupement));
            // The box is checked at each showing, so one click clears it and an accepted row hands
            // back 0. Were the state kept between showings, the second accepted row would give 1.
            // The click is aimed at the left edge, where the check mark is, because the middle of
            // a wide check box may lie outside its clickable part.
            QTest::mouseClick(d.CheckRecoverPitch, Qt::LeftButton, {},
                              QPoint(6, d.CheckRecoverPitch->height() / 2));
            presser(d.CommandOK);
            // A refused "Ok" leaves the dialog open on the faulty field, so the row has to close
            // it itself.
            if (c.refuse >= 0) {
                refuse(&d, c.refuse == 0 ? d.TextSensitivity : d.TextGroupSensitivity, c.message);
                touche(&d, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(FrmEditorDeClick::PbIUserResponse, c.refuse >= 0 ? 2 : 1);
        // Values are compared for accepted rows only; a refused row is judged by its message and
        // its response.
        if (c.refuse < 0) {
            EXPECT_EQ(FrmEditorDeClick::PbLSensitivity, QByteArray(c.sensibilite).toInt());
            EXPECT_EQ(FrmEditorDeClick::PbLGroupSensitivity, QByteArray(c.regroupement).toInt());
            EXPECT_EQ(FrmEditorDeClick::PbTRecoverPitch, 0);
        }
    }
}

// Follows the same plan as the click dialog's test, with four fields: the designed values, then
// one showing per row, then a negative number that never passed through the keyboard.
TEST_F(RetirerTest, DeHissHandsBackItsValuesAndChecksEachInTurn)
{
    ouvrir();
    dialogue::repondre<FrmEditorDeHiss>([](FrmEditorDeHiss& d) {
        EXPECT_EQ(d.ComboWindowType->currentText(), QStringLiteral("HANNING"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorDeHiss::PbIUserResponse, 1);
    // The value handed back is the position in the list: HANNING is entry 4, and the arrow-key
    // test below gets 3 after moving up one.
    EXPECT_EQ(FrmEditorDeHiss::PbTWindowType, 4);
    EXPECT_EQ(FrmEditorDeHiss::PbLWindowSize, 1024);
    EXPECT_EQ(FrmEditorDeHiss::PbLNoiseGain, -40);
    EXPECT_FLOAT_EQ(FrmEditorDeHiss::PbSgAttackDecayTimeInSec, 0.2f);
    EXPECT_EQ(FrmEditorDeHiss::PbLFrequencySmoothing, 370);

    const QString positive = QStringLiteral("Vous devez saisir une valeur positive");
    const QString gain = QStringLiteral("Vous devez saisir une valeur entre 0 et -100 dB");
    // The order must match both textes and the array of boxes below, because refuse indexes the
    // boxes directly; -1 marks an accepted row.
    enum { Taille, Gain, Attaque, Frequence };
    struct Cas {
        const char* textes[4];
        int refuse;
        QString message;
    };
    // Each refused row has a single wrong field, so the box reported can only be that one. For the
    // gain, -100 and 0 are accepted while -101 and 1, one step beyond each limit, are refused.
    // "-40,5" lies within the range and is still refused, for its fraction.
    const Cas cas[] = {
        {{"0", "-100", "0", "0"}, -1, {}},
        {{"4096", "0", "1500", "20000"}, -1, {}},
        {{"1024", "-101", "200", "370"}, Gain, gain},
        {{"1024", "1", "200", "370"}, Gain, gain},
        {{"1024", "-", "200", "370"}, Gain, kNumerique},
        // Every field is whole: a fraction is refused, not rounded.
        {{"1024", "-40,5", "200", "370"}, Gain, QStringLiteral("Vous devez saisir une valeur entière")},
        {{"1024", "-40", "200.5", "370"}, Attaque, QStringLiteral("Vous devez saisir une valeur entière")},
        {{"", "-40", "200", "370"}, Taille, kNumerique},
        {{"1024", "-40", "", "370"}, Attaque, kNumerique},
        // Too large for its 32-bit field: the range, not "numérique".
        {{"99999999999", "-40", "200", "370"},
         Taille,
         QStringLiteral("Vous devez saisir une valeur entre 0 et 2147483647")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.textes[0]) + " " + c.textes[1] + " " + c.textes[2] + " " + c.textes[3]);
        dialogue::repondre<FrmEditorDeHiss>([&](FrmEditorDeHiss& d) {
            QLineEdit* boites[4] = {d.TextWindowSize, d.TextNoiseGain, d.TextAttackDecayTime,
                                    d.TextFreqSmoothing};
            for (int i = 0; i < 4; ++i)
                taper(boites[i], QLatin1String(c.textes[i]));
            presser(d.CommandOK);
            if (c.refuse >= 0) {
                refuse(&d, boites[c.refuse], c.message);
                presser(d.CommandCancel);
            }
        });
        EXPECT_EQ(FrmEditorDeHiss::PbIUserResponse, c.refuse >= 0 ? 2 : 1);
        if (c.refuse < 0) {
            EXPECT_EQ(FrmEditorDeHiss::PbLWindowSize, QByteArray(c.textes[0]).toInt());
            EXPECT_EQ(FrmEditorDeHiss::PbLNoiseGain, QByteArray(c.textes[1]).toInt());
            // The box holds milliseconds and the result is in seconds: "1500" comes back as 1.5.
            // The division is done in double and then narrowed, hence the float comparison.
            EXPECT_FLOAT_EQ(FrmEditorDeHiss::PbSgAttackDecayTimeInSec,
                            static_cast<float>(QByteArray(c.textes[2]).toInt() / 1000.0));
            EXPECT_EQ(FrmEditorDeHiss::PbLFrequencySmoothing, QByteArray(c.textes[3]).toInt());
        }
    }

    // Pasted into a digits-only box: checked at "Ok".
    dialogue::repondre<FrmEditorDeHiss>([&](FrmEditorDeHiss& d) {
        // The box is emptied first so that the text becomes exactly "-5". QLineEdit::insert sends
        // no key events, so a filter on typed keys does not see the minus sign, and the refusal
        // has to come from "Ok".
        taper(d.TextFreqSmoothing, QString());
        d.TextFreqSmoothing->insert(QStringLiteral("-5"));
        presser(d.CommandOK);
        refuse(&d, d.TextFreqSmoothing, positive);
    });
}

// A combo box normally jumps to an entry matching a typed letter. Here the index must stay at 4
// after "bw", while Up still moves it to 3, the value "Ok" then hands back.
TEST_F(RetirerTest, DeHissListTakesArrowsButNoTypedLetters)
{
    ouvrir();
    dialogue::repondre<FrmEditorDeHiss>([](FrmEditorDeHiss& d) {
        d.ComboWindowType->setFocus();
        QTest::keyClicks(d.ComboWindowType, QStringLiteral("bw"));
        EXPECT_EQ(d.ComboWindowType->currentIndex(), 4);
        touche(&d, Qt::Key_Up);
        EXPECT_EQ(d.ComboWindowType->currentIndex(), 3);
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorDeHiss::PbTWindowType, 3);
}

// Three showings: the designed values, each slider driven to one end, then a cancel. The values
// have no text box to check, so the ends of the sliders are the limits: 20 Hz at the low end of
// the cutoff, 200% at the high end of the gain, 0% for the attenuation.
TEST_F(RetirerTest, VocalRemovalSlidersBoundTheValuesAndTheirLabelsFollow)
{
    ouvrir();
    dialogue::repondre<FrmEditorVocalRemoval>([](FrmEditorVocalRemoval& d) {
        EXPECT_EQ(d.LabelVoiceAttenuation->text(), QStringLiteral("Atténuation de la voix: 100%"));
        EXPECT_EQ(d.LabelGain->text(), QStringLiteral("Gain: 100%"));
        EXPECT_EQ(d.LabelCutoffFreq->text(), QStringLiteral("Fréquence de Cutoff: 200 Hz"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorVocalRemoval::PbIAttenuation, 100);
    EXPECT_EQ(FrmEditorVocalRemoval::PbIGain, 100);
    EXPECT_EQ(FrmEditorVocalRemoval::PbLCutoffFreq, 200);

    dialogue::repondre<FrmEditorVocalRemoval>([](FrmEditorVocalRemoval& d) {
        d.sldCutoffFreq->setFocus();
        touche(&d, Qt::Key_Home);
        EXPECT_EQ(d.LabelCutoffFreq->text(), QStringLiteral("Fréquence de Cutoff: 20 Hz"));
        d.sldGain->setFocus();
        touche(&d, Qt::Key_End);
        EXPECT_EQ(d.LabelGain->text(), QStringLiteral("Gain: 200%"));
        // Dragged: the label follows the thumb before the release.
        QSlider* s = d.sldAttenuation;
        // At 100% the thumb is at the right end, so a press 4 pixels from that edge takes hold of
        // it. Moving to x = -40, well past the left edge, brings the value down to its minimum of
        // 0 whatever the slider's width.
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(s->width() - 4, s->height() / 2));
        QTest::mouseMove(s, QPoint(-40, s->height() / 2));
        EXPECT_EQ(d.LabelVoiceAttenuation->text(), QStringLiteral("Atténuation de la voix: 0%"));
        // Released at the point the drag had reached, so the release itself does not move the
        // value.
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(-40, s->height() / 2));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorVocalRemoval::PbIAttenuation, 0);
    EXPECT_EQ(FrmEditorVocalRemoval::PbIGain, 200);
    EXPECT_EQ(FrmEditorVocalRemoval::PbLCutoffFreq, 20);

    // "Abandonner" changes no value, and the next showing starts from the design.
    dialogue::repondre<FrmEditorVocalRemoval>([](FrmEditorVocalRemoval& d) {
        // The last accepted gain was 200, so reading 100 here shows that the slider is not set
        // from the previous answer.
        EXPECT_EQ(d.sldGain->value(), 100);
        d.sldGain->setFocus();
        touche(&d, Qt::Key_Home);
        presser(d.CommandCancel);
    });
    EXPECT_EQ(FrmEditorVocalRemoval::PbIUserResponse, 2);
    // Home had moved the slider away from 100 before the cancel. The 200 still found here is the
    // earlier accepted answer, different from both the starting position and the low end, so a
    // write made by the cancel would show.
    EXPECT_EQ(FrmEditorVocalRemoval::PbIGain, 200);
}
