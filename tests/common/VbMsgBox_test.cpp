#include <algorithm>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "support/BoxScript.h"

TEST(VbMsgBox, TheHookAnswersAndSeesTextTitleAndStyle)
{
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    const int style = Vb::vbYesNo + Vb::vbQuestion + Vb::vbDefaultButton2;
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Voulez-vous quitter le programme ?"), style,
                         QStringLiteral("Veltaro Trelvin")),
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

// A notice is seen by the hook as one whose answer nobody waits for, and leaves the answers queued
// for the boxes that wait. Shown for real, it returns at once with a box that is not modal and that
// does not ask for the focus; the same text open already is not shown twice.
TEST(VbMsgBox, ANoticeReturnsAtOnceAndIsShownOncePerText)
{
    {
        BoxScript boxes;
        boxes.answer(Vb::vbNo);
        Vb::Notice(QStringLiteral("Avis"), Vb::vbExclamation, QStringLiteral("Veltaro Trelvin"));
        EXPECT_EQ(Vb::MsgBox(QStringLiteral("?"), Vb::vbYesNo), Vb::vbNo);
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_FALSE(boxes.requests()[0].waits);
        EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Avis"));
        EXPECT_TRUE(boxes.requests()[1].waits);
    }
    const Vb::BoxHook hook = Vb::SetBoxHook({});
    const auto ouvertes = [] {
        QList<QMessageBox*> boites;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                boites << b;
        return boites;
    };
    Vb::Notice(QStringLiteral("Un avis"), Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
    Vb::Notice(QStringLiteral("Un avis"), Vb::vbExclamation + Vb::vbMsgBoxSetForeground);
    Vb::Notice(QStringLiteral("Un autre avis"), Vb::vbCritical);
    const QList<QMessageBox*> boites = ouvertes();
    ASSERT_EQ(boites.size(), 2);
    for (QMessageBox* b : boites) {
        EXPECT_FALSE(b->isModal()) << b->text().toStdString();
        EXPECT_TRUE(b->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_FALSE(b->windowFlags() & Qt::WindowStaysOnTopHint);
        b->close();
    }
    QApplication::processEvents();
    EXPECT_TRUE(ouvertes().isEmpty());
    Vb::SetBoxHook(hook);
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
    EXPECT_EQ(Vb::InputBox(QStringLiteral("Nom"), QString(), QStringLiteral("x"), false, &cancelled),
              QString());
    EXPECT_TRUE(cancelled);
}

namespace {

std::vector<QMessageBox*> boitesVisibles(const QString& texte)
{
    std::vector<QMessageBox*> boites;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == texte)
            boites.push_back(b);
    return boites;
}

}  // namespace

TEST(VbNotice, ShownWithoutWaitingOnceForATextAndBlocksNothing)
{
    struct Restaurer {
        Vb::BoxHook previous;
        ~Restaurer() { Vb::SetBoxHook(previous); }
    } restaurer{Vb::SetBoxHook({})};  // real boxes, on the offscreen platform
    const QString texte =
        QStringLiteral("Changement de banque impossible: Il y a au moins une cartouche en cours de jeu.");
    // The call returns with the box on the screen, no window blocked, no box counted as waiting.
    Vb::Notice(texte, Vb::vbExclamation + Vb::vbMsgBoxSetForeground, QStringLiteral("Veltaro Trelvin"));
    ASSERT_EQ(boitesVisibles(texte).size(), 1u);
    QMessageBox* boite = boitesVisibles(texte)[0];
    EXPECT_EQ(boite->windowTitle(), QStringLiteral("Veltaro Trelvin"));
    EXPECT_EQ(boite->icon(), QMessageBox::Warning);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Vb::OpenBoxes(), 0);
    // The same notice again brings the open one forward; a box that waits counts while it is open.
    Vb::Notice(texte, Vb::vbExclamation);
    EXPECT_EQ(boitesVisibles(texte).size(), 1u);
    int ouvertesPendant = -1;
    QTimer::singleShot(0, [&] {
        ouvertesPendant = Vb::OpenBoxes();
        for (QMessageBox* b : boitesVisibles(QStringLiteral("?")))
            b->reject();
    });
    const unsigned long vues = Vb::BoxesOpened();
    Vb::MsgBox(QStringLiteral("?"));
    EXPECT_EQ(ouvertesPendant, 1);
    EXPECT_EQ(Vb::BoxesOpened(), vues + 1);
    EXPECT_EQ(Vb::OpenBoxes(), 0);
    // Its OK closes it for good.
    QPointer<QMessageBox> suivie(boite);
    ASSERT_EQ(boite->buttons().size(), 1);
    boite->buttons().front()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boitesVisibles(texte).empty());
    EXPECT_TRUE(suivie.isNull());
}

namespace {

// Real boxes on the offscreen platform for the test's scope; the hooks of notices set back after.
struct SansCrochets {
    Vb::BoxHook previous = Vb::SetBoxHook({});
    ~SansCrochets()
    {
        Vb::SetBoxHook(previous);
        Vb::SetNoticeKeepOff({});
        Vb::SetNoticeRunOfTheMoment({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

std::vector<QMessageBox*> boitesOuvertes()
{
    std::vector<QMessageBox*> boites;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            boites.push_back(b);
    return boites;
}

}  // namespace

// While a run is under way (a start, a bank load), a box that only informs is a notice of it and
// the call returns at once; a question still waits for its answer.
TEST(VbNotice, ABoxThatOnlyInformsDuringARunWaitsForNobody)
{
    BoxScript boxes;
    QString run = QStringLiteral("chargements");
    Vb::SetNoticeRunOfTheMoment([&run] { return run; });
    boxes.answer(Vb::vbNo);
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Impossible de charger le fichier son"), Vb::vbCritical), Vb::vbOK);
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"), Vb::vbYesNo), Vb::vbNo);
    run.clear();
    EXPECT_EQ(Vb::MsgBox(QStringLiteral("Fini"), Vb::vbInformation), Vb::vbOK);
    Vb::SetNoticeRunOfTheMoment({});
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_FALSE(boxes.requests()[0].waits);
    EXPECT_EQ(boxes.requests()[0].run, QStringLiteral("chargements"));
    EXPECT_TRUE(boxes.requests()[1].waits);
    EXPECT_TRUE(boxes.requests()[2].waits);
}

// The notices of a run stand in one box that lists what the run brought: a text of a part replaces
// that part's text, another text is added once; a text closed because its cause went away leaves
// the others. Once the box is closed, the run's next notice opens another.
TEST(VbNotice, TheNoticesOfARunStandInOneBox)
{
    const SansCrochets reels;
    const QString run = QStringLiteral("depots");
    Vb::Notice(QStringLiteral("A3 : un"), Vb::vbInformation, QString(), run, QStringLiteral("textes"));
    Vb::Notice(QStringLiteral("A3 : un\r\nA4 : deux"), Vb::vbInformation, QString(), run,
               QStringLiteral("textes"));
    Vb::Notice(QStringLiteral("Fichier son non valide"), Vb::vbCritical, QString(), run);
    Vb::Notice(QStringLiteral("Fichier son non valide"), Vb::vbCritical, QString(), run);
    EXPECT_TRUE(Vb::NoticeStands(run));
    std::vector<QMessageBox*> boites = boitesOuvertes();
    ASSERT_EQ(boites.size(), 1u);
    EXPECT_EQ(boites[0]->text(), QStringLiteral("A3 : un\r\nA4 : deux\r\n\r\nFichier son non valide"));
    EXPECT_EQ(boites[0]->icon(), QMessageBox::Critical);
    Vb::CloseBoxes(QStringLiteral("Fichier son non valide"));
    ASSERT_EQ(boitesOuvertes().size(), 1u);
    EXPECT_EQ(boitesOuvertes()[0]->text(), QStringLiteral("A3 : un\r\nA4 : deux"));
    // A notice of no run keeps a box of its own.
    Vb::Notice(QStringLiteral("Changement de banque impossible"), Vb::vbExclamation);
    EXPECT_EQ(boitesOuvertes().size(), 2u);

    boites = boitesOuvertes();
    for (QMessageBox* b : boites)
        b->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Vb::NoticeStands(run));
    Vb::Notice(QStringLiteral("A5 : trois"), Vb::vbInformation, QString(), run, QStringLiteral("textes"));
    ASSERT_EQ(boitesOuvertes().size(), 1u);
    EXPECT_EQ(boitesOuvertes()[0]->text(), QStringLiteral("A5 : trois"));

    // One fault, one notice: a text told by a notice of no run is not told again by another run's.
    const QString verrou = QStringLiteral("La base de données musicale est verrouillée par un autre poste.");
    Vb::Notice(verrou, Vb::vbExclamation);
    Vb::Notice(verrou, Vb::vbExclamation, QString(), QStringLiteral("chargements"), QStringLiteral("Verrou"));
    Vb::Notice(verrou, Vb::vbExclamation, QString(), run, QStringLiteral("Verrou"));
    const std::vector<QMessageBox*> avecVerrou = boitesOuvertes();
    EXPECT_EQ(std::count_if(avecVerrou.begin(), avecVerrou.end(),
                            [&](QMessageBox* b) { return b->text().contains(verrou); }),
              1);
}

namespace {

// The carts of a wall: columns of six carts filling the rectangle given.
std::vector<QRect> cartsIn(const QRect& zone, int columns)
{
    std::vector<QRect> carts;
    const int width = zone.width() / columns;
    const int height = zone.height() / 6;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 6; ++r)
            carts.emplace_back(zone.left() + c * width + 2, zone.top() + r * height + 2, width - 4,
                               height - 4);
    return carts;
}

QString refusal(int k)
{
    return QStringLiteral(
               "L'effet 'Compresseur %1' n'a pas été appliqué: le greffon ne sait pas traiter un son "
               "à 44100 Hz et il ne répond plus depuis 10 s, tant qu'il est chargé le son reste "
               "tel qu'il était.")
        .arg(k);
}

// Lets the boxes lay themselves out, and the notices take their places.
void laisserPlacer()
{
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

// Wherever the wall stands and whatever its size, a notice lies wholly on the screen, covers no cart
// and no other notice, wraps its text to its width (scrolled when the room is small), and shows the
// button that closes it. Five refusals in a row never stack off the screen: what finds no room is
// told in a notice already open.
TEST(VbNotice, ANoticeStaysOnTheScreenOffTheCartsWrappedAndClosable)
{
    const SansCrochets reels;
    const QRect e = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget mur;
    std::vector<QRect> carts;
    Vb::SetNoticeKeepOff([&] { return Vb::NoticeKeepOff{&mur, carts}; });
    QStringList liste;
    for (int k = 1; k <= 40; ++k)
        liste << QStringLiteral(
                     "Essai %1 - Titre %1\n\nImpossible de charger le fichier son :\n\n/sons/titre%1.wav")
                     .arg(k);
    struct Cas {
        const char* nom;
        QRect mur;
        QRect carts;  // the part of the wall its carts fill
        int notices;  // refusals told one after another, then the start's list
        bool longue;  // the start's list of 40 carts, or of one
    };
    const Cas cas[] = {
        {"room on the right", QRect(e.topLeft(), QSize(e.width() / 2, e.height())),
         QRect(e.topLeft(), QSize(e.width() / 2, e.height())).adjusted(0, 30, 0, 0), 1, false},
        {"room on the left", QRect(e.center().x(), e.top(), e.width() / 2, e.height()),
         QRect(e.center().x(), e.top(), e.width() / 2, e.height()).adjusted(0, 30, 0, 0), 1, false},
        {"room below", QRect(e.topLeft(), QSize(e.width(), e.height() / 3)),
         QRect(e.topLeft(), QSize(e.width(), e.height() / 3)), 1, false},
        {"no side has room, the wall's foot has no cart", e.adjusted(e.width() / 10, 0, -e.width() / 10, 0),
         e.adjusted(e.width() / 10, 0, -e.width() / 10, -e.height() / 4), 1, false},
        {"no side has room, a long list at the wall's foot",
         e.adjusted(e.width() / 10, 0, -e.width() / 10, 0),
         e.adjusted(e.width() / 10, 0, -e.width() / 10, -e.height() / 4), 1, true},
        {"a narrow column of the screen is free", e.adjusted(240, 0, 0, 0), e.adjusted(240, 0, 0, 0), 1,
         true},
        {"five refusals beside a wall with little room", e.adjusted(e.width() / 10, 0, -e.width() / 10, 0),
         e.adjusted(e.width() / 10, 0, -e.width() / 10, -e.height() / 4), 5, false},
        {"five refusals beside a wall with room", QRect(e.topLeft(), QSize(e.width() / 2, e.height())),
         QRect(e.topLeft(), QSize(e.width() / 2, e.height())), 5, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        mur.setGeometry(c.mur);
        carts = cartsIn(c.carts, 4);
        QStringList dits;
        for (int k = 1; k <= c.notices; ++k) {
            dits << refusal(k);
            Vb::Notice(dits.back(), Vb::vbCritical);
        }
        dits << (c.longue ? liste.join(QStringLiteral("\r\n\r\n")) : liste.front());
        Vb::Notice(dits.back(), Vb::vbCritical, QString(), QStringLiteral("chargements"));
        laisserPlacer();

        const std::vector<QMessageBox*> boites = boitesOuvertes();
        ASSERT_FALSE(boites.empty());
        for (const QString& dit : dits)
            EXPECT_TRUE(std::any_of(boites.begin(), boites.end(),
                                    [&](QMessageBox* b) { return b->text().contains(dit); }))
                << "a text is told by no notice: " << dit.left(40).toStdString();
        for (QMessageBox* b : boites) {
            const QRect r = b->frameGeometry();
            const std::string ou = std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                                   std::to_string(r.width()) + "x" + std::to_string(r.height());
            EXPECT_TRUE(e.contains(r)) << "a notice off the screen at " << ou;
            for (const QRect& cart : carts)
                EXPECT_FALSE(r.intersects(cart)) << "a notice over a cart at " << ou;
            for (QMessageBox* autre : boites)
                EXPECT_TRUE(autre == b || !r.intersects(autre->frameGeometry()))
                    << "notices over each other at " << ou;
            // Its text wraps inside it: the label is no wider than what shows it, and holds every
            // line of the text (the part below what shows is scrolled to).
            const auto* texte = b->findChild<QLabel*>(QStringLiteral("texteAvis"));
            const auto* defilement = b->findChild<QScrollArea*>(QStringLiteral("defilementAvis"));
            ASSERT_TRUE(texte && defilement);
            EXPECT_TRUE(texte->isVisible());
            EXPECT_TRUE(texte->wordWrap());
            EXPECT_LE(texte->width(), defilement->viewport()->width()) << ou;
            EXPECT_TRUE(r.contains(
                QRect(defilement->viewport()->mapToGlobal(QPoint(0, 0)), defilement->viewport()->size())))
                << ou;
            EXPECT_GE(texte->height(), texte->heightForWidth(texte->width())) << ou;
            if (texte->height() > defilement->viewport()->height()) {
                EXPECT_TRUE(defilement->verticalScrollBar()->isVisible()) << ou;
            }
            // The button that closes it is on the screen, inside the notice.
            ASSERT_EQ(b->buttons().size(), 1);
            const QAbstractButton* ok = b->buttons().front();
            const QRect bouton(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            EXPECT_TRUE(ok->isVisible());
            EXPECT_TRUE(r.contains(bouton) && e.contains(bouton)) << ou;
        }
        for (QMessageBox* b : boites)
            b->buttons().front()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(boitesOuvertes().empty());
    }
}

TEST(VbLabel, DoubleAmpersandShowsOneAndALoneOneIsDropped)
{
    struct Case {
        const char* caption;
        const char* shown;
    };
    const Case cases[] = {
        {"Rock && Roll", "Rock & Roll"},
        {"&Fichier", "Fichier"},
        {"a&&&b", "a&b"},
        {"fin&", "fin"},
        {"&&&&", "&&"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vb::LabelText(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;

    QLabel label;
    Vb::SetLabelCaption(&label, QStringLiteral("<b>Q&&A</b>"));
    EXPECT_EQ(label.text(), QStringLiteral("<b>Q&A</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}
