// The cache of the plug-ins' trials across starts of the program, each start a process of its own
// (this test program run again, its one test below listing the plug-ins as a start does): a hang is
// kept as a crash is and not tried again at the next start; a damaged cache is a hint only, a line
// that is not exactly the program's dropped and its plug-in tried again, a FIFO never waited on,
// and the file written anew, whole, from what holds.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/soundeditor/PluginHost.h"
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
        if (!processus.waitForFinished(120000)) {
            processus.kill();
            processus.waitForFinished(5000);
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
