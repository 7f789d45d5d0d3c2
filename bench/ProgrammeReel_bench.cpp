// The real program as an operator starts the demo suite: the suite made by build/bin/kx7-demo-suite
// (its INI files, its music database, the pictures the tool puts there), the program copied into
// it, its windows on a real X display, the wall's bank 0 holding 24 file carts (3-minute MP3s, each
// its own copy, made with the ffmpeg program at start), the four cart columns on the JACK server's
// "system" device.
//
// - BM_Demarrage24Mp3: wall-clock time from the process start to the 24th cart loaded (the trace
//   line "SoundLoaded: <file>" of the last cart), read from the times of the trace log, with its
//   breakdown: process start -> first trace line -> wall shown (the main window mapped on the
//   display, seen by the X server) -> 24th cart loaded. The run of median length also prints its
//   milestones and its longest steps (the gaps between two trace lines) on stderr. A first,
//   untimed run makes the suite's own folders.
// - BM_CpuAuRepos/0 and /1: the program's CPU time (all its threads, user and system, as the
//   scheduler counts it) over 10 idle seconds after its start-up, as a share of one core; /1 with the MIDI
//   devices on, a JACK MIDI client named "Launchpad Mini" made here as the pads' device, so the MIDI ports
//   are open and the devices polled. The threads that used the most are printed on stderr.
//
// It needs a JACK server; start one by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/ProgrammeReel_bench
// Without a server it is skipped. The program shows its windows on DISPLAY; without one the bench
// starts its own Xvfb. An Xvfb given through DISPLAY should run with -noreset, as a desktop's
// display does: a server that resets when its last client leaves makes every start pay for a new
// screen. The program's runs get a session bus of their own, as in a desktop session.
// KX7_BENCH_DEMARRAGES sets the number of timed starts (5); KX7_BENCH_PROGRAMME names another build
// of the program to copy into the suite (to compare two builds run by run).
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "../tests/devices/ClientMidi.h"
#include "BancCommun.h"
#include "common/Lib_Public.h"
#include "platform/player/AudioOutput.h"

namespace {

std::unique_ptr<QTemporaryDir> g_home;
int g_device = -1;
QString g_erreur;
QStringList g_sons;  // the 24 sounds, cart by cart
QString g_display;   // the X display the program shows its windows on
QProcess* g_xvfb = nullptr;
QProcess* g_bus = nullptr;  // the session bus of the program's runs
QString g_adresseBus;
const int kNbDemarrages = qEnvironmentVariableIntValue("KX7_BENCH_DEMARRAGES") > 0
                              ? qEnvironmentVariableIntValue("KX7_BENCH_DEMARRAGES")
                              : 5;

// The demo suite's folder, the program copied into it.
QString suite()
{
    return g_home->path() + QStringLiteral("/suite/");
}

QString programme()
{
    return suite() + QStringLiteral("KX7_Trelvin");
}

// In suite mode the trace logs go to the suite's log folder.
QString journal()
{
    return suite() + QStringLiteral("Log/Histo_KX7_Trelvin/") +
           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool ecrire(const QString& fichier, const QByteArray& contenu)
{
    QDir().mkpath(fichier.section(u'/', 0, -2));
    QFile f(fichier);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenu) == contenu.size();
}

// The settings file of the suite's program: every column on the JACK device, the MIDI devices on
// or off.
bool ecrireReglages(bool midi)
{
    QByteArray ini;
    for (char colonne : {'A', 'B', 'C', 'D'})
        ini += QByteArray("[Cart_") + colonne + "]\r\nDevice=" + QByteArray::number(g_device) + "\r\n";
    if (midi)
        ini +=
            "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
            "ProductLib=Launchpad Mini\r\n";
    return ecrire(suite() + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"), ini);
}

// The display: DISPLAY when set, else an Xvfb of our own on the first free display from :90.
bool ouvrirAffichage()
{
    g_display = qEnvironmentVariable("DISPLAY");
    if (!g_display.isEmpty())
        return true;
    for (int n = 90; n < 140; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        g_xvfb = new QProcess;
        g_xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        g_xvfb->setStandardOutputFile(QProcess::nullDevice());
        g_xvfb->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset")});
        g_xvfb->waitForStarted(5000);
        for (int i = 0; i < 100 && g_xvfb->state() == QProcess::Running; ++i) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                g_display = QStringLiteral(":%1").arg(n);
                return true;
            }
            QThread::msleep(50);
        }
        g_xvfb->kill();
        g_xvfb->waitForFinished(2000);
        delete g_xvfb;
        g_xvfb = nullptr;
    }
    return false;
}

// Ends a helper process the bench started (the display, the bus), if it did.
void arreter(QProcess*& processus)
{
    if (!processus)
        return;
    processus->terminate();
    if (!processus->waitForFinished(5000))
        processus->kill();
    delete processus;
    processus = nullptr;
}

// A session bus of our own, as a desktop session has one: without it the program's libraries try
// to launch one at each start, which no start from a desktop pays. None when dbus-daemon is
// missing.
void ouvrirBus()
{
    g_bus = new QProcess;
    g_bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address")});
    if (g_bus->waitForStarted(5000) && g_bus->waitForReadyRead(5000))
        g_adresseBus = QString::fromLocal8Bit(g_bus->readLine()).trimmed();
}

bool preparer()
{
    g_device = BancCommun::jackDevice();
    // The bench's own process plays nothing: its JACK client goes before the program starts.
    player::useBackend(player::Backend::Null);
    if (g_device < 0) {
        g_erreur = QStringLiteral("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        return false;
    }
    ouvrirBus();
    if (!ouvrirAffichage()) {
        g_erreur = QStringLiteral("no X display (set DISPLAY or install Xvfb)");
        return false;
    }
    g_home = std::make_unique<QTemporaryDir>();
    // The suite as the tool makes it, and the program copied into it.
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    QProcess outil;
    outil.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    outil.setStandardOutputFile(QProcess::nullDevice());
    outil.start(bin + QStringLiteral("kx7-demo-suite"), {suite()});
    if (!outil.waitForFinished(600000) || outil.exitCode() != 0 ||
        !QFile::copy(qEnvironmentVariable("KX7_BENCH_PROGRAMME", bin + QStringLiteral("KX7_Trelvin")),
                     programme())) {
        g_erreur = QStringLiteral("the demo suite could not be made (build kx7-demo-suite)");
        return false;
    }
    // The JACK probe goes with the program when its build has one, as an installation puts it there.
    const QString sonde =
        QFileInfo(qEnvironmentVariable("KX7_BENCH_PROGRAMME", bin + QStringLiteral("KX7_Trelvin")))
            .absolutePath() +
        QStringLiteral("/KX7_Trelvin_SondeJack");
    if (QFileInfo::exists(sonde))
        QFile::copy(sonde, QFileInfo(programme()).absolutePath() + QStringLiteral("/KX7_Trelvin_SondeJack"));
    const QString sons = g_home->path() + QStringLiteral("/sons/");
    QDir().mkpath(sons);
    if (!BancCommun::faireMp3(sons + QStringLiteral("modele.mp3"))) {
        g_erreur = QStringLiteral("ffmpeg failed");
        return false;
    }
    QByteArray banque;
    for (int c = 0; c < 24; ++c) {
        const QString son = sons + QStringLiteral("c%1.mp3").arg(c);
        QFile::copy(sons + QStringLiteral("modele.mp3"), son);
        g_sons << son;
        const QByteArray p = Lib_Public::N2S(c, 2, 0, QStringLiteral("0")).toLatin1() + ':';
        banque += p + "File.Sound=" + son.toUtf8() + "\r\n" + p + "SongLib=Titre " + QByteArray::number(c) +
                  "\r\n" + p + "SoundDuration=180000\r\n" + p + "PlayDuration=180000\r\n" + p + "Fin=1\r\n";
    }
    if (!ecrire(suite() + QStringLiteral("Local/KX7_Trelvin/Bank/Banque_00.txt"), banque) ||
        !ecrireReglages(false)) {
        g_erreur = QStringLiteral("the suite could not be written");
        return false;
    }
    return true;
}

// The top-level windows mapped on the display while a run goes on, each with the time the X
// server told us of it: the time the user sees a window come up, to within a millisecond.
class GuetteurFenetres {
public:
    // Returns once the X server has answered: it has done with what came before (the last run's
    // windows going away), so that none of it is counted in the next start.
    GuetteurFenetres()
    {
        c_ = xcb_connect(g_display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(c_))
            return;
        racine_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t masque = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, racine_, XCB_CW_EVENT_MASK, &masque);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        fil_ = std::thread([this] { guetter(); });
    }
    ~GuetteurFenetres()
    {
        fin_ = true;
        if (fil_.joinable())
            fil_.join();
        xcb_disconnect(c_);
    }

    // The time (from `origineMs`, the process start) the first window of the process whose name
    // starts with `debut` was mapped; -1 when none was.
    int64_t montree(pid_t pid, const QByteArray& debut, int64_t origineMs)
    {
        std::vector<std::pair<xcb_window_t, int64_t>> cartes;
        {
            const std::lock_guard<std::mutex> verrou(mutex_);
            cartes = cartes_;
        }
        const xcb_atom_t atomePid = atome("_NET_WM_PID");
        const xcb_atom_t atomeNom = atome("_NET_WM_NAME");
        for (const auto& [fenetre, ms] : cartes) {
            const QByteArray p = propriete(fenetre, atomePid);
            if (p.size() != 4 ||
                *reinterpret_cast<const uint32_t*>(p.constData()) != static_cast<uint32_t>(pid))
                continue;
            if (propriete(fenetre, atomeNom).startsWith(debut))
                return ms - origineMs;
        }
        return -1;
    }

private:
    void guetter()
    {
        pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (!fin_) {
            ::poll(&pfd, 1, 50);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                    const int64_t ms = QDateTime::currentMSecsSinceEpoch();
                    const std::lock_guard<std::mutex> verrou(mutex_);
                    cartes_.emplace_back(reinterpret_cast<xcb_map_notify_event_t*>(e)->window, ms);
                }
                std::free(e);
            }
            if (xcb_connection_has_error(c_))
                return;
        }
    }
    xcb_atom_t atome(const char* nom)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 1, static_cast<uint16_t>(strlen(nom)), nom), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QByteArray propriete(xcb_window_t fenetre, xcb_atom_t a)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, fenetre, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        QByteArray valeur;
        if (r)
            valeur = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                                xcb_get_property_value_length(r));
        std::free(r);
        return valeur;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t racine_ = 0;
    std::thread fil_;
    std::atomic<bool> fin_{false};
    std::mutex mutex_;
    std::vector<std::pair<xcb_window_t, int64_t>> cartes_;
};

// One trace line: its time in milliseconds from the process start, and its text.
struct Ligne {
    int64_t ms;
    QString texte;
};

// One run of the program, started with its log emptied; ended with SIGTERM by end().
class Programme {
public:
    Programme()
    {
        QDir(suite() + QStringLiteral("Log/Histo_KX7_Trelvin")).removeRecursively();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), g_home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->path() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), g_display);
        env.remove(QStringLiteral("KX7_AUDIO"));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        if (!g_adresseBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), g_adresseBus);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setWorkingDirectory(suite());
        guetteur_ = std::make_unique<GuetteurFenetres>();
        debut_ = QDateTime::currentDateTime();
        process_.start(programme(), {});
        process_.waitForStarted(10000);
    }
    ~Programme() { end(); }

    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }

    void end()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid(), SIGTERM);
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // The trace lines written so far, their times from the process start. A line's time is the
    // log's own (to the millisecond, within the hour; "*" may stand for the hour's first digit).
    std::vector<Ligne> lignes() const
    {
        static const QRegularExpression heure(
            QStringLiteral("^[0-9*][0-9]:([0-9]{2}):([0-9]{2}):([0-9]{3}) :"));
        const QTime t0 = debut_.time();
        const int64_t origine = t0.minute() * 60000 + t0.second() * 1000 + t0.msec();
        std::vector<Ligne> resultat;
        QFile f(journal());
        if (!f.open(QIODevice::ReadOnly))
            return resultat;
        for (const QByteArray& brute : f.readAll().split('\n')) {
            const QString ligne = QString::fromLatin1(brute).trimmed();
            const QRegularExpressionMatch m = heure.match(ligne);
            if (!m.hasMatch())
                continue;
            const int64_t ms =
                m.captured(1).toInt() * 60000 + m.captured(2).toInt() * 1000 + m.captured(3).toInt();
            // The text follows the five columns of list, codes and gap.
            resultat.push_back({(ms - origine + 3600000) % 3600000, ligne.section(u':', 8).trimmed()});
        }
        return resultat;
    }

    // The time the last of the 24 carts was loaded, once each has its "SoundLoaded: <file>" line.
    std::optional<int64_t> chargees(const std::vector<Ligne>& lignes) const
    {
        std::map<QString, int64_t> vus;
        for (const Ligne& l : lignes)
            if (l.texte.startsWith(QStringLiteral("SoundLoaded: /")))
                vus.emplace(l.texte.mid(13), l.ms);
        int64_t fin = 0;
        for (const QString& son : g_sons) {
            const auto it = vus.find(son);
            if (it == vus.end())
                return std::nullopt;
            fin = std::max(fin, it->second);
        }
        return fin;
    }

    // The time the wall (the main window) came up on the display; -1 when it did not.
    int64_t murMontre()
    {
        return guetteur_->montree(pid(), QByteArrayLiteral("Veltaro: Trelvin"), debut_.toMSecsSinceEpoch());
    }

    // Waits (at most 30 s) for the 24 carts; their time from the process start.
    std::optional<int64_t> attendreChargement(std::vector<Ligne>& lignes)
    {
        for (int i = 0; i < 1500 && process_.state() == QProcess::Running; ++i) {
            lignes = this->lignes();
            if (const auto fin = chargees(lignes))
                return fin;
            QThread::msleep(20);
        }
        return std::nullopt;
    }

private:
    QProcess process_;
    QDateTime debut_;
    std::unique_ptr<GuetteurFenetres> guetteur_;
};

// The time of the first line that starts with `debut`, -1 when none does.
int64_t jalon(const std::vector<Ligne>& lignes, const QString& debut)
{
    for (const Ligne& l : lignes)
        if (l.texte.startsWith(debut))
            return l.ms;
    return -1;
}

// The breakdown of one run: process start -> first trace line -> wall shown -> 24th cart loaded.
struct Mesure {
    int64_t fin = 0;
    int64_t premiereLigne = -1;
    int64_t murMontre = -1;
    std::vector<Ligne> lignes;
};

void imprimerEtapes(const Mesure& m)
{
    struct Etape {
        int64_t ms;
        QString avant, apres;
    };
    std::vector<Etape> etapes;
    int64_t precedent = 0;
    QString avant = QStringLiteral("(process start)");
    for (const Ligne& l : m.lignes) {
        if (l.ms > m.fin)
            break;
        etapes.push_back({l.ms - precedent, avant, l.texte});
        precedent = l.ms;
        avant = l.texte;
    }
    std::sort(etapes.begin(), etapes.end(), [](const Etape& a, const Etape& b) { return a.ms > b.ms; });
    std::fprintf(stderr,
                 "Start-up of median length: %lld ms to the 24th cart loaded\n"
                 "  process start -> first trace line: %5lld ms\n"
                 "  first trace line -> wall shown:    %5lld ms\n"
                 "  wall shown -> 24th cart loaded:    %5lld ms\n",
                 static_cast<long long>(m.fin), static_cast<long long>(m.premiereLigne),
                 static_cast<long long>(m.murMontre - m.premiereLigne),
                 static_cast<long long>(m.fin - m.murMontre));
    for (const char* j : {"Trelvin: Initialisation", "FrmDirectX:Form_Load: Start", "File: Amp3dj",
                          "GetOutputDevicesCount", "FrmDirectX:Form_Load: End", "LoadSoundFast"})
        std::fprintf(stderr, "  %5lld ms  first \"%s\"\n",
                     static_cast<long long>(jalon(m.lignes, QString::fromLatin1(j))), j);
    std::fprintf(stderr, "Longest steps (the gap before a trace line):\n");
    for (size_t i = 0; i < std::min<size_t>(8, etapes.size()); ++i)
        std::fprintf(stderr, "  %5lld ms  %s\n           -> %s\n", static_cast<long long>(etapes[i].ms),
                     qPrintable(etapes[i].avant.left(90)), qPrintable(etapes[i].apres.left(90)));
}

void BM_Demarrage24Mp3(benchmark::State& state)
{
    if (!g_erreur.isEmpty()) {
        state.SkipWithError(g_erreur.toUtf8().constData());
        return;
    }
    ecrireReglages(false);
    {
        // The first run makes the suite's own folders.
        Programme premier;
        std::vector<Ligne> lignes;
        premier.attendreChargement(lignes);
    }
    std::vector<Mesure> mesures;
    for (auto _ : state) {
        for (int i = 0; i < kNbDemarrages; ++i) {
            Programme programme;
            Mesure m;
            const auto fin = programme.attendreChargement(m.lignes);
            if (!fin) {
                state.SkipWithError("the 24 carts were not loaded within 30 s");
                return;
            }
            m.fin = *fin;
            m.premiereLigne = m.lignes.empty() ? -1 : m.lignes.front().ms;
            m.murMontre = programme.murMontre();
            mesures.push_back(std::move(m));
        }
    }
    std::sort(mesures.begin(), mesures.end(), [](const Mesure& a, const Mesure& b) { return a.fin < b.fin; });
    const Mesure& mediane = mesures[mesures.size() / 2];
    imprimerEtapes(mediane);
    state.counters["median_ms"] = static_cast<double>(mediane.fin);
    state.counters["min_ms"] = static_cast<double>(mesures.front().fin);
    state.counters["max_ms"] = static_cast<double>(mesures.back().fin);
    state.counters["first_trace_ms"] = static_cast<double>(mediane.premiereLigne);
    state.counters["wall_shown_ms"] = static_cast<double>(mediane.murMontre);
    state.counters["version_line_ms"] =
        static_cast<double>(jalon(mediane.lignes, QStringLiteral("File: Amp3dj")));
    state.counters["starts"] = static_cast<double>(mesures.size());
}
BENCHMARK(BM_Demarrage24Mp3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The run time of one thread in nanoseconds: the scheduler's own count ("se.sum_exec_runtime", in
// milliseconds with six decimals), exact where the clock ticks of its stat file come in tens of
// milliseconds; from those ticks when the kernel shows no scheduler file. -1 when it is gone.
int64_t tempsNs(const QString& tache)
{
    QFile sched(tache + QStringLiteral("/sched"));
    if (sched.open(QIODevice::ReadOnly)) {
        for (const QByteArray& ligne : sched.readAll().split('\n')) {
            if (!ligne.startsWith("se.sum_exec_runtime"))
                continue;
            bool ok = false;
            const double ms = ligne.mid(ligne.indexOf(':') + 1).trimmed().toDouble(&ok);
            if (ok)
                return static_cast<int64_t>(ms * 1e6);
        }
    }
    QFile stat(tache + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray texte = stat.readAll();
    // The fields after the command name, which may hold blanks, closed by the last ')'.
    const QList<QByteArray> champs = texte.mid(texte.lastIndexOf(')') + 2).split(' ');
    if (champs.size() <= 12)
        return -1;
    const int64_t ticks = champs[11].toLongLong() + champs[12].toLongLong();
    return ticks * 1000000000 / ::sysconf(_SC_CLK_TCK);
}

QByteArray nomDuFil(const QString& tache)
{
    QFile f(tache + QStringLiteral("/comm"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// The run time of each thread of the process, by thread id.
std::map<QString, int64_t> tempsDesFils(pid_t pid)
{
    std::map<QString, int64_t> fils;
    const QString racine = QStringLiteral("/proc/%1/task/").arg(pid);
    for (const QString& t : QDir(racine).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const int64_t ns = tempsNs(racine + t); ns >= 0)
            fils[t] = ns;
    return fils;
}

void BM_CpuAuRepos(benchmark::State& state)
{
    if (!g_erreur.isEmpty()) {
        state.SkipWithError(g_erreur.toUtf8().constData());
        return;
    }
    const bool midi = state.range(0) == 1;
    std::unique_ptr<ClientMidi> launchpad;
    if (midi) {
        launchpad = std::make_unique<ClientMidi>("Launchpad Mini");
        if (!launchpad->ouvert()) {
            state.SkipWithError("no Launchpad client");
            return;
        }
    }
    ecrireReglages(midi);
    constexpr int kSecondes = 10;
    std::vector<double> parts;
    for (auto _ : state) {
        Programme programme;
        std::vector<Ligne> lignes;
        if (!programme.attendreChargement(lignes)) {
            state.SkipWithError("the 24 carts were not loaded within 30 s");
            return;
        }
        // The start-up's last steps (the Launchpad's pads, the first paints) are not idle time.
        QThread::sleep(2);
        const std::map<QString, int64_t> avant = tempsDesFils(programme.pid());
        QThread::sleep(kSecondes);
        const std::map<QString, int64_t> apres = tempsDesFils(programme.pid());
        if (apres.empty()) {
            state.SkipWithError("the program ended while idle");
            return;
        }
        // Each thread's share; a thread started meanwhile counts from zero.
        std::vector<std::pair<int64_t, QString>> fils;
        int64_t total = 0;
        for (const auto& [tache, ns] : apres) {
            const auto it = avant.find(tache);
            const int64_t d = ns - (it == avant.end() ? 0 : it->second);
            total += d;
            if (d > 0)
                fils.emplace_back(d, tache);
        }
        parts.push_back(100.0 * static_cast<double>(total) / 1e9 / kSecondes);
        std::sort(fils.rbegin(), fils.rend());
        std::fprintf(stderr,
                     "Idle %s: %.2f %% of a core; threads (%% of a core):", midi ? "MIDI on" : "MIDI off",
                     parts.back());
        for (size_t i = 0; i < fils.size() && i < 4; ++i)
            std::fprintf(stderr, " %s[%s]=%.2f",
                         nomDuFil(QStringLiteral("/proc/%1/task/%2").arg(programme.pid()).arg(fils[i].second))
                             .constData(),
                         fils[i].second.toUtf8().constData(),
                         100.0 * static_cast<double>(fils[i].first) / 1e9 / kSecondes);
        std::fprintf(stderr, "\n");
    }
    std::sort(parts.begin(), parts.end());
    state.counters["median_core_pct"] = parts[parts.size() / 2];
    state.counters["max_core_pct"] = parts.back();
    state.counters["idle_s"] = kSecondes;
}
BENCHMARK(BM_CpuAuRepos)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, false);
    preparer();
    BancCommun::Application::executer(argc, argv);
    g_home.reset();
    arreter(g_xvfb);
    arreter(g_bus);
    return 0;
}
