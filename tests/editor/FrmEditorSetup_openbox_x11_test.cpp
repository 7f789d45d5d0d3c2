// The editor's options window under a real window manager (openbox, started on the test's
// display for this test alone): shown by the editor's Ctrl+O over the editor and the wall, which
// its modality blocks, it stays on top, in sight, when the user clicks the wall.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "OpenboxX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;
using openbox_x11::Openbox;

// Share of the window's pixels, on a grid, that the screen shows as the window draws them: 1 when
// it is on top and whole, low when another window covers it.
double partVisible(QWidget* fenetre)
{
    const QImage dessin = fenetre->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origine = fenetre->mapToGlobal(QPoint(0, 0));
    const QImage ecran = QGuiApplication::primaryScreen()
                             ->grabWindow(0, origine.x(), origine.y(), fenetre->width(), fenetre->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int n = 0;
    int egaux = 0;
    for (int y = 2; y < dessin.height() && y < ecran.height(); y += 4)
        for (int x = 2; x < dessin.width() && x < ecran.width(); x += 4) {
            const QColor a = dessin.pixelColor(x, y);
            const QColor b = ecran.pixelColor(x, y);
            ++n;
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                    std::abs(a.blue() - b.blue()) <=
                24)
                ++egaux;
        }
    return n == 0 ? 0.0 : double(egaux) / n;
}

}  // namespace

TEST(OptionsSousGestionnaire, AClickOnTheBlockedWallLeavesTheOptionsWindowOnTop)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    BoxScript boites;
    Openbox gestionnaire;
    ASSERT_TRUE(gestionnaire.pret()) << "openbox did not start on the display";

    // The wall over the whole screen, the editor over its top left part.
    QWidget* mur = Frm_Main::instance();
    mur->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 30, 0, 0));
    mur->show();
    ASSERT_TRUE(attendre([&] { return mur->windowHandle() && mur->windowHandle()->isExposed(); }, 20000));
    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 20000));
    pomper(500);

    double avant = 0;
    double apres = 0;
    bool murBloque = false;
    bool fait = false;
    QTimer guet;
    guet.setInterval(50);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (fait || !FrmEditorSetup::existe() || !FrmEditorSetup::instance()->isVisible())
            return;
        fait = true;
        guet.stop();
        QPointer<FrmEditorSetup> options = FrmEditorSetup::instance();
        if (attendre([&] { return options->windowHandle() && options->windowHandle()->isExposed(); },
                     20000)) {
            attendre([&] { return partVisible(options) > 0.95; }, 5000);
            avant = partVisible(options);
            // The user clicks the wall where neither the editor nor the options window lies.
            const QRect interdit = w->frameGeometry().united(options->frameGeometry());
            QPoint clic = mur->mapToGlobal(QPoint(mur->width() - 40, mur->height() - 40));
            if (interdit.contains(clic))
                clic = mur->mapToGlobal(QPoint(40, mur->height() - 40));
            murBloque = !interdit.contains(clic);
            cliquer(clic);
            // Given a bounded while to come back on top.
            attendre([&] { return partVisible(options) > 0.95; }, 5000);
            pomper(300);
            apres = partVisible(options);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(QCoreApplication::applicationDirPath())
                    .filePath(QStringLiteral("options_sur_le_mur.png")));
        }
        if (!options.isNull() && options->isVisible())
            options->hide();
    });
    guet.start();
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    pomper(200);
    touche(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(attendre([&] { return fait; }, 30000));
    EXPECT_TRUE(murBloque) << "no place of the wall to click outside the editor and its options";
    EXPECT_GT(avant, 0.95) << "the options window was not in sight once shown";
    EXPECT_GT(apres, 0.95) << "the options window went out of sight under the wall";
    FrmEditorSetup::Decharger();
    Frm_Main_Editor::Decharger();
    mur->hide();
    pomper(200);
}
