/*
 * Checks the mapping from Qt key input to Windows virtual-key numbers, and from modifiers and
 * mouse buttons to small bit values. A key's number depends on the Qt key, the keypad modifier
 * and, where the printed symbol varies with the layout, the scan code. The event test runs the key
 * and modifier mappings together on one QKeyEvent.
 */
#include <gtest/gtest.h>

#include "common/VirtualKey.h"

TEST(VirtualKey, CodesOfLettersDigitsFunctionAndKeypadKeys)
{
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        int expected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // The keypad modifier picks between two codes for one Qt key: Key_0 is 48 on the main row and
    // 96 on the keypad. Function keys count up from 112, so F24 is 112 + 23 = 135. Scan codes 10
    // and 19 are the ends of the digit row, 1 and 0, which is why Key_Agrave with 19 gives 48.
    const Case cases[] = {
        {Qt::Key_A, none, 0, 65},
        {Qt::Key_Z, Qt::ShiftModifier, 0, 90},
        {Qt::Key_0, none, 0, 48},
        {Qt::Key_9, none, 0, 57},
        {Qt::Key_F1, none, 0, 112},
        {Qt::Key_F12, none, 0, 123},
        {Qt::Key_F24, none, 0, 135},
        {Qt::Key_0, keypad, 0, 96},
        {Qt::Key_9, keypad, 0, 105},
        {Qt::Key_Asterisk, keypad, 0, 106},
        {Qt::Key_Plus, keypad, 0, 107},
        {Qt::Key_Minus, keypad, 0, 109},
        {Qt::Key_Period, keypad, 0, 110},
        {Qt::Key_Slash, keypad, 0, 111},
        {Qt::Key_Enter, keypad, 0, 13},
        {Qt::Key_Return, none, 0, 13},
        {Qt::Key_Space, none, 0, 32},
        {Qt::Key_Escape, none, 0, 27},
        {Qt::Key_Left, none, 0, 37},
        {Qt::Key_Up, none, 0, 38},
        {Qt::Key_Right, none, 0, 39},
        {Qt::Key_Down, none, 0, 40},
        {Qt::Key_Shift, none, 0, 16},
        {Qt::Key_Control, none, 0, 17},
        {Qt::Key_Alt, none, 0, 18},
        {Qt::Key_Delete, none, 0, 46},
        // The digit row of an AZERTY keyboard prints "&" and "é": still the digits 1 and 2.
        {Qt::Key_Ampersand, none, 10, 49},
        {Qt::Key_Eacute, none, 11, 50},
        {Qt::Key_Agrave, none, 19, 48},
        // Shifted digits of a US layout without a scan code.
        {Qt::Key_Exclam, Qt::ShiftModifier, 0, 49},
        {Qt::Key_ParenRight, Qt::ShiftModifier, 0, 48},
        {Qt::Key_unknown, none, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKey::fromQtKey(c.qtKey, c.modifiers, c.scanCode), c.expected) << std::hex << c.qtKey;
}

TEST(VirtualKey, ShiftMaskIgnoresAltGrAndKeypad)
{
    EXPECT_EQ(VirtualKey::shiftMask(Qt::NoModifier), 0);
    EXPECT_EQ(VirtualKey::shiftMask(Qt::ShiftModifier), 1);
    EXPECT_EQ(VirtualKey::shiftMask(Qt::ControlModifier), 2);
    EXPECT_EQ(VirtualKey::shiftMask(Qt::AltModifier), 4);
    // Modifiers held together add their bits: 1 + 2 + 4 = 7.
    EXPECT_EQ(VirtualKey::shiftMask(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(VirtualKey::shiftMask(Qt::GroupSwitchModifier | Qt::KeypadModifier), 0);
}

TEST(VirtualKey, MouseButtonsGiveTheOriginalsCodesAndOthersNone)
{
    // The middle button is 4 rather than 3, so the three codes are separate bits.
    EXPECT_EQ(VirtualKey::mouseButton(Qt::LeftButton), 1);
    EXPECT_EQ(VirtualKey::mouseButton(Qt::RightButton), 2);
    EXPECT_EQ(VirtualKey::mouseButton(Qt::MiddleButton), 4);
    EXPECT_EQ(VirtualKey::mouseButton(Qt::BackButton), 0);
    EXPECT_EQ(VirtualKey::mouseButton(Qt::NoButton), 0);
}

TEST(VirtualKey, FromEvent)
{
    // F5 is 112 + 4 = 116, and Shift with Control is 1 + 2 = 3.
    const QKeyEvent ev(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    const VirtualKey::Key k = VirtualKey::fromEvent(ev);
    EXPECT_EQ(k.KeyCode, 116);
    EXPECT_EQ(k.Shift, 3);
}
