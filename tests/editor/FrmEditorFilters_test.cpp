// The filter dialog: caption and second frequency by filter type at every showing, FIR fields by
// design, digits only from the keyboard, fields checked at "Ok", and a window that only hides.
#include <QClipboard>
#include <QGuiApplication>
#include <QRadioButton>

#include "DialogueFixture.h"
#include "editor/FrmEditorFilters.h"

using dialogue::presser;
using dialogue::repondre;
using dialogue::touche;

namespace {

using Fi = FrmEditorFilters;

// The field emptied with the keys that remove characters here (Backspace is refused).
void vider(QLineEdit* t)
{
    // The click gives the field the focus, End then Shift+Home select the whole text whatever the
    // caret's place, and Delete removes the selection. On an empty field nothing is selected and
    // the keys change nothing.
    QTest::mouseClick(t, Qt::LeftButton);
    QTest::keyClick(t, Qt::Key_End);
    QTest::keyClick(t, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(t, Qt::Key_Delete);
}

}  // namespace

class FiltresTest : public DialogueTest {};

TEST_F(FiltresTest, CaptionAndSecondFrequencyFollowTheTypeAtEveryShowing)
{
    ouvrir();
    struct Cas {
        int32_t type;
        const char* legende;
        bool frequence2;
    };
    // Types 7 and -1 lie outside the numbered filters and must fall in with 3: BAND-STOP, with the
    // second frequency enabled.
    const Cas cas[] = {{0, "Filtre LOW-PASS", false},  {1, "Filtre HIGH-PASS", false},
                       {2, "Filtre BAND-PASS", true},  {3, "Filtre BAND-STOP", true},
                       {7, "Filtre BAND-STOP", true},  {-1, "Filtre BAND-STOP", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.type);
        // The type is a static that has to be set before the showing. The window stays loaded
        // between cases, so the later ones prove that caption and field are worked out again at
        // each showing, not just at load.
        Fi::PbTFilterType = c.type;
        repondre<Fi>([&](Fi& d) {
            EXPECT_EQ(d.windowTitle(), QLatin1String(c.legende));
            EXPECT_EQ(d.TextFrequency2->isEnabled(), c.frequence2);
            EXPECT_TRUE(d.TextFrequency1->isEnabled());
            presser(d.CommandOK);
        });
        EXPECT_EQ(Fi::PbIUserResponse, 1);
        EXPECT_EQ(Fi::PbTFilterType, c.type);  // passed on unchanged
    }
}

TEST_F(FiltresTest, FirstShowingThenDesignsAndTextsKept)
{
    ouvrir();
    Fi::PbTFilterType = 0;
    repondre<Fi>([&](Fi& d) {
        EXPECT_TRUE(d.OptionBessel->isChecked());
        EXPECT_FALSE(d.TextGain->isEnabled());
        EXPECT_FALSE(d.TextCutoffWidth->isEnabled());
        presser(d.CommandOK);
    });
    EXPECT_EQ(Fi::PbIUserResponse, 1);
    EXPECT_EQ(Fi::PbTFilterName, 0);
    Fi* d = Fi::Charge();
    ASSERT_NE(d, nullptr);
    // The four texts are checked as one string: gain 100 and width 1000 end it, which leaves
    // "10004000" for the two frequencies.
    EXPECT_EQ(d->TextFrequency1->text() + d->TextFrequency2->text() + d->TextGain->text() +
                  d->TextCutoffWidth->text(),
              QStringLiteral("100040001001000"));

    Fi::PbTFilterType = 2;
    repondre<Fi>([&](Fi& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Filtre BAND-PASS"));
        QTest::mouseClick(d.OptionHamming, Qt::LeftButton);
        EXPECT_TRUE(d.TextGain->isEnabled());
        EXPECT_TRUE(d.TextCutoffWidth->isEnabled());
        dialogue::taper(d.TextGain, QString());  // Backspace is refused: the text stays
        EXPECT_EQ(d.TextGain->text(), QStringLiteral("100"));
        vider(d.TextGain);
        // Only the digits get through: the letter, minus, comma and full stop are dropped, so
        // "8a-,.5" leaves "85".
        QTest::keyClicks(d.TextGain, QStringLiteral("8a-,.5"));
        EXPECT_EQ(d.TextGain->text(), QStringLiteral("85"));
        QTest::mouseClick(d.OptionButterworth, Qt::LeftButton);
        EXPECT_FALSE(d.TextGain->isEnabled());
        EXPECT_EQ(d.TextGain->text(), QStringLiteral("85"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(Fi::PbTFilterName, 1);
    // "Abandonner" hides too; the next showing keeps the design and the texts.
    repondre<Fi>([&](Fi& d) {
        EXPECT_TRUE(d.OptionButterworth->isChecked());
        QTest::mouseClick(d.OptionKaiser, Qt::LeftButton);
        presser(d.CommandCancel);
    });
    EXPECT_EQ(Fi::PbIUserResponse, 2);
    // The design number is handed over at "Ok" alone. Kaiser was clicked before "Abandonner", so
    // the static still says 1 (Butterworth), while the button stays checked and the next "Ok"
    // gives 6.
    EXPECT_EQ(Fi::PbTFilterName, 1);
    repondre<Fi>([&](Fi& d) {
        EXPECT_TRUE(d.OptionKaiser->isChecked());
        EXPECT_EQ(d.TextGain->text(), QStringLiteral("85"));
        presser(d.CommandOK);
    });
    EXPECT_EQ(Fi::PbTFilterName, 6);
}

TEST_F(FiltresTest, FieldsThatDoNotReadAreRefusedAtOk)
{
    ouvrir();
    Fi::PbTFilterType = 3;
    struct Cas {
        const char* colle;  // pasted: the keyboard alone types digits only
        bool refuse;
    };
    // Digits alone do not make a text acceptable: the long run of nines is refused like the
    // malformed ones. Zero passes.
    const Cas cas[] = {{"", true},
                       {"12a", true},
                       {"1,2,3", true},
                       {"-", true},
                       {"99999999999999999999999999999999999999999999", true},
                       {"0", false},
                       {"48000", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.colle);
        repondre<Fi>([&](Fi& d) {
            // Choosing Hamming in each case fixes the design number expected below at 2, whatever
            // the previous showing left checked.
            QTest::mouseClick(d.OptionHamming, Qt::LeftButton);
            vider(d.TextFrequency2);
            QGuiApplication::clipboard()->setText(QLatin1String(c.colle));
            QTest::keyClick(d.TextFrequency2, Qt::Key_V, Qt::ControlModifier);
            presser(d.CommandOK);
            if (c.refuse) {
                refuse(&d, d.TextFrequency2, QStringLiteral("Vous devez saisir une valeur numérique"));
                // The field is not emptied here, so the digits must replace the refused text:
                // "12a" with 4000 added to it would be refused again and the showing would not end
                // with 1.
                QTest::keyClicks(d.TextFrequency2, QStringLiteral("4000"));
                presser(d.CommandOK);
            }
        });
        EXPECT_EQ(Fi::PbIUserResponse, 1);
        EXPECT_EQ(Fi::PbTFilterName, 2);
    }
    // A field the chosen filter does not use takes back its designed text.
    repondre<Fi>([&](Fi& d) {
        // Hamming is still checked from the last case, so the width can be edited. It must be
        // emptied before Bessel is clicked, which disables it. "Ok" then accepts the empty field
        // and puts 1000 back.
        vider(d.TextCutoffWidth);
        QTest::mouseClick(d.OptionBessel, Qt::LeftButton);
        presser(d.CommandOK);
    });
    EXPECT_EQ(Fi::PbIUserResponse, 1);
    EXPECT_EQ(Fi::Charge()->TextCutoffWidth->text(), QStringLiteral("1000"));
    // Even the five refused texts led to no request for a message box.
    EXPECT_TRUE(boites_.requests().empty());
}
