#include "common/VbMsgBox.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWindow>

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

// Space kept between a notice and a cart, the window's edge, or another notice.
constexpr int kGap = 8;
// A notice's text is wrapped at this width at most (a line longer than this reads badly on a wide
// screen), and is narrowed below the width of its longest line only to find a place.
constexpr int kWidestText = 500;
// Narrower than this, a text wraps into a column that reads badly: a place that gives the text this
// width is taken before a narrower one, and one narrower than kNarrowestText only when the screen
// has no wider room off the carts (a narrow room beside the wall is better than a cart covered).
// Its text never gets narrower than kNarrowestColumn beside its scroll bar.
constexpr int kNarrowText = 280;
constexpr int kNarrowestText = 120;
constexpr int kNarrowestColumn = 48;
// A notice whose whole text has no room shows at least this many lines of it, the rest scrolled.
constexpr int kFewestLines = 2;

// The size of a notice, the window manager's frame left out: its text's width and the height of the
// text shown.
struct NoticeSize {
    int textWidth = 0;
    int textHeight = 0;
    QSize inner;
};

// A notice on the screen: the texts it tells (in parts, so that a run's notice can list what the run
// brought) and its place, chosen off the carts each time it is shown or its text grows. It tells the
// texts of one run, or of several when a notice found no room of its own and joined it. Its text is
// its own label in a scroll area (the message box's label, which the message box sizes on its own
// terms, stays hidden and only holds the text for text()).
class NoticeBox : public QMessageBox {
public:
    explicit NoticeBox(QWidget* parent) : QMessageBox(parent)
    {
        texte_ = new QLabel;
        texte_->setObjectName(QStringLiteral("texteAvis"));
        texte_->setTextFormat(Qt::PlainText);
        texte_->setWordWrap(true);
        texte_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        defilement_ = new QScrollArea(this);
        defilement_->setObjectName(QStringLiteral("defilementAvis"));
        defilement_->setFrameShape(QFrame::NoFrame);
        defilement_->setWidgetResizable(true);
        defilement_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        defilement_->viewport()->setAutoFillBackground(false);
        defilement_->setWidget(texte_);
        texte_->setAutoFillBackground(false);
        arrange();
    }

    // Whether the texts of that run go into this notice (the empty run: texts of no run).
    bool tells(const QString& run) const { return std::find(runs_.begin(), runs_.end(), run) != runs_.end(); }
    bool holds(const QString& text) const
    {
        return std::any_of(parts_.begin(), parts_.end(), [&](const auto& p) { return p.second == text; });
    }

    // Adds a text of a run (or replaces the run's text of its part); false when the notice already
    // tells it.
    bool add(const QString& run, const QString& part, const QString& text, int style)
    {
        if (!tells(run))
            runs_.push_back(run);
        const QString key = run + QChar(u'\x1f') + (part.isEmpty() ? text : part);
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
            arrange();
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

    // Sizes and moves the notice to a place off the carts and the other notices; false when the
    // screen has no such place (the notice then stands at the bottom right corner of the screen).
    bool place();

    // A window manager takes a window for a transient of its owner only if the owner was on the
    // screen when the window came: a notice told before the wall was shown (the start's) would
    // otherwise stay under the wall wherever it overlaps it, and go under it again at each click on
    // the wall. Such a notice is shown again, once, when its owner is on the screen.
    void reshowOverOwner()
    {
        if (overOwner_ || !isVisible())
            return;
        if (!ownerShown()) {
            someUnderOwner() = true;
            return;
        }
        hide();
        show();
    }
    // Whether a notice may wait for that (kept cheap: the wall paints often).
    static bool& someUnderOwner()
    {
        static bool some = false;
        return some;
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        overOwner_ = ownerShown();
        if (!overOwner_)
            someUnderOwner() = true;
        place();
    }

    // The message box sizes itself to its own idea of the text on every layout request, and the
    // notice's own measures post one: answering both would size the notice back and forth for ever
    // (and the window manager with it). The notice's size is the one its place gave it.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            return QDialog::event(event);
        return QMessageBox::event(event);
    }

    // The message box still sizes itself when its text, icon or style changes: the notice takes
    // back the size it chose for its place, without measuring anything again (its text and its room
    // did not change). A window manager that will not give that size is not asked again and again.
    void resizeEvent(QResizeEvent* event) override
    {
        QMessageBox::resizeEvent(event);
        if (placing_ || !isVisible() || chosen_.isEmpty() || size() == chosen_ || again_ ||
            retours_ >= kRetoursAuxMesures)
            return;
        again_ = true;
        QTimer::singleShot(0, this, [this] {
            again_ = false;
            if (isVisible() && size() != chosen_) {
                ++retours_;
                setFixedSize(chosen_);
            }
        });
    }

private:
    // The text's scroll area in the cell of the message box's label, which the message box lays out
    // anew whenever its icon changes.
    void arrange()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        QLabel* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!grid || !label)
            return;
        label->hide();
        if (grid->indexOf(defilement_) >= 0)
            return;
        int row = 0;
        int column = 1;
        int rowSpan = 1;
        int columnSpan = 1;
        if (const int at = grid->indexOf(label); at >= 0)
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(defilement_, row, column, rowSpan, columnSpan);
    }

    void showParts()
    {
        QStringList texts;
        for (const auto& part : parts_)
            texts << part.second;
        const QString text = texts.join(QStringLiteral("\r\n\r\n"));
        setText(text);
        // A path wraps at its separators too: it is often the longest word of a notice.
        QString shown = QString(text).remove(QLatin1Char('\r'));
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        shown.replace(QLatin1Char('\\'), QStringLiteral("\\\u200B"));
        texte_->setText(shown);
        if (isVisible())
            place();
    }

    // The notice's inner size for a text of that width shown over that height.
    QSize innerFor(int textWidth, int textHeight)
    {
        defilement_->setMinimumSize(textWidth, textHeight);
        layout()->invalidate();
        return layout()->totalMinimumSize();
    }

    std::vector<QString> runs_;
    int style_ = vbOKOnly;
    std::vector<std::pair<QString, QString>> parts_;
    QLabel* texte_ = nullptr;
    QScrollArea* defilement_ = nullptr;
    // What the last place was chosen from: the text, the icon, and the room (the screen, the wall,
    // what the notice keeps off). The same room gives the same place, which is not measured again.
    struct Room {
        QString text;
        int style = 0;
        QRect area;
        QRect wall;
        QRect inner;
        std::vector<QRect> kept;
        bool operator==(const Room&) const = default;
    };
    static constexpr int kRetoursAuxMesures = 3;

    bool ownerShown() const
    {
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        return owner && owner->windowHandle() && owner->windowHandle()->isExposed();
    }

    QSize chosen_;
    QPoint chosenAt_;
    Room room_;
    bool overOwner_ = true;
    bool found_ = true;
    int retours_ = 0;
    bool placing_ = false;
    bool again_ = false;
};

std::vector<NoticeBox*> openNotices()
{
    std::vector<NoticeBox*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<NoticeBox*>(w); box && box->isVisible())
            notices.push_back(box);
    return notices;
}

// The main window's moves, sizes and showing place the open notices again: a notice shown while the
// wall was still hidden or elsewhere must not stay over a cart once it is shown there. Its first
// paint on the screen shows again above it the notices told before it was there.
class WallWatch : public QObject {
public:
    void watch(QWidget* window)
    {
        if (watched_ == window)
            return;
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = window;
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (object == watched_ && !pending_ &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                for (NoticeBox* notice : openNotices())
                    notice->place();
            });
        }
        if (object == watched_ && type == QEvent::Paint && NoticeBox::someUnderOwner() && !reshowPending_) {
            reshowPending_ = true;
            QTimer::singleShot(0, this, [this] {
                reshowPending_ = false;
                NoticeBox::someUnderOwner() = false;
                for (NoticeBox* notice : openNotices())
                    notice->reshowOverOwner();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> watched_;
    bool pending_ = false;
    bool reshowPending_ = false;
};

WallWatch& wallWatch()
{
    static auto* watch = new WallWatch;
    return *watch;
}

bool NoticeBox::place()
{
    const NoticeKeepOff keep = keepOffHook() ? keepOffHook()() : NoticeKeepOff{};
    if (!keep.window)
        return true;
    wallWatch().watch(keep.window);
    const QRect wall = keep.window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(wall.center());
    if (!screen)
        screen = keep.window->screen();
    if (!screen)
        return true;
    const QRect area = screen->availableGeometry();
    const QRect inner = keep.window->geometry();

    // What the notice must not cover: the carts, and the other notices (each with a margin).
    std::vector<QRect> kept;
    for (const QRect& cart : keep.carts)
        kept.push_back(cart.adjusted(-kGap, -kGap, kGap, kGap));
    for (NoticeBox* other : openNotices())
        if (other != this)
            kept.push_back(other->frameGeometry().adjusted(-kGap, -kGap, kGap, kGap));

    // A text in the room it was placed in keeps its place: nothing is measured again.
    Room room{texte_->text(), style_, area, wall, inner, kept};
    if (!chosen_.isEmpty() && room == room_) {
        if (size() != chosen_)
            setFixedSize(chosen_);
        if (pos() != chosenAt_)
            move(chosenAt_);
        return found_;
    }
    placing_ = true;

    // The frame the window manager adds, as it adds it to the main window.
    const QSize frame(std::max(0, inner.left() - wall.left()) + std::max(0, wall.right() - inner.right()),
                      std::max(0, inner.top() - wall.top()) + std::max(0, wall.bottom() - inner.bottom()));

    // What the notice needs around its text (icon, margins, button), measured once on its layout.
    const int probe = 400;
    const QSize wide = innerFor(probe, probe);
    const int aroundWidth = wide.width() - probe;
    const int aroundHeight = wide.height() - probe;
    const QSize least = innerFor(0, 0);
    const auto innerOf = [&](int textWidth, int textHeight) {
        return QSize(std::max(least.width(), textWidth + aroundWidth),
                     std::max(least.height(), textHeight + aroundHeight));
    };
    const QFontMetrics metrics(texte_->font());
    int longest = 0;
    for (const QString& line : texte_->text().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int natural = std::clamp(longest + 2 * metrics.averageCharWidth(), kNarrowestText, kWidestText);
    std::map<int, int> heights;
    const auto heightFor = [&](int textWidth) {
        auto [it, added] = heights.try_emplace(textWidth, 0);
        if (added)
            it->second = texte_->heightForWidth(textWidth);
        return it->second;
    };
    const int fewest = kFewestLines * metrics.lineSpacing();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, defilement_);

    // The free rectangles of the area: between the edges of what is kept and of the window, every
    // rectangle that meets nothing kept.
    std::vector<int> xs{area.left(), area.right() + 1, wall.left() - kGap, wall.right() + 1 + kGap};
    std::vector<int> ys{area.top(), area.bottom() + 1, wall.top() - kGap, wall.bottom() + 1 + kGap};
    for (const QRect& k : kept) {
        xs.insert(xs.end(), {k.left(), k.right() + 1});
        ys.insert(ys.end(), {k.top(), k.bottom() + 1});
    }
    const auto inArea = [](std::vector<int>& v, int low, int high) {
        for (int& x : v)
            x = std::clamp(x, low, high);
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    inArea(xs, area.left(), area.right() + 1);
    inArea(ys, area.top(), area.bottom() + 1);

    // The first place looked for: on the right of the window, level with its top.
    const QPoint wanted(wall.right() + 1 + kGap, wall.top());
    // The order of the places found: off the window before over it (its menus and captions stay
    // free where the screen allows), then by rank, then by score.
    struct Choice {
        bool overWall = true;
        // 0 whole text, readable width; 1 whole; 2 scrolled; 3 whole in a narrow column; 4 scrolled there
        int rank = std::numeric_limits<int>::max();
        long long score = 0;  // the lower the better, within a rank
        QRect frame;
        NoticeSize size;
        bool before(const Choice& other) const
        {
            return std::tie(overWall, rank, score) < std::tie(other.overWall, other.rank, other.score);
        }
    } best;
    const int leastTextWidth = std::max(0, least.width() - aroundWidth);
    for (std::size_t i = 0; i < xs.size(); ++i)
        for (std::size_t j = i + 1; j < xs.size(); ++j) {
            const int width = xs[j] - xs[i] - frame.width();
            if (width - aroundWidth < kNarrowestColumn + scrollBar)
                continue;
            for (std::size_t k = 0; k < ys.size(); ++k)
                for (std::size_t l = k + 1; l < ys.size(); ++l) {
                    const QRect free(QPoint(xs[i], ys[k]), QPoint(xs[j] - 1, ys[l] - 1));
                    const int height = free.height() - frame.height();
                    if (height < least.height())
                        continue;
                    if (std::any_of(kept.begin(), kept.end(),
                                    [&](const QRect& o) { return o.intersects(free); }))
                        break;  // a taller rectangle from the same top meets it too
                    NoticeSize size;
                    size.textWidth = std::max(leastTextWidth, std::min(natural, width - aroundWidth));
                    const int whole = heightFor(size.textWidth);
                    int rank = 0;
                    if (innerOf(size.textWidth, whole).height() <= height) {
                        size.textHeight = whole;
                        if (size.textWidth < kNarrowestText)
                            rank = 3;
                        else
                            rank = size.textWidth >= std::min(natural, kNarrowText) ? 0 : 1;
                    } else {
                        // The text scrolls beside its scroll bar, which takes some of its width.
                        size.textHeight = height - aroundHeight;
                        if (size.textHeight < fewest || size.textWidth - scrollBar < kNarrowestColumn)
                            continue;
                        rank = size.textWidth - scrollBar >= kNarrowestText ? 2 : 4;
                    }
                    size.inner = innerOf(size.textWidth, size.textHeight);
                    const QSize outer = size.inner + frame;
                    if (outer.width() > free.width() || outer.height() > free.height())
                        continue;
                    const QPoint at(std::clamp(wanted.x(), free.left(), free.right() - outer.width() + 1),
                                    std::clamp(wanted.y(), free.top(), free.bottom() - outer.height() + 1));
                    const QRect where(at, outer);
                    // The nearest to the first place; a scrolled text shows as much of itself as
                    // it can.
                    long long score = std::abs(at.x() - wanted.x()) + std::abs(at.y() - wanted.y());
                    if (rank == 2 || rank == 4)
                        score = -static_cast<long long>(size.textHeight) * (size.textWidth - scrollBar);
                    const Choice choice{where.intersects(wall), rank, score, where, size};
                    if (choice.before(best))
                        best = choice;
                }
        }

    const bool found = best.rank != std::numeric_limits<int>::max();
    if (!found) {
        // No place leaves the carts free: the bottom right corner of the screen, the text scrolled.
        best.size.textWidth = std::min(natural, std::max(kNarrowestText, area.width() / 3));
        best.size.textHeight =
            std::min(heightFor(best.size.textWidth), std::max(fewest, area.height() / 3 - aroundHeight));
        best.size.inner = innerOf(best.size.textWidth, best.size.textHeight);
        const QSize outer = best.size.inner + frame;
        best.frame = QRect(area.bottomRight() - QPoint(outer.width() - 1, outer.height() - 1), outer);
    }
    defilement_->setMinimumSize(best.size.textWidth, best.size.textHeight);
    chosen_ = best.size.inner;
    chosenAt_ = best.frame.topLeft();
    room_ = std::move(room);
    found_ = found;
    retours_ = 0;
    setFixedSize(chosen_);
    move(chosenAt_);
    placing_ = false;
    return found;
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
    return std::any_of(notices.begin(), notices.end(), [&](NoticeBox* box) { return box->tells(run); });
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
    const std::vector<NoticeBox*> open = openNotices();
    // One fault, one notice: a text a notice tells already (of this run, another or none) is not
    // told again beside it.
    for (NoticeBox* notice : open)
        if (notice->holds(prompt)) {
            notice->raise();
            return;
        }
    for (NoticeBox* notice : open) {
        if (!ofRun.isEmpty() && notice->tells(ofRun)) {
            notice->add(ofRun, part, prompt, style);
            return;
        }
        if (ofRun.isEmpty() && notice->holds(prompt)) {
            notice->raise();
            return;
        }
    }
    // The main window, when the program has one, owns the notice: a dialog or a splash window active
    // at this moment may go before it is read.
    const NoticeKeepOff keep = keepOffHook() ? keepOffHook()() : NoticeKeepOff{};
    auto* box = new NoticeBox(keep.window ? keep.window : noticeOwner());
    dress(*box, prompt, style, title);
    box->add(ofRun, part, prompt, style);
    // With no room left off the carts and the other notices, the text is told in a notice already
    // open (the one of no run first) rather than over them: one box lists both, scrolled if need be.
    if (!open.empty() && !box->place()) {
        const auto noRun =
            std::find_if(open.begin(), open.end(), [](NoticeBox* n) { return n->tells(QString()); });
        NoticeBox* joined = noRun != open.end() ? *noRun : open.front();
        delete box;
        joined->add(ofRun, part, prompt, style);
        joined->raise();
        return;
    }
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
