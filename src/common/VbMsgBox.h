// The message-box and input-box service: every question and notice the program puts to the
// operator goes through here (French texts, the design's icons and buttons, brought to the
// foreground). Tests install a hook that answers instead of a modal box.
#pragma once

#include <functional>

#include <QString>

namespace Vb {

// Style bits, combined by addition as in the original: buttons + icon + default button + flags.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
    vbMsgBoxSetForeground = 65536,
};

// Answers.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct BoxRequest {
    enum class Kind { Message, Input };
    Kind kind = Kind::Message;
    QString prompt;
    QString title;
    int style = vbOKOnly;  // message boxes
    QString defaultText;   // input boxes
    bool masked = false;   // input boxes: a password field
    bool waits = true;     // false: a notice (Notice), whose answer nobody waits for
};

struct BoxAnswer {
    int button = vbOK;  // message boxes: the vb... result; input boxes: vbOK or vbCancel
    QString text;       // input boxes
};

using BoxHook = std::function<BoxAnswer(const BoxRequest&)>;

// An empty title takes the application's name.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// A notice that holds nothing: the box is shown beside the windows and the call returns at once,
// before any answer. The keyboard stays with the window the operator works in (the box does not take
// the focus), so keys, pads and network orders keep acting while it stands; the operator closes it
// when they have read it. A notice with the same text still open is not shown a second time. Used
// for what the program tells of its own accord at an operator's action, never for a question.
void Notice(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// The boxes that wait for their answer (message and input boxes, or the hook answering one): how
// many are open now, and how many were opened since the start of the run.
int OpenBoxes();
unsigned long BoxesOpened();

// The typed text, or the empty text when cancelled (*cancelled tells the two apart). A masked box
// is a real password field: the text never shows.
QString InputBox(const QString& prompt,
                 const QString& title = QString(),
                 const QString& defaultText = QString(),
                 bool masked = false,
                 bool* cancelled = nullptr);

// The button a box of this style answers when accepted as offered (its default button).
int DefaultButton(int style);

// Once the program must end without questions (a quit asked by a signal), boxes are no longer
// shown: each answers its default button at once (input boxes answer Cancel), and the boxes open
// at that moment are closed with the same answers.
void SuppressBoxes();
bool BoxesSuppressed();

// Closes the message boxes open with this text, each answering as its close box would: a notice
// whose cause went away meanwhile, after which the code that showed it goes on.
void CloseBoxes(const QString& prompt);

// Installs (or, with an empty function, removes) the hook that answers boxes instead of showing
// them. Returns the hook it replaces.
BoxHook SetBoxHook(BoxHook hook);

}  // namespace Vb
