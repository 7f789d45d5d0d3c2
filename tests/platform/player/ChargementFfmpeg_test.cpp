// FFmpeg opened at run time: the program's loader opens none of its libraries before main(), the
// loading started in the background serves the first calls of any thread, and a library that
// cannot be opened ends the process with the loader's status and a message, as a missing library
// did before. The fault tests inject into the calls (KX7_TEST_FFMPEG_LENTEUR), limited to some
// files, slows every call a decoder makes for them and none made for other files.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/player/ChargementFfmpeg.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/SoundDecoder.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/version.h>
}

namespace {

// The fault's file, named before any call of this program reads the variable (once); the fault is
// on while the file exists.
const QString kLenteur = [] {
    const QString fichier =
        QDir::temp().filePath(QStringLiteral("kx7-lenteur-%1").arg(QCoreApplication::applicationPid()));
    qputenv("KX7_TEST_FFMPEG_LENTEUR", QFile::encodeName(fichier));
    return fichier;
}();

TEST(ChargementFfmpeg, TheProgramsLoaderOpensNoFfmpegLibrary)
{
    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    // The loader's own list of what it opens before main(), the program not run.
    QProcess ldd;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    ldd.setProcessEnvironment(env);
    ldd.start(programme, {});
    ASSERT_TRUE(ldd.waitForFinished(borne(30000)));
    const QByteArray liste = ldd.readAllStandardOutput();
    EXPECT_TRUE(liste.contains("libQt6Core")) << liste.constData();
    for (const char* ffmpeg : {"libavformat", "libavcodec", "libavutil", "libswresample", "libswscale"})
        EXPECT_FALSE(liste.contains(ffmpeg)) << ffmpeg;
}

TEST(ChargementFfmpeg, CallsFromSeveralThreadsDuringTheLoadAllGetTheLibrary)
{
    // One thread loads, as the audio devices' thread does, while others call a function at once.
    std::vector<std::thread> fils;
    fils.emplace_back([] { player::chargerFfmpeg(); });
    std::vector<unsigned> versions(8, 0);
    for (size_t i = 0; i < versions.size(); ++i)
        fils.emplace_back([&versions, i] { versions[i] = avformat_version(); });
    for (std::thread& f : fils)
        f.join();
    for (unsigned v : versions)
        EXPECT_EQ(v, static_cast<unsigned>(LIBAVFORMAT_VERSION_INT));
    player::chargerFfmpeg();  // a later load does nothing
    AVFormatContext* contexte = avformat_alloc_context();
    ASSERT_NE(contexte, nullptr);
    avformat_free_context(contexte);
}

TEST(ChargementFfmpegDeathTest, AnFfmpegLibraryThatCannotBeOpenedEndsTheProcessWithTheLoadersStatus)
{
    // A damaged libavutil found first on the library path.
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QFile abimee(dossier.filePath(QStringLiteral("libavutil.so.%1").arg(LIBAVUTIL_VERSION_MAJOR)));
    ASSERT_TRUE(abimee.open(QIODevice::WriteOnly));
    abimee.write("not a library");
    abimee.close();
    // The child process runs this test program again from its start, so that its loader reads the
    // library path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(dossier.path()));
    EXPECT_EXIT(player::symboleFfmpeg("avformat_open_input"), testing::ExitedWithCode(127),
                "KX7_Trelvin: FFmpeg: .*libavutil");
    qunsetenv("LD_LIBRARY_PATH");
}

// A decoder of a slow file waits at each of its calls, those that name no file included (its
// decoder's): its first frame, which takes one read of the file and three calls of its decoder,
// waits four times. A decoder of another file, used next on the same thread, and a call made
// outside any decoder's work wait at none.
TEST(ChargementFfmpeg, TheFaultOnSomeFilesSlowsEveryCallOfTheirDecodersAndNoOther)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString lent = dossier.filePath(QStringLiteral("lent_son.flac"));
    const QString vite = dossier.filePath(QStringLiteral("vite_son.flac"));
    for (const QString& f : {lent, vite})
        ASSERT_TRUE(player_test::makeSine(f, 1, {QStringLiteral("-c:a"), QStringLiteral("flac")}));
    std::unique_ptr<player::SoundDecoder> decodeurLent;
    std::unique_ptr<player::SoundDecoder> decodeurVite;
    ASSERT_EQ(player::SoundDecoder::open(lent, decodeurLent), 0);
    ASSERT_EQ(player::SoundDecoder::open(vite, decodeurVite), 0);
    ASSERT_TRUE(decodeurLent->setOutputRate(48000));
    ASSERT_TRUE(decodeurVite->setOutputRate(48000));

    constexpr int kMs = 500;
    ProgrammeReel::ecrire(kLenteur, QByteArray::number(kMs) + "\n/lent_\n");
    float trame[2] = {};
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(decodeurLent->read(trame, 1), 1);
    EXPECT_GE(t.elapsed(), 3 * kMs) << "calls of the slow file's decoder did not wait";
    t.restart();
    player::lenteurInjectee(nullptr);
    EXPECT_EQ(decodeurVite->read(trame, 1), 1);
    // Any wait would take kMs; the work alone takes a few milliseconds.
    EXPECT_LT(t.elapsed(), kMs) << "a call for another file, or for none, waited";
    QFile::remove(kLenteur);
}

// The fault reaches the touches of a file an opening makes before any demuxer: the walk of a chain's
// pages and the reads of the ID3 tags at a file's head. Each file holds many of what its walk reads, so
// that an opening that waits once for each takes far longer than its few demuxer and decoder calls.
TEST(ChargementFfmpeg, TheFaultReachesEveryReadOfAnOpeningBeforeTheDemuxer)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    constexpr int kMs = 20;
    constexpr int kNombre = 100;
    const QString partie = dossier.filePath(QStringLiteral("partie.opus"));
    ASSERT_TRUE(player_test::makeSine(partie, 0.2, {QStringLiteral("-c:a"), QStringLiteral("libopus")}));
    const QString mp3 = dossier.filePath(QStringLiteral("son.mp3"));
    ASSERT_TRUE(player_test::makeSine(mp3, 1, {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}));

    // kNombre empty ID3 tags one after the other before the MP3.
    QByteArray tags;
    for (int i = 0; i < kNombre; ++i)
        tags += QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10);
    ProgrammeReel::ecrire(dossier.filePath(QStringLiteral("lent_tags.mp3")),
                          tags + player_test::fileBytes(mp3));
    ASSERT_TRUE(
        player_test::makeLongChain(dossier.filePath(QStringLiteral("lent_chaine.opus")), partie, kNombre));

    const auto ouvrir = [](const QString& f) {
        std::unique_ptr<player::SoundDecoder> decodeur;
        return player::SoundDecoder::open(f, decodeur) == 0;
    };
    const struct {
        const char* fichier;
        std::function<bool(const QString&)> lire;
    } cas[] = {
        {"lent_chaine.opus", ouvrir},
        {"lent_tags.mp3", ouvrir},
    };
    ProgrammeReel::ecrire(kLenteur, QByteArray::number(kMs) + "\n/lent_\n");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fichier);
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(c.lire(dossier.filePath(QLatin1String(c.fichier))));
        EXPECT_GE(t.elapsed(), kNombre * kMs) << "reads of the opening did not wait";
    }
    QFile::remove(kLenteur);
}

}  // namespace
