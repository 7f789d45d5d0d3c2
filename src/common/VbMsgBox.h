// The message-box and input-box service: every question and notice the program puts to the
// operator goes through here (French texts, the design's icons and buttons, brought to the
// foreground). Tests install a hook that answers instead of a modal box.
#pragma once

#include <functional>
#include <vector>

#include <QRect>
#include <QString>

class QWidget;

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
    QString run;           // notices: the run whose one notice it joins (empty: a notice of its own)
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
// when they have read it. A notice with the same text still open (of whatever run) is not shown a
// second time: one fault, one notice. Used
// for what the program tells of its own accord at an operator's action, never for a question.
//
// A notice of a run (a run of drops, an import, a start or a bank load) goes into the run's notice
// while that one stands, instead of opening a window of its own: one notice lists what the run
// brought. Within the run, a text given with a part replaces the run's earlier text of that part
// (a list the caller keeps growing); a text without a part is added unless the notice holds it.
// A notice given without a run joins the run of the moment (SetNoticeRunOfTheMoment), if any.
void Notice(const QString& prompt,
            int style = vbOKOnly,
            const QString& title = QString(),
            const QString& run = QString(),
            const QString& part = QString());

// Whether the notice of that run stands on the screen (the run's texts still go into it).
bool NoticeStands(const QString& run);

// Where notices go: the program's main window, and the rectangles of the carts on it (in screen
// coordinates). A notice lies wholly inside the available area of the screen of that window, its
// text wrapped to its width and its close button on the screen. It never covers a cart nor another
// notice: beside the window where the screen has room for it (narrowed to the room if need be), else
// where no cart is (an edge of the screen, a part of the window without carts), shrunk with its text
// scrolled when that place is small (in a narrow column beside the wall rather than over a cart). A
// notice that finds no such place joins a notice already open (the one of no run first), which then
// lists its texts too and takes the texts of its run. A notice is laid out once for its text and its
// room: it keeps its size and place until its text changes or the wall or the screen moves.
struct NoticeKeepOff {
    QWidget* window = nullptr;
    std::vector<QRect> carts;
};
void SetNoticeKeepOff(std::function<NoticeKeepOff()> hook);

// While the hook names a run (a start, a bank load, an import), a message box that only informs
// (an OK button alone) is a notice of that run: nothing the program meets then waits for an answer.
// Questions are still asked.
void SetNoticeRunOfTheMoment(std::function<QString()> hook);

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
