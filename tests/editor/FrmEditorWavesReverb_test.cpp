// The reverb dialog: its texts at each showing, the four values handed back, and the limits "Ok"
// applies in the order of the fields, the French decimal comma included.
#include "editor/FrmEditorWavesReverb.h"
#include "DialogueFixture.h"

using dialogue::presser;
using dialogue::taper;

class ReverbTest : public DialogueTest {};

// The dialog starts with values that lie within its own limits, so "Ok" passes without any typing.
// The ratio is shown with a comma, and 44 is the character code of that comma.
TEST_F(ReverbTest, OkAtOnceHandsBackTheDesignedValues)
{
    ouvrir();
    dialogue::repondre<FrmEditorWavesReverb>([](FrmEditorWavesReverb& d) {
        EXPECT_EQ(d.TextInputGain->text(), QStringLiteral("0"));
        EXPECT_EQ(d.TextReverbMix->text(), QStringLiteral("0"));
        EXPECT_EQ(d.TextReverbTime->text(), QStringLiteral("1000"));
        EXPECT_EQ(d.TextfHighFreqRTRatio->text(), QStringLiteral("0,001"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(FrmEditorWavesReverb::PbIUserResponse, 1);
    // 0 and 1000 have exact float forms and can be compared with plain equality. 0.001 has none,
    // hence the tolerant comparison for the ratio.
    EXPECT_EQ(FrmEditorWavesReverb::PbSgInGain, 0.0f);
    EXPECT_EQ(FrmEditorWavesReverb::PbSgReverbMix, 0.0f);
    EXPECT_EQ(FrmEditorWavesReverb::PbSgReverbTime, 1000.0f);
    EXPECT_FLOAT_EQ(FrmEditorWavesReverb::PbSgHighFreqRTRatio, 0.001f);
    EXPECT_EQ(FrmEditorWavesReverb::PbIDecimalSeparator, 44);
    // The dialog is unloaded after "Ok"; the static members are what remains of the answer.
    EXPECT_EQ(FrmEditorWavesReverb::Charge(), nullptr);
}

TEST_F(ReverbTest, EachValueIsCheckedAgainstItsLimitsAndOnlyTheFirstFailureIsShown)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 5"));
    const QString numerique = QStringLiteral("Vous devez saisir une valeur numérique");
    // Indexes into textes and boites, in the order in which "Ok" checks the fields.
    enum Champ { Gain, Mixe, Duree, Proportion };
    struct Cas {
        const char* textes[4];
        int refuse;  // -1: accepted
        QString message;
    };
    // The rows place both ends of each range: -96 to 0 for the gain and the mix, 0 to 3000 for the
    // time, 0 to 1 for the ratio. The ends themselves are accepted, while -96,5 or 3001 is not.
    const Cas cas[] = {
        {{"-96", "0", "3000", "1"}, -1, {}},
        {{"0", "-96", "0", "0"}, -1, {}},
        {{"-96,5", "0", "1000", "0"}, Gain, QStringLiteral("Gain: Valeur hors limites")},
        {{"0", "-97", "1000", "0"}, Mixe, QStringLiteral("Mixe: Valeur hors limites")},
        {{"0", "1", "1000", "0"}, Mixe, QStringLiteral("Mixe: Valeur hors limites")},
        {{"0", "0", "3001", "0"}, Duree, QStringLiteral("Durée: Valeur hors limites")},
        {{"0", "0", "1000", "1,5"}, Proportion, QStringLiteral("Proportion: Valeur hors limites")},
        {{"0", "0", "-1", "0"}, Duree, QStringLiteral("Durée: Valeur hors limites")},
        // Two values out: the first only.
        {{"5", "0", "5000", "0"}, Gain, QStringLiteral("Gain: Valeur hors limites")},
        // Texts that do not read are refused, not replaced by an earlier value.
        {{"0", "", "1000", "0"}, Mixe, numerique},
        {{"0", "0", "-", "0"}, Duree, numerique},
        {{"0", "0", "1000", "0,0,1"}, Proportion, numerique},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.textes[0]) + " " + c.textes[1] + " " + c.textes[2] + " " + c.textes[3]);
        // Set to 0 so that the 1 or 2 of the previous pass cannot satisfy the check at the end of
        // this one.
        FrmEditorWavesReverb::PbIUserResponse = 0;
        dialogue::repondre<FrmEditorWavesReverb>([&](FrmEditorWavesReverb& d) {
            QLineEdit* boites[4] = {d.TextInputGain, d.TextReverbMix, d.TextReverbTime,
                                    d.TextfHighFreqRTRatio};
            for (int i = 0; i < 4; ++i)
                taper(boites[i], QLatin1String(c.textes[i]));
            presser(d.CommandOK);
            if (c.refuse >= 0) {
                refuse(&d, boites[c.refuse], c.message);
                presser(d.CommandCancel);
            } else {
                // An accepted row must raise no message. The accepted rows come first in the
                // table, so no earlier refusal of this test can be waiting in the list.
                EXPECT_TRUE(boites_.requests().empty());
            }
        });
        EXPECT_EQ(FrmEditorWavesReverb::PbIUserResponse, c.refuse >= 0 ? 2 : 1);
    }
    // The last accepted values.
    dialogue::repondre<FrmEditorWavesReverb>([](FrmEditorWavesReverb& d) {
        // Only the gain and the ratio are typed; the other two boxes keep the values they open
        // with, which are within limits.
        taper(d.TextInputGain, QStringLiteral("-12,5"));
        taper(d.TextfHighFreqRTRatio, QStringLiteral("0,75"));
        presser(d.CommandOK);
    });
    EXPECT_FLOAT_EQ(FrmEditorWavesReverb::PbSgInGain, -12.5f);
    EXPECT_FLOAT_EQ(FrmEditorWavesReverb::PbSgHighFreqRTRatio, 0.75f);
}
