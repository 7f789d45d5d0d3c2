// The silence removal and normalisation dialogs, whose commands read their controls once they are
// hidden: what "Ok" hands back from the threshold and length boxes, and the normalisation levels
// "Ok" refuses.
#include <QCheckBox>

#include "DialogueFixture.h"
#include "editor/FrmEditorNormalize.h"
#include "editor/FrmEditorSilenceRemove.h"

using dialogue::presser;
using dialogue::taper;

// Adds no members; it only gives these tests their own suite name on top of the shared dialogue
// fixture.
class SilencesTest : public DialogueTest {};

// Each threshold text gives two results: PbSgSilenceThreshold keeps the decimals, while
// PbISilenceThreshold is rounded to the nearest integer with halves going to the even one. So
// -12.5 gives -12, -13.5 gives -14 and -0.25 gives 0. Plain truncation would fail on -13.5.
TEST_F(SilencesTest, ThresholdIsHandedBackAsTheLevelTheBoxShows)
{
    ouvrir();
    struct Cas {
        QString seuil;  // pasted
        QString duree;
        int16_t rendSeuil;
        float seuilApplique;
        int32_t rendDuree;
    };
    const Cas cas[] = {
        {QStringLiteral("-50"), QStringLiteral("500"), -50, -50.0f, 500},
        {QStringLiteral("0"), QStringLiteral("0"), 0, 0.0f, 0},
        {QStringLiteral("-96"), QStringLiteral("2147483647"), -96, -96.0f, 2147483647},
        // "," and "." alike as the decimal point; the level applied keeps its decimals.
        {QStringLiteral("-12.5"), QStringLiteral("99"), -12, -12.5f, 99},
        {QStringLiteral("-13,5"), QStringLiteral("500"), -14, -13.5f, 500},
        {QStringLiteral(" -0,25 "), QStringLiteral("500"), 0, -0.25f, 500},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.seuil.toStdString() + " " + c.duree.toStdString());
        // From the second pass on, the previous Ok has left the dialog loaded but hidden, so it is
        // closed before it is shown again.
        FrmEditorSilenceRemove::Fermer();
        dialogue::repondre<FrmEditorSilenceRemove>([&](FrmEditorSilenceRemove& d) {
            taper(d.TextSilenceThreshold, QString());
            // taper with an empty string leaves the box empty. insert then adds the text without
            // key events, so the filter on typed characters has no say and the spaces of " -0,25 "
            // reach the reading done by "Ok".
            d.TextSilenceThreshold->insert(c.seuil);
            taper(d.TextSilenceMinLength, QString());
            d.TextSilenceMinLength->insert(c.duree);
            presser(d.CommandOK);
        });
        EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 1);
        EXPECT_EQ(FrmEditorSilenceRemove::PbISilenceThreshold, c.rendSeuil);
        EXPECT_FLOAT_EQ(FrmEditorSilenceRemove::PbSgSilenceThreshold, c.seuilApplique);
        EXPECT_EQ(FrmEditorSilenceRemove::PbLSilenceMinLengthInMs, c.rendDuree);
        // Hidden: the command reads the portions from the boxes.
        FrmEditorSilenceRemove* d = FrmEditorSilenceRemove::Charge();
        // Charge gives the loaded dialog or null. The fatal form ends the test here, before the
        // pointer is used below.
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isVisible());
        // The test does not touch these boxes, so this is the state the dialog opens with: first
        // and third portions ticked, second not.
        EXPECT_TRUE(d->CheckPortion[0]->isChecked());
        EXPECT_FALSE(d->CheckPortion[1]->isChecked());
        EXPECT_TRUE(d->CheckPortion[2]->isChecked());
    }
}

TEST_F(SilencesTest, EmptyOrGarbledBoxesAreRefusedRatherThanReadAsZero)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 6"));
    struct Cas {
        QString seuil;  // pasted where the keys would refuse it
        QString duree;
        bool seuilRefuse;  // otherwise the length is
    };
    // In each row one box is at fault and the other holds a good value, so the refusal can only
    // come from the box named. The length box takes plain digits: 1e3 is not read as 1000, nor
    // &H10 as 16.
    const Cas cas[] = {
        {QString(), QStringLiteral("500"), true},
        {QStringLiteral("  "), QStringLiteral("500"), true},
        {QStringLiteral("-12.5dB"), QStringLiteral("500"), true},
        {QStringLiteral("-"), QStringLiteral("500"), true},
        {QStringLiteral("-1,2,3"), QStringLiteral("500"), true},
        {QStringLiteral("-5-"), QStringLiteral("500"), true},
        {QStringLiteral("-50"), QString(), false},
        {QStringLiteral("-50"), QStringLiteral("abc"), false},
        {QStringLiteral("-50"), QStringLiteral("1e3"), false},
        {QStringLiteral("-50"), QStringLiteral("&H10"), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.seuil.toStdString() + " / " + c.duree.toStdString());
        FrmEditorSilenceRemove::Fermer();
        dialogue::repondre<FrmEditorSilenceRemove>([&](FrmEditorSilenceRemove& d) {
            taper(d.TextSilenceThreshold, QString());
            d.TextSilenceThreshold->insert(c.seuil);
            taper(d.TextSilenceMinLength, QString());
            d.TextSilenceMinLength->insert(c.duree);
            presser(d.CommandOK);
            // A refused "Ok" leaves the dialog open, which is why Cancel can still be pressed next
            // and make the answer 2 instead of 1.
            refuse(&d, c.seuilRefuse ? d.TextSilenceThreshold : d.TextSilenceMinLength,
                   QStringLiteral("Vous devez saisir une valeur numérique"));
            presser(d.CommandCancel);
        });
        EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 2);
    }
}

TEST_F(SilencesTest, ThresholdsAndLengthsOutOfRangeAreRefusedWithARangeTheBoxTakes)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 7"));
    // The results are given known values first. A refusal followed by Cancel has to leave them
    // alone, so each pass compares with -50 and 500 again.
    FrmEditorSilenceRemove::PbISilenceThreshold = -50;
    FrmEditorSilenceRemove::PbLSilenceMinLengthInMs = 500;
    const QString seuil = QStringLiteral("Vous devez saisir une valeur entre -96 et 0 dB");
    const QString duree = QStringLiteral("Vous devez saisir une valeur entre 0 et 2147483647 ms");
    // A length with decimals has its own wording: 3,99 lies within the range, but it is neither
    // rounded to 4 nor cut to 3.
    const QString entiere = QStringLiteral("Vous devez saisir une valeur entière entre 0 et 2147483647 ms");
    struct Cas {
        const char* seuil;  // typed
        const char* duree;
        bool seuilRefuse;  // otherwise the length is
        QString message;
    };
    // A positive level is not taken for its opposite; the range named is one the box takes.
    const Cas cas[] = {
        {"97", "500", true, seuil},          {"50", "500", true, seuil},
        {"-97", "500", true, seuil},         {"-96,6", "500", true, seuil},
        {"-99999999", "500", true, seuil},   {"0,5", "500", true, seuil},
        {"-40", "2147483648", false, duree}, {"-40", "99999999999", false, duree},
        {"-40", "3,99", false, entiere},
    };
    // The limits apply to the decimal value, before any rounding: 0,5 would round to 0 and -96,6
    // would be cut to -96, both within range, yet both are refused. The length 2147483648 is one
    // more than an int32_t holds, and it gets the range message rather than wrapping to a negative
    // number.
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.seuil) + " / " + c.duree);
        dialogue::repondre<FrmEditorSilenceRemove>([&](FrmEditorSilenceRemove& d) {
            taper(d.TextSilenceThreshold, QLatin1String(c.seuil));
            taper(d.TextSilenceMinLength, QLatin1String(c.duree));
            presser(d.CommandOK);
            refuse(&d, c.seuilRefuse ? d.TextSilenceThreshold : d.TextSilenceMinLength, c.message);
            presser(d.CommandCancel);
        });
        EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 2);
        EXPECT_EQ(FrmEditorSilenceRemove::PbISilenceThreshold, -50);
        EXPECT_EQ(FrmEditorSilenceRemove::PbLSilenceMinLengthInMs, 500);
        // Cancel unloads the dialog, whereas "Ok" keeps it loaded and hidden for the command to
        // read.
        EXPECT_EQ(FrmEditorSilenceRemove::Charge(), nullptr);
    }
}

// The text goes in key by key here, so characters the threshold box does not take are dropped on
// the way: "-13,5 dB" leaves "-13,5", without the space or the letters. The same kind of text is
// refused when it is pasted.
TEST_F(SilencesTest, ATypedThresholdShowsAndHandsBackItsSignAndDecimalPoint)
{
    ouvrir();
    struct Cas {
        const char* tape;
        QString affiche;
        float rendu;
    };
    const Cas cas[] = {
        {"-12.5dB", QStringLiteral("-12.5"), -12.5f},
        {"-13,5 dB", QStringLiteral("-13,5"), -13.5f},
        {"-60", QStringLiteral("-60"), -60.0f},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tape);
        QString affiche;
        dialogue::repondre<FrmEditorSilenceRemove>([&](FrmEditorSilenceRemove& d) {
            taper(d.TextSilenceThreshold, QLatin1String(c.tape));
            // Read before "Ok", so that it shows the effect of the keys alone.
            affiche = d.TextSilenceThreshold->text();
            presser(d.CommandOK);
        });
        EXPECT_EQ(affiche, c.affiche);
        EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 1);
        EXPECT_FLOAT_EQ(FrmEditorSilenceRemove::PbSgSilenceThreshold, c.rendu);
    }
}

// Only the target has to be greater than 0: the second row passes with 0,5 as the target and 0 as
// the lower level.
TEST_F(SilencesTest, NormalisationRefusesLevelsThatDoNotReadAndATargetOfZeroOrLess)
{
    ouvrir();
    e()->setWindowTitle(QStringLiteral("Cart 8"));
    const QString numerique = QStringLiteral("Vous devez saisir une valeur numérique");
    const QString superieure = QStringLiteral("Vous devez saisir une valeur supérieure à 0");
    // These values index both textes and boites, so the three have to keep the same order.
    enum { Cible, Sous, Dessus };
    struct Cas {
        const char* textes[3];
        // Index of the box that "Ok" refuses, or -1 when the row is accepted.
        int refuse;
        QString message;
    };
    const Cas cas[] = {
        {{"98", "85", "99"}, -1, {}},
        {{"0,5", "0", "100,25"}, -1, {}},
        {{"", "85", "99"}, Cible, numerique},
        {{"abc", "85", "99"}, Cible, numerique},
        {{"0", "85", "99"}, Cible, superieure},
        {{"-3", "85", "99"}, Cible, superieure},
        {{"98", "8.5", "99"}, -1, {}},
        {{"98", "8.5.", "99"}, Sous, numerique},
        {{"98", "85", "1,2,3"}, Dessus, numerique},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.textes[0]) + " " + c.textes[1] + " " + c.textes[2]);
        dialogue::repondre<FrmEditorNormalize>([&](FrmEditorNormalize& d) {
            QLineEdit* boites[3] = {d.TextNormalizeTarget, d.TextNormalizeBelow, d.TextNormalizeAbove};
            for (int i = 0; i < 3; ++i)
                taper(boites[i], QLatin1String(c.textes[i]));
            presser(d.CommandOK);
            if (c.refuse >= 0) {
                refuse(&d, boites[c.refuse], c.message);
                presser(d.CommandCancel);
            }
        });
        EXPECT_EQ(FrmEditorNormalize::PbIUserResponse, c.refuse >= 0 ? 2 : 1);
        // What the command reads from the hidden window after an "Ok".
        FrmEditorNormalize* d = FrmEditorNormalize::Charge();
        // This holds for the refused rows too: unlike the silence removal dialog, this one is
        // still loaded after Cancel.
        ASSERT_NE(d, nullptr);
        if (c.refuse < 0) {
            // Only the return value of LireDecimal counts here, as it tells whether the text
            // reads; the number left in valeur is not compared.
            float valeur = 0.0f;
            for (QLineEdit* b : {d->TextNormalizeTarget, d->TextNormalizeBelow, d->TextNormalizeAbove})
                EXPECT_TRUE(DialogueEditeur::LireDecimal(b->text(), valeur));
        }
    }
}
