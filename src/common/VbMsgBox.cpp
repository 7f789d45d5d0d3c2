#include "common/VbMsgBox.h"

#include <vector>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace Vb {
namespace {

BoxHook& hook()
{
    static BoxHook h;
    return h;
}

bool suppressed = false;
int openBoxes = 0;
unsigned long boxesOpened = 0;

// Counts a box that waits for its answer while it is open.
struct OpenBox {
    OpenBox()
    {
        ++openBoxes;
        ++boxesOpened;
    }
    ~OpenBox() { --openBoxes; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

// Marks the boxes Notice shows, so that a second notice of the same text finds the first.
constexpr const char* kNoticeProperty = "kx7Notice";

std::vector<int> buttonsOf(int style)
{
    switch (style & 7) {
        case vbOKCancel:
            return {vbOK, vbCancel};
        case vbAbortRetryIgnore:
            return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel:
            return {vbYes, vbNo, vbCancel};
        case vbYesNo:
            return {vbYes, vbNo};
        case vbRetryCancel:
            return {vbRetry, vbCancel};
        default:
            return {vbOK};
    }
}

QString buttonText(int result)
{
    switch (result) {
        case vbOK:
            return QStringLiteral("OK");
        case vbCancel:
            return QStringLiteral("Annuler");
        case vbAbort:
            return QStringLiteral("Abandonner");
        case vbRetry:
            return QStringLiteral("Réessayer");
        case vbIgnore:
            return QStringLiteral("Ignorer");
        case vbYes:
            return QStringLiteral("Oui");
        case vbNo:
            return QStringLiteral("Non");
        default:
            return QString();
    }
}

QMessageBox::ButtonRole roleOf(int result)
{
    switch (result) {
        case vbOK:
        case vbYes:
        case vbRetry:
            return QMessageBox::AcceptRole;
        case vbNo:
            return QMessageBox::NoRole;
        case vbCancel:
        case vbAbort:
            return QMessageBox::RejectRole;
        default:
            return QMessageBox::ActionRole;
    }
}

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QWidget* ownerWindow()
{
    return QApplication::activeWindow();
}

// A notice outlives the box or dialog that may be active when it opens: it belongs to the window
// under them.
QWidget* noticeOwner()
{
    QWidget* owner = ownerWindow();
    while (owner && qobject_cast<QDialog*>(owner))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    return owner;
}

BoxRequest messageRequest(const QString& prompt, int style, const QString& title)
{
    BoxRequest request;
    request.kind = BoxRequest::Kind::Message;
    request.prompt = prompt;
    request.title = titleOr(title);
    request.style = style;
    return request;
}

// The title, text, icon and buttons of a message box of this style; the buttons made, with the
// answer each gives.
std::vector<std::pair<QAbstractButton*, int>> dress(QMessageBox& box,
                                                    const QString& prompt,
                                                    int style,
                                                    const QString& title)
{
    box.setWindowTitle(titleOr(title));
    // A text that came from outside (a server's status, a file name) is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    switch (style & 0x70) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    const int defaultResult = DefaultButton(style);
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const int result : buttonsOf(style)) {
        QPushButton* b = box.addButton(buttonText(result), roleOf(result));
        made.emplace_back(b, result);
        if (result == defaultResult)
            box.setDefaultButton(b);
        if (result == vbCancel || (made.size() == 1 && buttonsOf(style).size() == 1))
            box.setEscapeButton(b);
    }
    if (style & (vbSystemModal | vbMsgBoxSetForeground))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return made;
}

}  // namespace

int DefaultButton(int style)
{
    const std::vector<int> buttons = buttonsOf(style);
    std::size_t index = 0;
    if (style & vbDefaultButton3)
        index = 2;
    else if (style & vbDefaultButton2)
        index = 1;
    return buttons[std::min(index, buttons.size() - 1)];
}

void SuppressBoxes()
{
    suppressed = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->reject();
        else if (auto* input = qobject_cast<QInputDialog*>(w))
            input->reject();
    }
}

void CloseBoxes(const QString& prompt)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == prompt)
            box->reject();
}

bool BoxesSuppressed()
{
    return suppressed;
}

BoxHook SetBoxHook(BoxHook h)
{
    BoxHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

int MsgBox(const QString& prompt, int style, const QString& title)
{
    if (hook()) {
        const OpenBox open;
        return hook()(messageRequest(prompt, style, title)).button;
    }
    if (suppressed)
        return DefaultButton(style);

    QMessageBox box(ownerWindow());
    const std::vector<std::pair<QAbstractButton*, int>> made = dress(box, prompt, style, title);
    const int defaultResult = DefaultButton(style);
    const OpenBox open;
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    if (suppressed)
        return defaultResult;
    for (const auto& [button, result] : made) {
        if (box.clickedButton() == button)
            return result;
    }
    // Closed by the window's close box: the answer Escape would give.
    const std::vector<int> buttons = buttonsOf(style);
    for (const int result : buttons) {
        if (result == vbCancel)
            return vbCancel;
    }
    return buttons.size() == 1 ? buttons.front() : defaultResult;
}

void Notice(const QString& prompt, int style, const QString& title)
{
    if (hook()) {
        BoxRequest request = messageRequest(prompt, style, title);
        request.waits = false;
        hook()(request);
        return;
    }
    if (suppressed)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<QMessageBox*>(w);
        if (open && open->isVisible() && open->property(kNoticeProperty).toBool() && open->text() == prompt) {
            open->raise();
            return;
        }
    }
    auto* box = new QMessageBox(noticeOwner());
    dress(*box, prompt, style, title);
    // Nor is it kept above other programs' windows, whatever the style asks: it must not stand over
    // the desktop's other tools while the operator leaves it unanswered.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    box->setProperty(kNoticeProperty, true);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    // Shown without the focus: the key that fires a cart must still reach the wall.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->show();
}

int OpenBoxes()
{
    return openBoxes;
}

unsigned long BoxesOpened()
{
    return boxesOpened;
}

QString InputBox(const QString& prompt,
                 const QString& title,
                 const QString& defaultText,
                 bool masked,
                 bool* cancelled)
{
    BoxAnswer answer;
    if (hook()) {
        BoxRequest request;
        request.kind = BoxRequest::Kind::Input;
        request.prompt = prompt;
        request.title = titleOr(title);
        request.defaultText = defaultText;
        request.masked = masked;
        const OpenBox open;
        answer = hook()(request);
    } else if (suppressed) {
        answer.button = vbCancel;
    } else {
        QInputDialog dialog(ownerWindow());
        dialog.setWindowTitle(titleOr(title));
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Annuler"));
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        const OpenBox open;
        answer.button = dialog.exec() == QDialog::Accepted ? vbOK : vbCancel;
        answer.text = dialog.textValue();
    }
    const bool wasCancelled = answer.button != vbOK;
    if (cancelled)
        *cancelled = wasCancelled;
    return wasCancelled ? QString() : answer.text;
}

}  // namespace Vb
