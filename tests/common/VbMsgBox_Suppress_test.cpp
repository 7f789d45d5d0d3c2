// Kept apart from the other box tests: suppression lasts for the rest of the process.
#include <gtest/gtest.h>
#include <QTimer>

#include "common/VbMsgBox.h"

TEST(VbMsgBoxSuppress, AnOpenBoxClosesWithItsDefaultAndLaterBoxesAreNotShown)
{
    const Vb::BoxHook previous = Vb::SetBoxHook({});  // real boxes, on the offscreen platform
    QTimer::singleShot(0, [] { Vb::SuppressBoxes(); });
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Enregistrer ?"), Vb::vbYesNoCancel + Vb::vbDefaultButton2),
              Vb::vbNo);
    EXPECT_TRUE(Vb::BoxesSuppressed());

    // Shown no more: answered at once, without an event loop to close them.
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("?"), Vb::vbOKCancel), Vb::vbOK);
    bool cancelled = false;
    EXPECT_EQ(Vb::InputBox(QStringLiteral("Nom"), QString(), QStringLiteral("x"), false, &cancelled),
              QString());
    EXPECT_TRUE(cancelled);
    Vb::SetBoxHook(previous);
}
