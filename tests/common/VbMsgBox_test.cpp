#include <QLabel>
#include <gtest/gtest.h>

#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "support/BoxScript.h"

TEST(VbMsgBox, TheHookAnswersAndSeesTextTitleAndStyle)
{
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    const int style = Vb::vbYesNo + Vb::vbQuestion + Vb::vbDefaultButton2;
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Voulez-vous quitter le programme ?"), style, QStringLiteral("Veltaro Trelvin")),
              Vb::vbNo);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous quitter le programme ?"));
    EXPECT_EQ(boxes.requests()[0].title, QStringLiteral("Veltaro Trelvin"));
    EXPECT_EQ(boxes.requests()[0].style, style);

    // Without a queued answer the default button answers; an empty title is the program's name.
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("?"), Vb::vbYesNoCancel + Vb::vbDefaultButton3), Vb::vbCancel);
    EXPECT_EQ(boxes.requests()[1].title, QStringLiteral("KX7_Trelvin"));
}

TEST(VbMsgBox, DefaultButtons)
{
    struct Case {
        int style;
        int expected;
    };
    const Case cases[] = {
        {Vb::vbOKOnly, Vb::vbOK},
        {Vb::vbOKCancel + Vb::vbDefaultButton2, Vb::vbCancel},
        {Vb::vbYesNo + Vb::vbExclamation, Vb::vbYes},
        {Vb::vbYesNo + Vb::vbDefaultButton2, Vb::vbNo},
        {Vb::vbAbortRetryIgnore + Vb::vbDefaultButton3, Vb::vbIgnore},
        {Vb::vbRetryCancel + Vb::vbCritical, Vb::vbRetry},
        {Vb::vbOKOnly + Vb::vbDefaultButton3, Vb::vbOK},  // beyond the buttons: the last one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vb::DefaultButton(c.style), c.expected) << c.style;
}

TEST(VbInputBox, CancelGivesEmptyTextAndMaskedIsPassedOn)
{
    BoxScript boxes;
    boxes.answerInput(QStringLiteral("secret"));
    bool cancelled = true;
    EXPECT_EQ(Vb::InputBox(QStringLiteral("Mot de passe"), QString(), QString(), true, &cancelled),
              QStringLiteral("secret"));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(boxes.requests()[0].masked);

    boxes.answerInput(QStringLiteral("ignored"), Vb::vbCancel);
    EXPECT_EQ(Vb::InputBox(QStringLiteral("Nom"), QString(), QStringLiteral("x"), false, &cancelled), QString());
    EXPECT_TRUE(cancelled);
}

TEST(VbLabel, DoubleAmpersandShowsOneAndALoneOneIsDropped)
{
    struct Case {
        const char* caption;
        const char* shown;
    };
    const Case cases[] = {
        {"Rock && Roll", "Rock & Roll"}, {"&Fichier", "Fichier"}, {"a&&&b", "a&b"},
        {"fin&", "fin"},                 {"&&&&", "&&"},          {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vb::LabelText(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;

    QLabel label;
    Vb::SetLabelCaption(&label, QStringLiteral("<b>Q&&A</b>"));
    EXPECT_EQ(label.text(), QStringLiteral("<b>Q&A</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}
