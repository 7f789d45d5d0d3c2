#include "common/VirtualKey.h"

#include <QApplication>
#include <QWidget>

namespace VirtualKey {
namespace {

// X11 key codes of the digit row 1..9, 0 (evdev code + 8), the same on every layout.
int digitRowFromScanCode(quint32 scanCode)
{
    if (scanCode >= 10 && scanCode <= 18)
        return '1' + static_cast<int>(scanCode - 10);
    if (scanCode == 19)
        return '0';
    return 0;
}

int keypadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            return 13;
        // Keypad keys with Num Lock off arrive as navigation keys.
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Clear:
            return 12;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_PageUp:
            return 33;
        default:
            return 0;
    }
}

// Shifted symbols of the digit row on a US layout, for events without a scan code.
int digitOfShiftedSymbol(int qtKey)
{
    switch (qtKey) {
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
            return '3';
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        default:
            return 0;
    }
}

}  // namespace

int fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const int k = keypadKey(qtKey))
            return k;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;  // same codes 65-90
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;  // same codes 48-57
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);

    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 9;
        case Qt::Key_Clear:
            return 12;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_CapsLock:
            return 20;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Print:
            return 44;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        case Qt::Key_Help:
            return 47;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            return 91;
        case Qt::Key_Super_R:
            return 92;
        case Qt::Key_Menu:
            return 93;
        case Qt::Key_NumLock:
            return 144;
        case Qt::Key_ScrollLock:
            return 145;
        default:
            break;
    }

    // The digit row of layouts that print symbols on it (AZERTY "&", "é", ...) and shifted digits.
    if (const int d = digitRowFromScanCode(nativeScanCode))
        return d;
    if (const int d = digitOfShiftedSymbol(qtKey))
        return d;

    // Punctuation keys of a US layout (the Windows OEM codes).
    switch (qtKey) {
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 186;
        case Qt::Key_Equal:
            return 187;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 188;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 189;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 190;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 191;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 192;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 219;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 220;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 221;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 222;
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 187;
        default:
            return 0;
    }
}

int shiftMask(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= kShift;
    if (modifiers & Qt::ControlModifier)
        mask |= kCtrl;
    if (modifiers & Qt::AltModifier)
        mask |= kAlt;
    return mask;
}

int mouseButton(Qt::MouseButton button)
{
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

Key fromEvent(const QKeyEvent& event)
{
    return Key{fromQtKey(event.key(), event.modifiers(), event.nativeScanCode()),
               shiftMask(event.modifiers())};
}

Key firstStopInWindow(const QObject* object, const QEvent* event, const QWidget* window)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return {};
    const auto* control = qobject_cast<const QWidget*>(object);
    if (!control || control->window() != window)
        return {};
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* target = (focus && focus->window() == window) ? focus : window;
    if (control != target)
        return {};
    return fromEvent(*static_cast<const QKeyEvent*>(event));
}

}  // namespace VirtualKey
