// The list of the installed plug-ins opened from the editor window on the X display, with the
// Debian LV2 packages the set-up installs (swh-lv2, x42-plugins: hundreds of plug-ins; the bridges
// of naspro-bridges, whose dynamic manifests load amsynth's DSSI plug-in, which ends the process
// that loads it) and no LV2_PATH: Effets > VST > "Charger un PlugIn VST..." opens the list at once
// and fills it, the interface thread never held more than a moment meanwhile, first on a cold
// disk with no trials kept, then, in a new start, with the trials kept and the files in memory;
// the program lives, no plug-in's library loaded in it, and the bridges named in its trace. Each
// opening is the first of its program's run (a child start of this test), as the world is loaded
// once a run. The same with a bundle of the tests' own whose library ends the process at its
// load, the tests' plug-ins beside it: one picked from the list is applied, the program lives, and
// no plug-in library comes into it, not even the one applied.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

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
#include "ParcoursX11.h"
#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/Frm_Main_Editor.h"
#include "network/Frm_MainBis.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/PlugInsEssai.h"

namespace {

using namespace entree_x11;

// The longest the interface thread may go without running its timers while the list opens and
// fills: the dialog's making and first drawing, the filling of its rows, and the moments the
// system gives the program's other threads and the trials on a busy machine. The time the thread
// was ready to run but waited for a processor taken by others is not counted: on a machine busy
// with other work it says how loaded the machine is, not whether the program held its thread.
constexpr int kTenueMaxMs = 150;

// The time the calling thread has spent ready to run, waiting for a processor, in ms (the
// scheduler's own count); 0 when the system does not tell.
qint64 attenteProcesseurMs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = f.readAll().simplified().split(' ');
    return champs.size() >= 2 ? champs[1].toLongLong() / 1000000 : 0;
}

// Where the child start writes what it measured and saw: a first line "<longest hold in ms>
// <plug-ins listed>", then a line per fact: "L <name>" a plug-in listed, "T <text>" a trace line
// of the editor's plug-in commands, "A <path>" a plug-in library in the program's memory once the
// list was full, "B <path>" one once the plug-in picked was applied, "E <result>" the end of that
// edit (1 done).
constexpr const char* kResultat = "KX7_ESSAI_LISTE_RESULTAT";
// The plug-in the child start picks in the full list, by its name, and applies; unset, the list
// is closed.
constexpr const char* kChoix = "KX7_ESSAI_LISTE_CHOIX";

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

// The files of plug-in libraries (in an LV2 bundle, or DSSI's and LADSPA's folders) mapped in
// this process.
QStringList bibliothequesPlugIns()
{
    return parcours_x11::bibliothequesMappees(
        {QStringLiteral(".lv2/"), QStringLiteral("/dssi/"), QStringLiteral("/ladspa/")});
}

struct Mesure {
    int tenueMs = -1;
    int plugIns = -1;
    QStringList listes;
    QStringList traces;
    QStringList avantChoix;
    QStringList apresChoix;
    int edition = -1;
};

// One opening in a child start of this test, picking choix when given; its exit code and what it
// measured.
Mesure ouvertureDansUnAutreDemarrage(const QString& resultat, int& code, const QString& choix = QString())
{
    QFile::remove(resultat);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kResultat), resultat);
    if (!choix.isEmpty())
        env.insert(QLatin1String(kChoix), choix);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ListePlugInsInstalles.DISABLED_UneOuverture")});
    code = p.waitForFinished(borne(240000)) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(borne(30000));
    }
    Mesure m;
    QFile f(resultat);
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList champs = lignes.value(0).split(QLatin1Char(' '));
    if (champs.size() == 2) {
        m.tenueMs = champs[0].toInt();
        m.plugIns = champs[1].toInt();
    }
    for (const QString& ligne : lignes.mid(1)) {
        const QString texte = ligne.mid(2);
        switch (ligne.at(0).toLatin1()) {
            case 'L':
                m.listes << texte;
                break;
            case 'T':
                m.traces << texte;
                break;
            case 'A':
                m.avantChoix << texte;
                break;
            case 'B':
                m.apresChoix << texte;
                break;
            case 'E':
                m.edition = texte.toInt();
                break;
            default:
                break;
        }
    }
    return m;
}

// The trace line that names the bundles left out of the list, empty when there is none.
QString ligneNonListes(const Mesure& m)
{
    for (const QString& t : m.traces)
        if (t.contains(QLatin1String("dynamic manifest")))
            return t;
    return QString();
}

}  // namespace

TEST(ListePlugInsInstalles, OpeningHoldsTheInterfaceAMomentOnAColdDiskAndWithTrialsKept)
{
    ASSERT_TRUE(QDir(QStringLiteral("/usr/lib/lv2/amp-swh.lv2")).exists() &&
                QDir(QStringLiteral("/usr/lib/lv2/dpl.lv2")).exists())
        << "swh-lv2 and x42-plugins are not installed (scripts/setup installs them)";
    const QString passerelles = QStringLiteral("/usr/lib/x86_64-linux-gnu/lv2/");
    ASSERT_TRUE(QDir(passerelles + QStringLiteral("naspro-dssi.lv2")).exists() &&
                QFile::exists(QStringLiteral("/usr/lib/dssi/amsynth_dssi.so")))
        << "naspro-bridges and amsynth are not installed (scripts/setup installs them)";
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
    // The bridges are named where they hold nothing; no plug-in's code came into the program.
    const QString nonListes = ligneNonListes(froid);
    EXPECT_TRUE(nonListes.contains(passerelles + QStringLiteral("naspro-dssi.lv2")) &&
                nonListes.contains(passerelles + QStringLiteral("naspro-ladspa.lv2")))
        << froid.traces.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(froid.avantChoix.isEmpty()) << froid.avantChoix.join(QLatin1Char(' ')).toStdString();

    const Mesure chaud = ouvertureDansUnAutreDemarrage(resultat, code);
    EXPECT_EQ(code, 0);
    EXPECT_GE(chaud.tenueMs, 0) << "the warm opening measured nothing";
    EXPECT_LT(chaud.tenueMs, borne(kTenueMaxMs)) << "trials kept, files in memory";
    EXPECT_EQ(chaud.plugIns, froid.plugIns);
    EXPECT_TRUE(chaud.avantChoix.isEmpty()) << chaud.avantChoix.join(QLatin1Char(' ')).toStdString();
    std::printf("interface thread held at most %d ms (cold), %d ms (warm); %d plug-ins listed\n",
                froid.tenueMs, chaud.tenueMs, froid.plugIns);
}

// A bundle of the tests' own on the search path whose plug-ins a library of its own would
// describe (a dynamic manifest), a library that ends the process as soon as it is loaded, beside
// the tests' plug-ins: the list opens and offers them, the one picked is applied, and the program
// lives on to its end; the bundle is named in the trace, and no plug-in library came into the
// program, before the pick or after it.
TEST(ListePlugInsInstalles, ABundleWhoseLibraryEndsTheProcessIsLeftOutAndThePickedPluginApplied)
{
    const QString dynamique = DossierLv2Dynamique();
    ASSERT_TRUE(QDir(dynamique + QStringLiteral("/kx7dynamique.lv2")).exists()) << dynamique.toStdString();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + dynamique).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dossier.filePath(QStringLiteral("cache")).toUtf8());
    const QString resultat = dossier.filePath(QStringLiteral("mesure.txt"));

    int code = -1;
    const Mesure m = ouvertureDansUnAutreDemarrage(resultat, code, QStringLiteral("KX7 Gain Stereo"));
    qunsetenv("LV2_PATH");
    EXPECT_EQ(code, 0) << "the program did not live to its end";
    EXPECT_EQ(m.plugIns, m.listes.size());
    EXPECT_TRUE(m.listes.contains(QStringLiteral("KX7 Gain Stereo"))) << m.listes.join(", ").toStdString();
    EXPECT_FALSE(m.listes.contains(QStringLiteral("KX7 Plantage")));
    EXPECT_TRUE(ligneNonListes(m).contains(dynamique + QStringLiteral("/kx7dynamique.lv2")))
        << m.traces.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m.avantChoix.isEmpty()) << m.avantChoix.join(QLatin1Char(' ')).toStdString();
    // Picked, the plug-in was applied, in a process of its own: no plug-in library ever came into
    // the program.
    EXPECT_EQ(m.edition, 1);
    EXPECT_TRUE(m.apresChoix.isEmpty()) << m.apresChoix.join(QLatin1Char(' ')).toStdString();
}

// The child start: the editor on a stereo sound, the list opened from the menus while a timer of
// the interface thread notes the longest time between two of its ticks, until the list is full;
// then the plug-in named by kChoix picked and applied, or the list closed.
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
    const QString choix = qEnvironmentVariable(kChoix);
    QStringList listes;
    QStringList avantChoix;
    int edition = -1;
    QObject::connect(w->ActiveSoundEditor1, &ActiveSoundEditor::SoundEditDone, [&](int32_t n, int32_t r) {
        if (n == 9)
            edition = r;
    });
    // The host dialog of the plug-in picked, once shown: "Appliquer le VST".
    std::function<void()> hote = [&] {
        auto* d = dynamic_cast<FrmEditorHostVstEditor*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->windowHandle() || !d->windowHandle()->isExposed()) {
            QTimer::singleShot(100, hote);
            return;
        }
        pomper(100);
        const QPoint a = d->CommandApply->mapToGlobal(d->CommandApply->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(a.x()), QString::number(a.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    };
    QTimer guet;
    guet.setInterval(5);
    qint64 attenteDerniere = 0;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        const qint64 maintenant = horloge.elapsed();
        const qint64 attente = attenteProcesseurMs();
        tenue = std::max(tenue, maintenant - dernier - (attente - attenteDerniere));
        dernier = maintenant;
        attenteDerniere = attente;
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
        for (int i = 0; i < liste->count(); ++i)
            listes << liste->item(i)->text();
        avantChoix = bibliothequesPlugIns();
        const auto trouves = liste->findItems(choix, Qt::MatchExactly);
        if (choix.isEmpty() || trouves.isEmpty()) {
            d->reject();
            return;
        }
        liste->scrollToItem(trouves[0]);
        const QPoint ligne = liste->viewport()->mapToGlobal(liste->visualItemRect(trouves[0]).center());
        xdotool({QStringLiteral("mousemove"), QString::number(ligne.x()), QString::number(ligne.y()),
                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                 QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        QTimer::singleShot(100, hote);
    });
    const QPoint p = w->mnuEffectsVST->mapToGlobal(w->mnuEffectsVST->actionGeometry(article).center());
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    horloge.start();
    attenteDerniere = attenteProcesseurMs();
    guet.start();
    ASSERT_TRUE(attendre([&] { return fini && QApplication::activeModalWidget() == nullptr; }, 180000))
        << "the list was never full; longest hold so far " << tenue << " ms";
    if (!choix.isEmpty()) {
        EXPECT_TRUE(attendre([&] { return edition >= 0; }, 60000)) << "the plug-in picked was never applied";
    }
    const QStringList apresChoix = choix.isEmpty() ? QStringList() : bibliothequesPlugIns();

    QByteArray texte = QByteArray::number(tenue) + ' ' + QByteArray::number(plugIns) + '\n';
    const auto lignes = [&texte](char sorte, const QStringList& quoi) {
        for (const QString& q : quoi)
            texte += sorte + (' ' + q.toUtf8()) + '\n';
    };
    lignes('L', listes);
    QStringList traces;
    for (const QString& t : Frm_MainBis::instance()->ListeLogTemp.lignes())
        if (t.contains(QLatin1String("Editor: VST")))
            traces << t;
    lignes('T', traces);
    lignes('A', avantChoix);
    lignes('B', apresChoix);
    texte += "E " + QByteArray::number(edition) + '\n';
    QFile f(resultat);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texte);
    f.close();

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
}
