// FFmpeg opened at run time: the program's loader opens none of its libraries before main(), the
// loading started in the background serves the first calls of any thread, and a library that
// cannot be opened ends the process with the loader's status and a message, as a missing library
// did before.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "platform/player/ChargementFfmpeg.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/version.h>
}

namespace {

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

}  // namespace
