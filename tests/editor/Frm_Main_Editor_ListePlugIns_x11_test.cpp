// The list of the installed plug-ins opened from the editor window on the X display, with the
// Debian LV2 packages the set-up installs (swh-lv2, x42-plugins: hundreds of plug-ins) and no
// LV2_PATH: Effets > VST > "Charger un PlugIn VST..." opens the list at once and fills it, the
// interface thread never held more than a moment meanwhile, first on a cold disk with no trials
// kept, then, in a new start, with the trials kept and the files in memory. Each opening is the
// first of its program's run (a child start of this test), as the world is loaded once a run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EntreeX11.h"
#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;

// The longest the interface thread may go without running its timers while the list opens and
// fills: the dialog's making and first drawing, the filling of its rows, and the moments the
// system gives the program's other threads and the trials on a busy machine.
constexpr int kTenueMaxMs = 150;

// Where the child start writes what it measured: "<longest gap in ms> <plug-ins listed>".
constexpr const char* kResultat = "KX7_ESSAI_LISTE_RESULTAT";

// The folders of the LV2 plug-ins Debian's packages install.
const QStringList kDossiersLv2 = {QStringLiteral("/usr/lib/lv2"),
                                  QStringLiteral("/usr/lib/x86_64-linux-gnu/lv2")};

// Drops the plug-ins' files from the system's page cache, so that the next reading of them comes
// from the disk as after a boot. Only theirs: the tests running beside this one keep their own.
void oublierFichiersLv2()
{
    for (const QString& dossier : kDossiersLv2) {
        QDirIterator it(dossier, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

struct Mesure {
    int tenueMs = -1;
    int plugIns = -1;
};

// One opening in a child start of this test; its exit code and what it measured.
Mesure ouvertureDansUnAutreDemarrage(const QString& resultat, int& code)
{
    QFile::remove(resultat);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kResultat), resultat);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ListePlugInsInstalles.DISABLED_UneOuverture")});
    code = p.waitForFinished(borne(240000)) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    Mesure m;
    QFile f(resultat);
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> champs = f.readAll().trimmed().split(' ');
        if (champs.size() == 2) {
            m.tenueMs = champs[0].toInt();
            m.plugIns = champs[1].toInt();
        }
    }
    return m;
}

}  // namespace

TEST(ListePlugInsInstalles, OpeningHoldsTheInterfaceAMomentOnAColdDiskAndWithTrialsKept)
{
    ASSERT_TRUE(QDir(QStringLiteral("/usr/lib/lv2/amp-swh.lv2")).exists() &&
                QDir(QStringLiteral("/usr/lib/lv2/dpl.lv2")).exists())
        << "swh-lv2 and x42-plugins are not installed (scripts/setup installs them)";
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    qunsetenv("LV2_PATH");
    // No trial kept yet: every plug-in is tried at the first opening.
    qputenv("XDG_CACHE_HOME", dossier.filePath(QStringLiteral("cache")).toUtf8());
    const QString resultat = dossier.filePath(QStringLiteral("mesure.txt"));

    oublierFichiersLv2();
    int code = -1;
    const Mesure froid = ouvertureDansUnAutreDemarrage(resultat, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(froid.tenueMs, 0) << "the cold opening measured nothing";
    EXPECT_LT(froid.tenueMs, borne(kTenueMaxMs)) << "cold disk, no trial kept";
    EXPECT_GT(froid.plugIns, 50);
    EXPECT_TRUE(QFile::exists(dossier.filePath(QStringLiteral("cache/KX7_Trelvin/essais-lv2.txt"))));

    const Mesure chaud = ouvertureDansUnAutreDemarrage(resultat, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(chaud.tenueMs, 0) << "the warm opening measured nothing";
    EXPECT_LT(chaud.tenueMs, borne(kTenueMaxMs)) << "trials kept, files in memory";
    EXPECT_EQ(chaud.plugIns, froid.plugIns);
    std::printf("interface thread held at most %d ms (cold), %d ms (warm); %d plug-ins listed\n",
                froid.tenueMs, chaud.tenueMs, froid.plugIns);
}

// The child start: the editor on a stereo sound, the list opened from the menus while a timer of
// the interface thread notes the longest time between two of its ticks, until the list is full.
TEST(ListePlugInsInstalles, DISABLED_UneOuverture)
{
    const QString resultat = qEnvironmentVariable(kResultat);
    ASSERT_FALSE(resultat.isEmpty());
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    const QString son = dossier.filePath(QStringLiteral("ton.wav"));
    // Stereo: the plug-ins' commands refuse a mono sound before their list.
    ASSERT_TRUE(player_test::makeMedia(
        son, QStringLiteral("aevalsrc=exprs='0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t)':s=48000:d=2"),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    BoxScript boites;
    GardeModale garde(200000);

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    const int chargements = w->PvIChargementsTermines;
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attente_editeur::chargementTermine(w, chargements));
    ASSERT_GT(c->SoundDuration(), 0);
    pomper(300);

    cliquer(w->BarreMenus->mapToGlobal(w->BarreMenus->actionGeometry(w->mnuEffects->menuAction()).center()));
    ASSERT_TRUE(attendre([&] { return w->mnuEffects->isVisible(); }));
    cliquer(
        w->mnuEffects->mapToGlobal(w->mnuEffects->actionGeometry(w->mnuEffectsVST->menuAction()).center()));
    ASSERT_TRUE(attendre([&] { return w->mnuEffectsVST->isVisible(); }));
    QAction* article = w->findChild<QAction*>(QStringLiteral("mnuEffectsApplyVstFromDisk"));
    ASSERT_NE(article, nullptr);
    pomper(200);

    // From the click on, each tick of the interface thread's timer notes the time since the last;
    // the list full (its Ok enabled), the measure ends and the dialog is closed.
    QElapsedTimer horloge;
    qint64 dernier = 0;
    qint64 tenue = 0;
    int plugIns = -1;
    bool fini = false;
    QTimer guet;
    guet.setInterval(5);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        const qint64 maintenant = horloge.elapsed();
        tenue = std::max(tenue, maintenant - dernier);
        dernier = maintenant;
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || d->objectName() != QStringLiteral("ChoixPlugInVst"))
            return;
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("CommandOK"));
        auto* liste = d->findChild<QListWidget*>(QStringLiteral("ListePlugIns"));
        if (ok == nullptr || liste == nullptr || !ok->isEnabled())
            return;
        guet.stop();
        fini = true;
        plugIns = liste->count();
        d->reject();
    });
    const QPoint p = w->mnuEffectsVST->mapToGlobal(w->mnuEffectsVST->actionGeometry(article).center());
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    horloge.start();
    guet.start();
    ASSERT_TRUE(attendre([&] { return fini && QApplication::activeModalWidget() == nullptr; }, 180000))
        << "the list was never full; longest hold so far " << tenue << " ms";

    QFile f(resultat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(tenue) + ' ' + QByteArray::number(plugIns));
    f.close();

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
}
