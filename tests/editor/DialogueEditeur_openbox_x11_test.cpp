// The editor's dialogs under a real window manager (openbox, started on the test's display for
// this test alone): a dialog is a fixed-size dialog window transient for the editor window, so
// the window manager offers no maximise and no window manager that honours the dialog's hints
// offers to minimise it; openbox offers it anyway and iconifies the editor with it, and then the
// dialog comes back at once with its editor instead of staying hidden under its modality. A click
// on the wall that the editor's options window blocks leaves that window on top, in sight.
#include <sys/prctl.h>

#include <csignal>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/FrmEditorSetup.h"
#include "editor/FrmEditorWavesReverb.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;

QString xprop(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString proprietes(WId fenetre, const QStringList& noms)
{
    return xprop(QStringList{QStringLiteral("-id"), QString::number(fenetre)} + noms);
}

// Whether the window is mapped on the screen (not iconified, not withdrawn).
bool visibleSurLEcran(WId fenetre)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(fenetre)});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Map State: IsViewable"));
}

// openbox on the test's display for the life of the object; it ends with the test program even
// when the program dies first.
class Openbox {
public:
    Openbox()
    {
        QDir().mkpath(config_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        p_.setProcessEnvironment(env);
        p_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    ~Openbox()
    {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.terminate();
        if (!p_.waitForFinished(5000))
            p_.kill();
        p_.waitForFinished(5000);
    }
    // Running and managing the display.
    bool pret()
    {
        return attendre(
            [&] {
                return p_.state() == QProcess::Running &&
                       xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains(QStringLiteral("window id"));
            },
            10000);
    }

private:
    QTemporaryDir config_;
    QProcess p_;
};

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

TEST(DialoguesSousGestionnaire, AClickOnTheBlockedWallLeavesTheEditorsOptionsOnTop)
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

TEST(DialoguesSousGestionnaire, ADialogIsTransientForTheEditorAndCannotBeLeftMinimised)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    BoxScript boites;
    Openbox gestionnaire;
    ASSERT_TRUE(gestionnaire.pret()) << "openbox did not start on the display";

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    // The window manager frames it first: on a loaded machine that takes a while.
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 20000));
    pomper(300);

    QString props;
    QString motif;
    bool revenu = false;
    bool editeurRevenu = false;
    bool ferme = false;
    QTimer::singleShot(0, [&] {
        FrmEditorWavesReverb* d = FrmEditorWavesReverb::Charge();
        if (d == nullptr ||
            !attendre([&] { return d->windowHandle() && d->windowHandle()->isExposed(); }, 20000))
            return;
        // The window manager has framed it once it lists what it allows.
        attendre([&] {
            return proprietes(d->winId(), {QStringLiteral("_NET_WM_ALLOWED_ACTIONS")})
                .contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
        });
        props =
            proprietes(d->winId(), {QStringLiteral("WM_TRANSIENT_FOR"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                                    QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
        motif = proprietes(d->winId(), {QStringLiteral("_MOTIF_WM_HINTS")});
        // The user minimises it through the window manager.
        xdotool({QStringLiteral("windowminimize"), QString::number(d->winId())});
        // Iconified with its editor first, then shown again with it.
        attendre([&] { return !visibleSurLEcran(d->winId()); }, 2000);
        revenu = attendre([&] { return visibleSurLEcran(d->winId()); }, 5000);
        editeurRevenu = attendre([&] { return visibleSurLEcran(w->winId()); }, 5000);
        pomper(300);
        // The user can still answer it.
        cliquer(centre(d->CommandCancel));
        // The showing ends once this returns: the dialog has only hidden itself yet.
        ferme = attendre([&] { return !d->isVisible(); });
        if (!ferme)
            d->hide();
    });
    FrmEditorWavesReverb::Afficher();

    EXPECT_TRUE(props.contains(QStringLiteral("WM_TRANSIENT_FOR(WINDOW): window id # 0x") +
                               QString::number(w->winId(), 16)))
        << props.toStdString();
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"))) << props.toStdString();
    // Fixed size: no maximise.
    EXPECT_FALSE(props.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) << props.toStdString();
    // The hints that window managers other than openbox honour: functions given, minimise (8) and
    // maximise (16) not among them.
    const QStringList champs = motif.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_GE(champs.size(), 2) << motif.toStdString();
    bool ok = false;
    const uint drapeaux = champs[0].trimmed().toUInt(&ok, 16);
    const uint fonctions = champs[1].trimmed().toUInt(&ok, 16);
    EXPECT_TRUE(drapeaux & 1u) << motif.toStdString();
    EXPECT_EQ(fonctions & (8u | 16u), 0u) << motif.toStdString();
    EXPECT_TRUE(revenu) << "the minimised dialog stayed hidden";
    EXPECT_TRUE(editeurRevenu) << "the editor stayed hidden";
    EXPECT_TRUE(ferme);
    EXPECT_EQ(FrmEditorWavesReverb::Charge(), nullptr);
    EXPECT_EQ(FrmEditorWavesReverb::PbIUserResponse, 2);

    Frm_Main_Editor::Decharger();
    pomper(200);
}
