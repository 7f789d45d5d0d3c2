// The cache of the plug-ins' trials across starts of the program, each start a process of its own
// (this test program run again, its one test below listing the plug-ins as a start does): a hang is
// kept as a crash is and not tried again at the next start; a damaged cache is a hint only, a line
// that is not exactly the program's dropped and its plug-in tried again, a FIFO never waited on,
// and the file written anew, whole, from what holds. And a trial is made in a process of its own,
// which inherits no lock another thread of the program holds meanwhile; a start that cannot make
// that process leaves its plug-ins not tried, never refused.
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include "platform/soundeditor/PluginHost.h"
#include "support/Attente.h"
#include "support/PlugInsEssai.h"

namespace {

constexpr const char* kHang = "urn:kx7:test:hang";
constexpr const char* kCrash = "urn:kx7:test:crash";
constexpr const char* kGain = "urn:kx7:test:stereo-gain";

QByteArray lire(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One start: its cache, the trace of the plug-in that hangs, what it offered and refused.
struct Demarrage {
    explicit Demarrage(const QString& dossier) : dossier(dossier) { QDir().mkpath(dossier); }
    QString cache() const { return dossier + QStringLiteral("/cache/KX7_Trelvin/essais-lv2.txt"); }
    QString trace() const { return dossier + QStringLiteral("/bloque.txt"); }
    QString sortie() const { return dossier + QStringLiteral("/sortie.txt"); }

    void lancer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dossier + QStringLiteral("/cache"));
        env.insert(QStringLiteral("KX7_ESSAI_BLOQUE"), trace());
        env.insert(QStringLiteral("KX7_ENFANT_ESSAIS"), sortie());
        env.insert(QStringLiteral("LV2_PATH"), DossierLv2Essai() + QLatin1Char(':') + DossierLv2Bloque());
        processus.setProcessEnvironment(env);
        processus.setProcessChannelMode(QProcess::ForwardedChannels);
        processus.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=EssaisEnfant.*")});
    }
    // False when the start did not end within the bound (it was then killed).
    bool finir()
    {
        if (!processus.waitForFinished(borne(120000))) {
            processus.kill();
            processus.waitForFinished(borne(5000));
            return false;
        }
        return processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0;
    }
    int essaisBloque() const { return static_cast<int>(lire(trace()).count('\n')); }
    QByteArrayList lignes() const { return lire(sortie()).split('\n'); }

    QString dossier;
    QProcess processus;
};

}  // namespace

// Run only by the test below, in a process of its own: a start's listing, then the refusals of the
// plug-ins that hang and crash, written to the file named by KX7_ENFANT_ESSAIS.
TEST(EssaisEnfant, ListeEtRefus)
{
    const QString sortie = qEnvironmentVariable("KX7_ENFANT_ESSAIS");
    if (sortie.isEmpty())
        GTEST_SKIP() << "run by CacheEssais in a process of its own";
    QByteArray texte;
    for (const auto& [nom, uri] : soundeditor::plugins::installed())
        texte += "offert " + uri.toUtf8() + "\n";
    for (const char* uri : {kHang, kCrash}) {
        soundeditor::plugins::Refusal refus;
        EXPECT_EQ(soundeditor::plugins::loadLv2(QString::fromLatin1(uri), 0, &refus), nullptr);
        texte += "refus " + QByteArray(uri) + "\t" + refus.reason.toUtf8() + "\n";
    }
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texte);
}

TEST(CacheEssais, UnHangEstGardeEtUnCacheAbimeNEstQuUnIndice)
{
    if (!qEnvironmentVariableIsEmpty("KX7_ENFANT_ESSAIS"))
        GTEST_SKIP();
    ASSERT_FALSE(DossierLv2Bloque().isEmpty());
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());

    // A first start on no cache: each plug-in tried once, the hang within the bound, all kept.
    Demarrage froid(racine.filePath(QStringLiteral("froid")));
    froid.lancer();
    ASSERT_TRUE(froid.finir());
    EXPECT_EQ(froid.essaisBloque(), 1);
    const QByteArrayList vu = froid.lignes();
    EXPECT_TRUE(vu.contains("offert " + QByteArray(kGain)));
    EXPECT_TRUE(vu.contains("refus " + QByteArray(kHang) + "\til ne répond plus à l'essai"));
    EXPECT_TRUE(vu.contains("refus " + QByteArray(kCrash) + "\til arrête le programme à l'essai"));
    const QByteArray bon = lire(froid.cache());
    EXPECT_TRUE(bon.contains("\n" + QByteArray(kHang) + "\t")) << bon.toStdString();
    ASSERT_TRUE(bon.endsWith('\n'));
    const auto ligneDe = [&](const char* uri) {
        const qsizetype debut = bon.indexOf("\n" + QByteArray(uri) + "\t") + 1;
        return bon.mid(debut, bon.indexOf('\n', debut) + 1 - debut);
    };
    const QByteArray hang = ligneDe(kHang);
    const QByteArray gain = ligneDe(kGain);
    ASSERT_TRUE(gain.endsWith("\t\n")) << gain.toStdString();  // it runs: no reason

    const auto ecrire = [](const QByteArray& contenu) {
        return [contenu](const QString& fichier) {
            QFile f(fichier);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contenu);
        };
    };
    QByteArray sansFin = QByteArray(bon).replace(hang, QByteArray()) + hang;
    sansFin.chop(1);
    QByteArray crlf = bon;
    crlf.replace("\n", "\r\n");
    const struct {
        const char* nom;
        std::function<void(const QString&)> abimer;
        int essaisBloque;  // at this start
    } cas[] = {
        {"as written", ecrire(bon), 0},
        {"last line without its end", ecrire(sansFin), 0},
        {"CR LF ends", ecrire(crlf), 1},
        {"lines of another shape",
         ecrire(QByteArray(bon).replace(gain, gain.chopped(1) + "peu importe\n") +
                "urn:kx7:autre\t/usr/lib/lv2/x.so|1|2|ab\t\n"
                "trois\tchamps\tquelconques\n"),
         0},
        {"an endless line", ecrire(bon + QByteArray(20 * 1024 * 1024, 'x') + "\t\t\n"), 1},
        {"a FIFO",
         [](const QString& fichier) { ASSERT_EQ(::mkfifo(QFile::encodeName(fichier).constData(), 0600), 0); },
         1},
    };
    std::vector<std::unique_ptr<Demarrage>> demarrages;
    for (const auto& c : cas) {
        demarrages.push_back(std::make_unique<Demarrage>(racine.filePath(QString::fromLatin1(c.nom))));
        QDir().mkpath(QFileInfo(demarrages.back()->cache()).absolutePath());
        c.abimer(demarrages.back()->cache());
        demarrages.back()->lancer();
    }
    for (size_t i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(cas[i].nom);
        Demarrage& d = *demarrages[i];
        ASSERT_TRUE(d.finir());
        EXPECT_EQ(d.essaisBloque(), cas[i].essaisBloque);
        EXPECT_EQ(d.lignes(), vu);
        // Written anew from what holds: a regular file, as the first start wrote it.
        const QFileInfo info(d.cache());
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        EXPECT_EQ(lire(d.cache()).toStdString(), bon.toStdString());
    }
}

namespace {

// A thread that holds the loader's lock until it is let go, as one that walks the loaded libraries
// does (an unwinder, a crash reporter): it waits inside the walk. Let go at the latest after a
// bound, so that a trial that waits on the lock in this process fails the test instead of hanging it.
class VerrouDuChargeur {
public:
    VerrouDuChargeur()
    {
        fil_ = std::thread([this] { ::dl_iterate_phdr(&VerrouDuChargeur::dedans, this); });
        std::unique_lock<std::mutex> l(m_);
        cv_.wait_for(l, std::chrono::milliseconds(borne(60000)), [this] { return tenu_; });
    }
    ~VerrouDuChargeur() { lacher(); }
    bool tenu()
    {
        const std::lock_guard<std::mutex> l(m_);
        return tenu_;
    }
    // False when the bound let it go first.
    bool lacher()
    {
        {
            const std::lock_guard<std::mutex> l(m_);
            lache_ = true;
        }
        cv_.notify_all();
        if (fil_.joinable())
            fil_.join();
        return !borneAtteinte_;
    }

private:
    static int dedans(dl_phdr_info*, size_t, void* data)
    {
        auto* self = static_cast<VerrouDuChargeur*>(data);
        std::unique_lock<std::mutex> l(self->m_);
        self->tenu_ = true;
        self->cv_.notify_all();
        self->borneAtteinte_ =
            !self->cv_.wait_for(l, std::chrono::milliseconds(borne(120000)), [self] { return self->lache_; });
        return 1;
    }
    std::mutex m_;
    std::condition_variable cv_;
    bool tenu_ = false;
    bool lache_ = false;
    bool borneAtteinte_ = false;
    std::thread fil_;
};

}  // namespace

TEST(EssaisProcessus, UnVerrouTenuParUnAutreFilNeFaitRefuserAucunPlugIn)
{
    if (!qEnvironmentVariableIsEmpty("KX7_ENFANT_ESSAIS"))
        GTEST_SKIP();
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    UtiliserLv2Essai();

    std::vector<std::pair<QString, QString>> offerts;
    {
        VerrouDuChargeur verrou;
        ASSERT_TRUE(verrou.tenu());
        // Every plug-in is tried afresh (a new cache) while the lock is held, each trial loading
        // its plug-in's library.
        offerts = soundeditor::plugins::installed();
        EXPECT_TRUE(verrou.lacher()) << "the listing waited on the lock held in this process";
    }
    const auto offert = [&](const char* uri) {
        return std::any_of(offerts.begin(), offerts.end(),
                           [&](const auto& p) { return p.second == QLatin1String(uri); });
    };
    for (const char* uri : {kGain, "urn:kx7:test:stereo-messages", "urn:kx7:test:mono-gain"})
        EXPECT_TRUE(offert(uri)) << uri;
    const QByteArray gardes = lire(cache.filePath(QStringLiteral("KX7_Trelvin/essais-lv2.txt")));
    EXPECT_FALSE(gardes.contains("il ne répond plus à l'essai")) << gardes.toStdString();
    // The plug-in that ends its process is still told apart, and the one that runs loads.
    EXPECT_FALSE(offert(kCrash));
    soundeditor::plugins::Refusal refus;
    EXPECT_NE(soundeditor::plugins::loadLv2(QString::fromLatin1(kGain), 0, &refus), nullptr)
        << refus.reason.toStdString();
}

// Run only by the test below, in a copy of this program of its own: a listing while the program's
// file cannot be run, then one once it can again.
TEST(EssaisEnfant, ProgrammeQuiNePeutPasEtreRelance)
{
    const QString fait = qEnvironmentVariable("KX7_ENFANT_SANS_PROGRAMME");
    if (fait.isEmpty())
        GTEST_SKIP() << "run by EssaisProcessus in a process of its own";
    const QByteArray programme = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QString cache =
        qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/KX7_Trelvin/essais-lv2.txt");
    const auto offert = [](const char* uri) {
        const auto liste = soundeditor::plugins::installed();
        return std::any_of(liste.begin(), liste.end(),
                           [&](const auto& p) { return p.second == QLatin1String(uri); });
    };
    // Without the right to run it, not even its owner can start the program again.
    ASSERT_EQ(::chmod(programme.constData(), 0), 0);
    EXPECT_FALSE(offert(kGain));
    EXPECT_FALSE(lire(cache).contains("urn:kx7:test:")) << lire(cache).toStdString();
    soundeditor::plugins::Refusal refus;
    EXPECT_EQ(soundeditor::plugins::loadLv2(QString::fromLatin1(kGain), 0, &refus), nullptr);
    EXPECT_EQ(refus.reason.toStdString(), "il n'a pas pu être essayé");

    ASSERT_EQ(::chmod(programme.constData(), 0700), 0);
    EXPECT_TRUE(offert(kGain));
    EXPECT_TRUE(lire(cache).contains(QByteArray(kGain) + "\t")) << lire(cache).toStdString();
    EXPECT_NE(soundeditor::plugins::loadLv2(QString::fromLatin1(kGain), 0, &refus), nullptr);
    QFile f(fait);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(EssaisProcessus, SansProcessusDEssaiLesPlugInsNeSontPasRefuses)
{
    if (!qEnvironmentVariableIsEmpty("KX7_ENFANT_SANS_PROGRAMME"))
        GTEST_SKIP();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString copie = dossier.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copie));
    const QString fait = dossier.filePath(QStringLiteral("fait"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dossier.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("LV2_PATH"), DossierLv2Essai());
    env.insert(QStringLiteral("KX7_ENFANT_SANS_PROGRAMME"), fait);
    QProcess processus;
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::ForwardedChannels);
    processus.start(copie, {QStringLiteral("--gtest_filter=EssaisEnfant.ProgrammeQuiNePeutPasEtreRelance")});
    if (!processus.waitForFinished(borne(120000))) {
        processus.kill();
        processus.waitForFinished(borne(5000));
    }
    EXPECT_EQ(processus.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processus.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(fait));
}
