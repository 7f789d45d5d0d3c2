// The editor's dialogs under a real window manager (openbox, started on the test's display for
// this test alone): a dialog is a fixed-size dialog window transient for the editor window, so
// the window manager offers no maximise and no window manager that honours the dialog's hints
// offers to minimise it; openbox offers it anyway and iconifies the editor with it, and then the
// dialog comes back at once with its editor instead of staying hidden under its modality.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "OpenboxX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/FrmEditorWavesReverb.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;
using openbox_x11::Openbox;
using openbox_x11::xprop;

QString proprietes(WId fenetre, const QStringList& noms)
{
    return xprop(QStringList{QStringLiteral("-id"), QString::number(fenetre)} + noms);
}

// Whether the window is mapped on the screen (not iconified, not withdrawn).
bool visibleSurLEcran(WId fenetre)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(fenetre)});
    p.waitForFinished(borne(10000));
    return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Map State: IsViewable"));
}

}  // namespace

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
