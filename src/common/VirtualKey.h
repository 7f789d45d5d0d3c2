// The one place that turns Qt key events into the Windows virtual-key codes and shift masks the
// program keeps in its shortcuts (RaccourciClavier) and receives from the network, and Qt mouse
// buttons into the original's button codes.
#pragma once

#include <QKeyEvent>

class QWidget;

namespace VirtualKey {

// Modifier bits of the shift mask.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

struct Key {
    int KeyCode = 0;  // 0 when the key has no virtual-key code
    int Shift = 0;
};

// qtKey is a Qt::Key; nativeScanCode is the X11 key code when known (0 otherwise). The digit row
// gives the digit codes 48-57 whatever the keyboard layout prints on it (as on Windows), keypad
// keys give 96-111, F1-F24 give 112-135.
int fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);

// 1 Shift, 2 Ctrl, 4 Alt; AltGr counts as neither.
int shiftMask(Qt::KeyboardModifiers modifiers);

// The mouse button as the original's mouse events number it: 1 left, 2 right, 4 middle, 0 any
// other. With shiftMask it gives the Button and Shift arguments of the MouseDown/MouseUp handlers.
int mouseButton(Qt::MouseButton button);

Key fromEvent(const QKeyEvent& event);

// For an event filter installed on the application that sees each key event of one window once,
// on its way to the control that has the focus (or to the window when none has): the key of a key
// press or release at that first stop (a key a control ignores travels on to its parents, and only
// its first stop counts). KeyCode is 0 for every other event, any other window's, any later stop
// and a key with no virtual-key code.
Key firstStopInWindow(const QObject* object, const QEvent* event, const QWidget* window);

}  // namespace VirtualKey
