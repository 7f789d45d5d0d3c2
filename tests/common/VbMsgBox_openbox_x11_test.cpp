// Notices under a real window manager (openbox, started on the test's display for this test alone),
// beside a wall of carts drawn on the screen: a notice is laid out once for its text and stays as it
// is (no size it gives itself again, no core taken, no work for the window manager), and wherever it
// stands the carts it leaves free are still what the screen shows.

#include <array>
#include <cstdlib>
#include <ctime>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "common/VbMsgBox.h"
#include "editor/OpenboxX11.h"
#include "support/Attente.h"
#include "support/TempsProcesseur.h"
#include "support/Xdotool.h"

namespace {

using openbox_x11::Openbox;

// The CPU time the program used so far, in seconds.
double tempsProcesseur()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A wall as the program lays it out: four columns of six carts, each cart painted in one colour
// the test finds again on the screen.
const QColor kCouleurCart(20, 160, 60);

class Mur : public QWidget {
public:
    Mur()
    {
        setWindowTitle(QStringLiteral("Mur"));
        auto* grille = new QGridLayout(this);
        grille->setContentsMargins(0, 90, 0, 0);
        grille->setSpacing(1);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 6; ++r) {
                auto* cart = new QLabel(this);
                cart->setFixedSize(375, 155);
                cart->setAutoFillBackground(true);
                QPalette p = cart->palette();
                p.setColor(QPalette::Window, kCouleurCart);
                cart->setPalette(p);
                grille->addWidget(cart, r, c);
                carts_[6 * c + r] = cart;
            }
    }
    // Its carts on the screen, A1..D6.
    std::vector<QRect> carts() const
    {
        std::vector<QRect> r;
        for (QLabel* cart : carts_)
            r.emplace_back(cart->mapToGlobal(QPoint(0, 0)), cart->size());
        return r;
    }

private:
    std::array<QLabel*, 24> carts_{};
};

QMessageBox* laNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

// Counts the sizes a window is given.
class CompteTailles : public QObject {
public:
    int tailles = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++tailles;
        return false;
    }
};

// The start's notice of damaged files, one paragraph a file, its path as long as given: as a drop or
// a start tells a file it cannot read, or as a cart's load tells the sound it could not load.
enum class Forme { FichierNonValide, ChargementImpossible, BaseVerrouillee };
QString avisDeFichiers(Forme forme, int fichiers, int longueurChemin)
{
    if (forme == Forme::BaseVerrouillee)
        return QStringLiteral(
            "La base de données musicale est verrouillée par un autre poste.\n\n"
            "Les titres de la base seront chargés sur leurs cartouches dès qu'elle sera libre.");
    QStringList paragraphes;
    for (int k = 0; k < fichiers; ++k) {
        const QString chemin = QStringLiteral("/srv/sons/%1%2.wav")
                                   .arg(QString(longueurChemin, QLatin1Char('a' + k % 26)))
                                   .arg(k);
        paragraphes << (forme == Forme::FichierNonValide
                            ? QStringLiteral("Fichier son non valide:\r\n\r\n") + chemin
                            : QStringLiteral("Essai - Titre %1\n\nImpossible de charger le fichier son :\n\n")
                                      .arg(k) +
                                  chemin);
    }
    return paragraphes.join(QStringLiteral("\r\n\r\n"));
}

}  // namespace

// For texts of many widths and lengths, beside a wall with room on its right or with a narrow room
// each side: once shown, a notice keeps its size (over two seconds, no size given to it again), the
// program and the window manager stay idle, and the carts it does not cover are still on the screen
// as the wall draws them; a text too long for its room scrolls inside it.
TEST(NoticeSousGestionnaire, ANoticeIsLaidOutOnceAndLeavesTheCartsDrawn)
{
    Openbox gestionnaire;
    ASSERT_TRUE(gestionnaire.pret()) << "openbox did not start on the display";
    const Vb::BoxHook crochet = Vb::SetBoxHook({});
    Mur mur;
    Vb::SetNoticeKeepOff([&] { return Vb::NoticeKeepOff{&mur, mur.carts()}; });

    struct Cas {
        const char* nom;
        int gauche;  // the wall's left edge on the screen
        Forme forme;
        int fichiers;
        int longueurChemin;
    };
    constexpr Forme kNonValide = Forme::FichierNonValide;
    constexpr Forme kChargement = Forme::ChargementImpossible;
    const Cas cas[] = {
        {"a short path, room on the right", 0, kNonValide, 1, 4},
        {"a path of 20 letters", 0, kNonValide, 1, 20},
        {"a path of 30 letters", 0, kNonValide, 1, 30},
        {"a path of 45 letters", 0, kNonValide, 1, 45},
        {"a path of 70 letters", 0, kNonValide, 1, 70},
        {"a path of 140 letters", 0, kNonValide, 1, 140},
        {"a sound that did not load", 0, kChargement, 1, 30},
        {"the database locked by another station", 0, Forme::BaseVerrouillee, 1, 0},
        {"the database locked, the wall 204 px from the left", 204, Forme::BaseVerrouillee, 1, 0},
        {"three files", 0, kNonValide, 3, 40},
        {"a short path, the wall 204 px from the left", 204, kNonValide, 1, 8},
        {"a path of 60 letters, the wall 204 px from the left", 204, kNonValide, 1, 60},
        {"20 files (60 lines), the wall 204 px from the left", 204, kNonValide, 20, 40},
        {"20 sounds (100 lines), the wall 204 px from the left", 204, kChargement, 20, 40},
        {"20 files (60 lines), room on the right", 0, kNonValide, 20, 40},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        mur.move(c.gauche, 0);
        mur.show();
        ASSERT_TRUE(attendre([&] { return mur.windowHandle() && mur.windowHandle()->isExposed(); }, 20000));
        ASSERT_TRUE(attendre([&] { return std::abs(mur.frameGeometry().left() - c.gauche) <= 2; }, 10000))
            << "the window manager left the wall at " << mur.frameGeometry().left();

        Vb::Notice(avisDeFichiers(c.forme, c.fichiers, c.longueurChemin),
                   Vb::vbCritical + Vb::vbMsgBoxSetForeground, QStringLiteral("Veltaro: Trelvin"),
                   QStringLiteral("chargements"));
        QMessageBox* notice = nullptr;
        ASSERT_TRUE(attendre(
            [&] {
                notice = laNotice();
                return notice && notice->windowHandle() && notice->windowHandle()->isExposed();
            },
            20000));
        // Framed and placed by the window manager.
        attendre([] { return false; }, 1000);

        CompteTailles compte;
        notice->installEventFilter(&compte);
        const QSize taille = notice->size();
        const double programme = tempsProcesseur();
        const double wm = tempsProcesseurDe(gestionnaire.pid());
        QElapsedTimer montre;
        montre.start();
        // The event loop waits for what comes (it spins nothing of its own).
        QEventLoop boucle;
        QTimer::singleShot(2000, &boucle, &QEventLoop::quit);
        boucle.exec();
        const double duree = static_cast<double>(montre.elapsed()) / 1000.0;
        const double partProgramme = (tempsProcesseur() - programme) / duree;
        const double partWm = (tempsProcesseurDe(gestionnaire.pid()) - wm) / duree;
        notice->removeEventFilter(&compte);
        const QRect r = notice->frameGeometry();
        const std::string ou = std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                               std::to_string(r.width()) + "x" + std::to_string(r.height());

        EXPECT_EQ(compte.tailles, 0) << "the notice was sized again and again: " << ou;
        EXPECT_EQ(notice->size(), taille) << ou;
        EXPECT_LT(partProgramme, 0.25) << "the program kept a core busy: " << ou;
        EXPECT_LT(partWm, 0.25) << "the window manager kept a core busy: " << ou;

        // Every cart it does not cover is on the screen as the wall draws it (D5 and D6 too).
        const std::vector<QRect> carts = mur.carts();
        const QImage ecran = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect surEcran = QGuiApplication::primaryScreen()->geometry();
        for (std::size_t k = 0; k < carts.size(); ++k) {
            const QRect cart = carts[k] & surEcran;
            EXPECT_FALSE(r.intersects(carts[k])) << "the notice covers cart " << k << ": " << ou;
            int autres = 0;
            for (int y = cart.top(); y <= cart.bottom(); y += 4)
                for (int x = cart.left(); x <= cart.right(); x += 4)
                    if (ecran.pixelColor(x, y) != kCouleurCart)
                        ++autres;
            EXPECT_EQ(autres, 0) << "cart " << k << " is not what the screen shows: " << ou;
        }
        // Its button is inside it, on the screen.
        ASSERT_EQ(notice->buttons().size(), 1);
        const QAbstractButton* ok = notice->buttons().front();
        const QRect bouton(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_TRUE(r.contains(bouton) && surEcran.contains(bouton)) << ou;

        notice->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(attendre([] { return laNotice() == nullptr; }, 5000));
    }
    Vb::SetNoticeKeepOff({});
    Vb::SetBoxHook(crochet);
}

// A start tells its notice while the wall is not shown yet; the wall then comes and is taken, over
// the whole screen (no room is left beside it: the notice stands in the screen's corner, over the
// wall). The notice stays over the wall, the screen showing it as it draws itself, and again after
// the operator clicks the wall.
TEST(NoticeSousGestionnaire, ANoticeToldBeforeItsWallIsShownStaysOverIt)
{
    Openbox gestionnaire;
    ASSERT_TRUE(gestionnaire.pret()) << "openbox did not start on the display";
    const Vb::BoxHook crochet = Vb::SetBoxHook({});
    Mur mur;
    const QRect ecranEntier = QGuiApplication::primaryScreen()->availableGeometry();
    mur.setFixedSize(ecranEntier.size() - QSize(8, 40));
    mur.move(ecranEntier.topLeft());
    Vb::SetNoticeKeepOff([&] { return Vb::NoticeKeepOff{&mur, mur.carts()}; });

    Vb::Notice(QStringLiteral("Aucune sortie audio n'a été détectée ou n'est connectée."),
               Vb::vbExclamation + Vb::vbMsgBoxSetForeground, QStringLiteral("Veltaro: Trelvin"),
               QStringLiteral("demarrage"));
    QMessageBox* notice = nullptr;
    ASSERT_TRUE(attendre(
        [&] {
            notice = laNotice();
            return notice != nullptr;
        },
        20000));
    // Taken in by the window manager before the wall comes.
    attendre([] { return false; }, 1000);
    mur.show();
    mur.activateWindow();
    ASSERT_TRUE(attendre([&] { return mur.windowHandle() && mur.windowHandle()->isExposed(); }, 20000));
    ASSERT_TRUE(attendre([&] { return notice->windowHandle() && notice->windowHandle()->isExposed(); }, 20000))
        << "the notice is not on the screen";

    // The share of the notice's pixels the screen does not show as the notice draws them.
    const auto recouverte = [&] {
        const QImage propre = notice->grab().toImage();
        const QImage ecran = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QPoint origine = notice->mapToGlobal(QPoint(0, 0));
        int autres = 0, vus = 0;
        for (int y = 0; y < propre.height(); y += 2)
            for (int x = 0; x < propre.width(); x += 2) {
                const QPoint p = origine + QPoint(x, y);
                if (!ecran.rect().contains(p))
                    continue;
                ++vus;
                if (ecran.pixelColor(p) != propre.pixelColor(x, y))
                    ++autres;
            }
        return vus == 0 ? 1.0 : static_cast<double>(autres) / vus;
    };
    const auto decrire = [&] {
        const QRect r = notice->frameGeometry();
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    ASSERT_TRUE(attendre([&] { return mur.isActiveWindow(); }, 10000));
    // Framed, placed and stacked by the window manager.
    attendre([] { return false; }, 1000);
    ASSERT_TRUE(notice->frameGeometry().intersects(mur.frameGeometry()))
        << "the wall left room beside it: " << decrire();
    EXPECT_LT(recouverte(), 0.05) << "the wall stands over the notice: " << decrire();

    // The operator takes the wall again (a click on A1).
    const QRect a1 = mur.carts().front();
    xdotool({QStringLiteral("mousemove"), QString::number(a1.center().x()), QString::number(a1.center().y()),
             QStringLiteral("click"), QStringLiteral("1")});
    attendre([] { return false; }, 1000);
    EXPECT_LT(recouverte(), 0.05) << "a click on the wall put it over the notice: " << decrire();

    notice->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Vb::SetNoticeKeepOff({});
    Vb::SetBoxHook(crochet);
}
