#include "common/VbMsgBox.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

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

std::function<NoticeKeepOff()>& keepOffHook()
{
    static std::function<NoticeKeepOff()> h;
    return h;
}

std::function<QString()>& runHook()
{
    static std::function<QString()> h;
    return h;
}

QString runOfTheMoment()
{
    return runHook() ? runHook()() : QString();
}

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

QMessageBox::Icon iconOf(int style)
{
    switch (style & 0x70) {
        case vbCritical:
            return QMessageBox::Critical;
        case vbQuestion:
            return QMessageBox::Question;
        case vbExclamation:
            return QMessageBox::Warning;
        case vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The notice of a run takes the icon of the gravest of its texts.
int gravity(int style)
{
    switch (style & 0x70) {
        case vbCritical:
            return 3;
        case vbExclamation:
            return 2;
        case vbInformation:
        case vbQuestion:
            return 1;
        default:
            return 0;
    }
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
    box.setIcon(iconOf(style));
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

// Space kept between a notice and the main window, and between two notices.
constexpr int kGap = 8;
// A notice narrowed below this would wrap its text into a column too thin to read: another place is
// taken instead.
constexpr int kNarrowest = 280;

// A notice on the screen: the texts it tells (in parts, so that a run's notice can list what the run
// brought) and its place, chosen off the main window each time it is shown or its text grows.
class NoticeBox : public QMessageBox {
public:
    explicit NoticeBox(QWidget* parent, QString run) : QMessageBox(parent), run_(std::move(run)) {}

    const QString& run() const { return run_; }
    bool holds(const QString& text) const
    {
        return std::any_of(parts_.begin(), parts_.end(), [&](const auto& p) { return p.second == text; });
    }

    // Adds a text (or replaces the text of its part); false when the notice already tells it.
    bool add(const QString& part, const QString& text, int style)
    {
        const QString key = part.isEmpty() ? text : part;
        auto it = std::find_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p.first == key; });
        if (it != parts_.end() && it->second == text)
            return false;
        if (it != parts_.end())
            it->second = text;
        else
            parts_.emplace_back(key, text);
        if (gravity(style) > gravity(style_) || parts_.size() == 1) {
            style_ = style;
            setIcon(iconOf(style));
        }
        showParts();
        return true;
    }

    // Takes a text out; true when nothing is left to tell.
    bool remove(const QString& text)
    {
        parts_.erase(
            std::remove_if(parts_.begin(), parts_.end(), [&](const auto& p) { return p.second == text; }),
            parts_.end());
        if (parts_.empty())
            return true;
        showParts();
        return false;
    }

    // Moves (and if need be narrows) the notice to a place off the main window.
    void place();

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        place();
    }

private:
    void showParts()
    {
        QStringList texts;
        for (const auto& part : parts_)
            texts << part.second;
        setText(texts.join(QStringLiteral("\r\n\r\n")));
        if (isVisible())
            place();
    }

    QString run_;
    int style_ = vbOKOnly;
    std::vector<std::pair<QString, QString>> parts_;
};

std::vector<NoticeBox*> openNotices()
{
    std::vector<NoticeBox*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<NoticeBox*>(w); box && box->isVisible())
            notices.push_back(box);
    return notices;
}

void NoticeBox::place()
{
    const NoticeKeepOff keep = keepOffHook() ? keepOffHook()() : NoticeKeepOff{};
    if (!keep.window)
        return;
    const QRect wall = keep.window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(wall.center());
    if (!screen)
        screen = keep.window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect work = keep.work.isValid() ? keep.work : wall;

    // The frame the window manager adds, as it adds it to the main window.
    const QRect inner = keep.window->geometry();
    const int frameW = std::max(0, inner.left() - wall.left()) + std::max(0, wall.right() - inner.right());
    const int frameH = std::max(0, inner.top() - wall.top()) + std::max(0, wall.bottom() - inner.bottom());

    // The text wraps when the notice is narrowed.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setWordWrap(true);
    layout()->activate();
    const int natural = width();
    const int narrowest = std::max(kNarrowest, layout()->totalMinimumSize().width());
    const auto heightFor = [this](int w) {
        return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w)
                                             : layout()->totalMinimumSize().height();
    };

    std::vector<QRect> others;
    for (NoticeBox* other : openNotices())
        if (other != this)
            others.push_back(other->frameGeometry().adjusted(-kGap, -kGap, kGap, kGap));

    enum class Side { Right, Left, Below, Above };

    // A place of the region where the notice (outer size) meets no other notice: the one asked,
    // else one against a side of another notice (under it first, as a column of notices reads).
    const auto fit = [&](const QRect& region, QPoint start, const QSize& outer, QRect& found) {
        if (outer.width() > region.width() || outer.height() > region.height())
            return false;
        std::vector<QPoint> tries{start};
        for (const QRect& o : others) {
            tries.emplace_back(start.x(), o.bottom() + 1);
            tries.emplace_back(start.x(), o.top() - outer.height());
            tries.emplace_back(o.right() + 1, start.y());
            tries.emplace_back(o.left() - outer.width(), start.y());
        }
        for (QPoint p : tries) {
            p.setX(std::clamp(p.x(), region.left(), region.right() - outer.width() + 1));
            p.setY(std::clamp(p.y(), region.top(), region.bottom() - outer.height() + 1));
            const QRect r(p, outer);
            if (std::none_of(others.begin(), others.end(), [&](const QRect& o) { return o.intersects(r); })) {
                found = r;
                return true;
            }
        }
        return false;
    };

    // Beside the window first, then off the work area at an edge of the screen.
    const auto tryAround = [&](const QRect& kept, bool atScreenEdge, int& chosenWidth, QRect& found) {
        const struct {
            Side side;
            QRect region;
        } regions[] = {
            {Side::Right, QRect(QPoint(kept.right() + 1 + kGap, area.top()), area.bottomRight())},
            {Side::Left, QRect(area.topLeft(), QPoint(kept.left() - 1 - kGap, area.bottom()))},
            {Side::Below, QRect(QPoint(area.left(), kept.bottom() + 1 + kGap), area.bottomRight())},
            {Side::Above, QRect(area.topLeft(), QPoint(area.right(), kept.top() - 1 - kGap))},
        };
        for (const auto& [side, region] : regions) {
            if (region.width() <= 0 || region.height() <= 0)
                continue;
            const int w = std::min(natural, region.width() - frameW);
            if (w < std::min(natural, narrowest))
                continue;
            const QSize outer(w + frameW, heightFor(w) + frameH);
            QPoint start;
            switch (side) {
                case Side::Right:
                    start =
                        QPoint(atScreenEdge ? region.right() - outer.width() + 1 : region.left(), kept.top());
                    break;
                case Side::Left:
                    start =
                        QPoint(atScreenEdge ? region.left() : region.right() - outer.width() + 1, kept.top());
                    break;
                case Side::Below:
                    start = QPoint(kept.left(),
                                   atScreenEdge ? region.bottom() - outer.height() + 1 : region.top());
                    break;
                case Side::Above:
                    start = QPoint(kept.left(),
                                   atScreenEdge ? region.top() : region.bottom() - outer.height() + 1);
                    break;
            }
            if (fit(region, start, outer, found)) {
                chosenWidth = w;
                return true;
            }
        }
        return false;
    };

    int w = natural;
    QRect found;
    if (!tryAround(wall, false, w, found) && !tryAround(work, true, w, found)) {
        // No place leaves the work area free: the bottom right corner of the screen hides the
        // least of it.
        w = std::min(natural, area.width() - frameW);
        const QSize outer(w + frameW, heightFor(w) + frameH);
        found = QRect(area.bottomRight() - QPoint(outer.width() - 1, outer.height() - 1), outer);
    }
    if (w != width())
        setFixedSize(w, heightFor(w));
    move(found.topLeft());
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
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        // A run's notice loses that text only; it closes when it has nothing more to tell.
        if (auto* notice = dynamic_cast<NoticeBox*>(box); notice && notice->holds(prompt)) {
            if (notice->remove(prompt))
                notice->reject();
        } else if (box->text() == prompt) {
            box->reject();
        }
    }
}

void SetNoticeKeepOff(std::function<NoticeKeepOff()> h)
{
    keepOffHook() = std::move(h);
}

void SetNoticeRunOfTheMoment(std::function<QString()> h)
{
    runHook() = std::move(h);
}

bool NoticeStands(const QString& run)
{
    if (run.isEmpty())
        return false;
    const std::vector<NoticeBox*> notices = openNotices();
    return std::any_of(notices.begin(), notices.end(), [&](NoticeBox* box) { return box->run() == run; });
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
    // During a start, a bank load or an import, a box that only informs waits for nobody.
    if (buttonsOf(style).size() == 1) {
        if (const QString run = runOfTheMoment(); !run.isEmpty()) {
            Notice(prompt, style, title, run);
            return vbOK;
        }
    }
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

void Notice(const QString& prompt, int style, const QString& title, const QString& run, const QString& part)
{
    const QString ofRun = run.isEmpty() ? runOfTheMoment() : run;
    if (hook()) {
        BoxRequest request = messageRequest(prompt, style, title);
        request.waits = false;
        request.run = ofRun;
        hook()(request);
        return;
    }
    if (suppressed)
        return;
    for (NoticeBox* open : openNotices()) {
        if (!ofRun.isEmpty() && open->run() == ofRun) {
            open->add(part, prompt, style);
            return;
        }
        if (ofRun.isEmpty() && open->run().isEmpty() && open->text() == prompt) {
            open->raise();
            return;
        }
    }
    // The main window, when the program has one, owns the notice: a dialog or a splash window active
    // at this moment may go before it is read.
    const NoticeKeepOff keep = keepOffHook() ? keepOffHook()() : NoticeKeepOff{};
    auto* box = new NoticeBox(keep.window ? keep.window : noticeOwner(), ofRun);
    dress(*box, prompt, style, title);
    box->add(part, prompt, style);
    // Nor is it kept above other programs' windows, whatever the style asks: it must not stand over
    // the desktop's other tools while the operator leaves it unanswered.
    box->setWindowFlag(Qt::WindowStaysOnTopHint, false);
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
