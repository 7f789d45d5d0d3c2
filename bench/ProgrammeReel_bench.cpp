// The real program (build/bin/KX7_Trelvin) as an operator starts it: its own process under a private
// home, the wall's bank 0 holding 24 file carts (3-minute MP3s, each its own copy, made with the
// ffmpeg program at start), the four cart columns on the JACK server's "system" device.
//
// - BM_Demarrage24Mp3: wall-clock time from the process start to the 24th cart loaded (the trace
//   line "SoundLoaded: <file>" of the last cart), read from the times of the trace log; the run of
//   median length also prints its milestones and its longest steps (the gaps between two trace
//   lines) on stderr. A first, untimed run makes the user's folders.
// - BM_CpuAuRepos/0 and /1: the program's CPU time (all its threads, user and system, as the
//   scheduler counts it) over 10 idle seconds after its start-up, as a share of one core; /1 with the MIDI
//   devices on, a JACK MIDI client named "Launchpad Mini" made here as the pads' device, so the MIDI ports
//   are open and the devices polled. The threads that used the most are printed on stderr.
//
// It needs a JACK server; start one by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/ProgrammeReel_bench
// Without a server it is skipped. KX7_BENCH_DEMARRAGES sets the number of timed starts (5).
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
const int kNbDemarrages = qEnvironmentVariableIntValue("KX7_BENCH_DEMARRAGES") > 0
                              ? qEnvironmentVariableIntValue("KX7_BENCH_DEMARRAGES")
                              : 5;

QString documents()
{
    return g_home->path() + QStringLiteral("/Documents/Trelvin/");
}

QString journal()
{
    return documents() + QStringLiteral("Log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

bool ecrire(const QString& fichier, const QByteArray& contenu)
{
    QDir().mkpath(fichier.section(u'/', 0, -2));
    QFile f(fichier);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenu) == contenu.size();
}

// The settings file: every column on the JACK device, the MIDI devices on or off.
bool ecrireReglages(bool midi)
{
    QByteArray ini;
    for (char colonne : {'A', 'B', 'C', 'D'})
        ini += QByteArray("[Cart_") + colonne + "]\r\nDevice=" + QByteArray::number(g_device) + "\r\n";
    if (midi)
        ini +=
            "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
            "ProductLib=Launchpad Mini\r\n";
    return ecrire(documents() + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"), ini);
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
    g_home = std::make_unique<QTemporaryDir>();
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
    if (!ecrire(documents() + QStringLiteral("Bank/Banque_00.txt"), banque) || !ecrireReglages(false)) {
        g_erreur = QStringLiteral("the home could not be written");
        return false;
    }
    return true;
}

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
        QDir(documents() + QStringLiteral("Log")).removeRecursively();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), g_home->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home->path() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("KX7_AUDIO"));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        const QString programme =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KX7_Trelvin");
        debut_ = QDateTime::currentDateTime();
        process_.start(programme, {});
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
};

// The time of the first line that starts with `debut`, -1 when none does.
int64_t jalon(const std::vector<Ligne>& lignes, const QString& debut)
{
    for (const Ligne& l : lignes)
        if (l.texte.startsWith(debut))
            return l.ms;
    return -1;
}

void imprimerEtapes(const std::vector<Ligne>& lignes, int64_t fin)
{
    struct Etape {
        int64_t ms;
        QString avant, apres;
    };
    std::vector<Etape> etapes;
    int64_t precedent = 0;
    QString avant = QStringLiteral("(process start)");
    for (const Ligne& l : lignes) {
        if (l.ms > fin)
            break;
        etapes.push_back({l.ms - precedent, avant, l.texte});
        precedent = l.ms;
        avant = l.texte;
    }
    std::sort(etapes.begin(), etapes.end(), [](const Etape& a, const Etape& b) { return a.ms > b.ms; });
    std::fprintf(stderr, "Start-up of median length: %lld ms to the 24th cart loaded\n",
                 static_cast<long long>(fin));
    for (const char* j : {"Trelvin: Initialisation", "FrmDirectX:Form_Load: Start", "File: Amp3dj",
                          "GetOutputDevicesCount", "FrmDirectX:Form_Load: End", "LoadSoundFast"})
        std::fprintf(stderr, "  %5lld ms  first \"%s\"\n",
                     static_cast<long long>(jalon(lignes, QString::fromLatin1(j))), j);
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
        // The first run makes the user's folders.
        Programme premier;
        std::vector<Ligne> lignes;
        premier.attendreChargement(lignes);
    }
    struct Mesure {
        int64_t fin;
        std::vector<Ligne> lignes;
    };
    std::vector<Mesure> mesures;
    for (auto _ : state) {
        for (int i = 0; i < kNbDemarrages; ++i) {
            Programme programme;
            std::vector<Ligne> lignes;
            const auto fin = programme.attendreChargement(lignes);
            if (!fin) {
                state.SkipWithError("the 24 carts were not loaded within 30 s");
                return;
            }
            mesures.push_back({*fin, lignes});
        }
    }
    std::sort(mesures.begin(), mesures.end(), [](const Mesure& a, const Mesure& b) { return a.fin < b.fin; });
    const Mesure& mediane = mesures[mesures.size() / 2];
    imprimerEtapes(mediane.lignes, mediane.fin);
    state.counters["median_ms"] = static_cast<double>(mediane.fin);
    state.counters["min_ms"] = static_cast<double>(mesures.front().fin);
    state.counters["max_ms"] = static_cast<double>(mesures.back().fin);
    state.counters["first_trace_ms"] =
        static_cast<double>(jalon(mediane.lignes, QStringLiteral("Trelvin: Initialisation")));
    state.counters["version_line_ms"] =
        static_cast<double>(jalon(mediane.lignes, QStringLiteral("File: Amp3dj")));
    state.counters["devices_ms"] =
        static_cast<double>(jalon(mediane.lignes, QStringLiteral("GetOutputDevicesCount")));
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
    return 0;
}
