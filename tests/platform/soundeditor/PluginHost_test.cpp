// The LV2 host against the plug-ins of the system's packages (swh-lv2, x42-plugins), shown to it
// alone through LV2_PATH with the tests' own bundle: every plug-in of swh-lv2 it offers is
// loaded, run over a short sound and freed (many of them make their state only when activated);
// those that cannot start are not offered; those whose controls are frequencies given as fractions
// of the rate filter a tone at their defaults in Hz as they say; and the plug-ins that report a
// latency give back a click at its own frame in a sound of the same length, read back from the
// exported file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/PluginHost.h"
#include "support/Attente.h"
#include "support/PlugInsEssai.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;

namespace {

constexpr const char* kSystemLv2 = "/usr/lib/lv2";
constexpr const char* kSwh = "http://plugin.org.uk/swh-plugins/";
constexpr int kRate = 48000;
constexpr size_t kClick = 24000;  // the click's frame in one second of silence

QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// The left channel of a sound file as floats, decoded by the ffmpeg program.
std::vector<float> left(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-i", file, "-af", "pan=mono|c0=c0", "-f", "f32le",
                  "-acodec", "pcm_f32le", "pipe:1"});
    ffmpeg.waitForFinished(borne(60000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> v(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(float));
    return v;
}

class PluginHostTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        // The LV2 core vocabularies, swh-lv2's bundles and x42's two with a latency, and nothing else
        // the machine may hold.
        const QString bundles = g_dir->filePath("lv2");
        QDir().mkpath(bundles);
        const QDir system(QString::fromLatin1(kSystemLv2));
        QStringList names = system.entryList({"*-swh.lv2", "dpl.lv2", "phaserotate.lv2"}, QDir::Dirs);
        for (const char* spec : {"core.lv2", "atom.lv2", "urid.lv2", "port-props.lv2", "presets.lv2",
                                 "resize-port.lv2", "units.lv2", "options.lv2", "buf-size.lv2"})
            names << QString::fromLatin1(spec);
        for (const QString& name : names)
            QFile::link(system.filePath(name), bundles + "/" + name);
        qputenv("LV2_PATH", (bundles + ":" + DossierLv2Essai()).toLocal8Bit());
        // A cache of plug-in trials of the test's own: every run tries the plug-ins afresh.
        qputenv("XDG_CACHE_HOME", g_dir->filePath("cache").toLocal8Bit());
        const QStringList f32{"-c:a", "pcm_f32le"};
        ASSERT_TRUE(makeMedia(media("short.wav"),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t)':s=48000:d=0.2", f32));
        ASSERT_TRUE(makeMedia(
            media("click.wav"),
            QStringLiteral("aevalsrc=exprs='if(eq(n,%1),0.5,0)|if(eq(n,%1),0.5,0)':s=48000:d=1").arg(kClick),
            f32));
        for (const int rate : {48000, 44100})
            ASSERT_TRUE(makeMedia(
                media(qPrintable(QStringLiteral("tone%1.wav").arg(rate))),
                QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=%1:d=1").arg(rate),
                f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    void SetUp() override { NullAudio::use({{QStringLiteral("Sortie"), 0, 2, kRate, true}}, 240); }

    // Applies the plug-in to the whole sound; true when the edit ran to its end.
    bool apply(int32_t id)
    {
        log.events.clear();
        if (fx.VstApply(0, -1, id) != 0)
            return false;
        return log.waitFor("SoundEditDone") &&
               log.withoutProgress().filter("SoundEditDone").value(0) == QStringLiteral("SoundEditDone(9,1)");
    }
    // The sound exported as 32-bit float WAV and read back: its left channel.
    std::vector<float> exported(const QString& name)
    {
        int done = 0;
        int32_t result = -1;
        const QMetaObject::Connection c =
            QObject::connect(&e, &ActiveSoundEditor::SoundExportDone, [&](int32_t r) {
                result = r;
                ++done;
            });
        e.ExportSettings.Format = 1;
        e.ExportSettings.Wav.SampleFormat = 4;
        const QString path = g_dir->filePath(name + ".wav");
        EXPECT_EQ(e.ExportToFile(0, 0, 0, 0, -1, path), 0);
        EXPECT_TRUE(attendre([&] { return done > 0; }, 30000));
        QObject::disconnect(c);
        EXPECT_EQ(result, 0);
        return left(path);
    }

    ActiveSoundEditor e;
    EventLog log{e};
    soundeditor::SoundEffects& fx = e.Effects;
};

TEST_F(PluginHostTest, SwhPlugins_EveryOfferedOneLoadsRunsAndIsFreed)
{
    ASSERT_EQ(loadAndWait(e, log, media("short.wav")), 1);
    const auto installed = fx.VstInstalled();
    QStringList swh;
    for (const auto& [name, uri] : installed)
        if (uri.startsWith(QLatin1String(kSwh)))
            swh << uri;
    ASSERT_GT(swh.size(), 50) << "swh-lv2 is not installed";
    // Delay lines and IIR filters that make their state when activated are among them.
    for (const char* name : {"Comb delay line, cubic spline interpolation", "Glame Lowpass Filter",
                             "Allpass delay line, linear interpolation", "GLAME Butterworth Highpass"})
        EXPECT_TRUE(std::any_of(installed.begin(), installed.end(), [&](const auto& p) {
            return p.first == name;
        })) << name;
    // A few read state they never set (constant and harmonic generators, DC removers, decays,
    // valves) and, as the memory they read falls, now and then give a result no sound can hold:
    // refused with the reason, never written; never more than those few.
    QStringList refused;
    for (const QString& uri : swh) {
        SCOPED_TRACE(uri.toStdString());
        const int32_t id = fx.VstLoad(uri);
        ASSERT_GT(id, 0);
        if (!apply(id)) {
            refused << uri.mid(static_cast<int>(std::strlen(kSwh)));
            EXPECT_TRUE(
                fx.VstApplyRefusal().second.startsWith(QStringLiteral("son résultat sort de toute mesure")));
        }
        EXPECT_EQ(fx.VstFree(id), 0);
    }
    EXPECT_LE(refused.size(), 8) << refused.join(QStringLiteral(", ")).toStdString();
    // Those whose library cannot load here are not offered, and say why when named.
    for (const char* uri :
         {"http://plugin.org.uk/swh-plugins/mbeq", "http://plugin.org.uk/swh-plugins/pitchScaleHQ"}) {
        EXPECT_FALSE(swh.contains(QLatin1String(uri))) << uri;
        EXPECT_EQ(fx.VstLoad(uri), 0);
        EXPECT_EQ(fx.VstLoadRefusal().second, QStringLiteral("il refuse de démarrer")) << uri;
    }
}

TEST_F(PluginHostTest, SwhFrequencyControls_AtTheirDefaultsInHzFilterAToneAsTheySay)
{
    // Each swh-lv2 effect whose controls are given as fractions of the rate, at its defaults on a
    // 440 Hz tone at half of full scale (RMS 0.354): the default shown in Hz, and the RMS of the
    // result's second half.
    const struct {
        const char* uri;
        int rate;
        const char* symbol;
        float hz;  // its default
        float rmsMin;
        float rmsMax;
    } cases[] = {
        {"lowpass_iir", 48000, "cutoff", 16201.2f, 0.33f, 0.37f},
        {"lowpass_iir", 44100, "cutoff", 14884.9f, 0.33f, 0.37f},
        {"highpass_iir", 48000, "cutoff", 5403.6f, 0.0f, 0.01f},
        {"buttlow_iir", 48000, "cutoff", 5403.6f, 0.33f, 0.37f},
        {"buttlow_iir", 44100, "cutoff", 4964.6f, 0.33f, 0.37f},
        {"butthigh_iir", 48000, "cutoff", 5403.6f, 0.0f, 0.01f},
        {"bandpass_iir", 48000, "center", 10802.4f, 0.0f, 0.01f},
        {"bandpass_a_iir", 48000, "center", 5403.6f, 0.33f, 0.37f},
        {"singlePara", 48000, "fc", 440.0f, 0.33f, 0.37f},
        {"triplePara", 48000, "fc_1", 5883.6f, 0.33f, 0.37f},
        {"lsFilter", 48000, "cutoff", 12048.0f, 0.33f, 0.37f},
        {"decimator", 48000, "fs", 48000.0f, 0.33f, 0.37f},
        {"smoothDecimate", 48000, "rate", 48000.0f, 0.33f, 0.37f},
        {"pointerCastDistortion", 48000, "cutoff", 3603.6f, 0.33f, 0.37f},
    };
    for (const auto& c : cases) {
        const QString uri = QLatin1String(kSwh) + QLatin1String(c.uri);
        SCOPED_TRACE(uri.toStdString() + " " + std::to_string(c.rate));
        ASSERT_EQ(loadAndWait(e, log, media(qPrintable(QStringLiteral("tone%1.wav").arg(c.rate)))), 1);
        const int32_t id = fx.VstLoad(uri);
        ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
        QWidget* panel = fx.VstEditor(id);
        auto* shown = panel->findChild<QLabel*>(QLatin1String(c.symbol) + QStringLiteral("_valeur"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QStringLiteral("%1 Hz").arg(std::lround(c.hz)));
        ASSERT_TRUE(apply(id)) << fx.VstApplyRefusal().second.toStdString();
        const std::vector<float> after =
            exported(QStringLiteral("%1_%2").arg(QLatin1String(c.uri)).arg(c.rate));
        ASSERT_EQ(after.size(), static_cast<size_t>(c.rate));
        double sum = 0;
        for (size_t i = after.size() / 2; i < after.size(); ++i)
            sum += double(after[i]) * after[i];
        const double rms = std::sqrt(sum / (after.size() / 2));
        EXPECT_GE(rms, c.rmsMin);
        EXPECT_LE(rms, c.rmsMax);
        fx.VstFree(id);
    }
}

TEST_F(PluginHostTest, LatencyOfAPluginIsCompensatedInTheExportedSound)
{
    for (const char* name : {"KX7 Latence", "x42-dpl - Digital Peak Limiter Stereo", "Phaserotate Stereo"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(loadAndWait(e, log, media("click.wav")), 1);
        const int32_t id = fx.VstLoad(QString::fromUtf8(name));
        ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
        ASSERT_TRUE(apply(id));
        const std::vector<float> after = exported(QString::number(id));
        EXPECT_EQ(after.size(), static_cast<size_t>(kRate));
        const auto peak = std::max_element(after.begin(), after.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        ASSERT_NE(peak, after.end());
        EXPECT_EQ(static_cast<size_t>(peak - after.begin()), kClick);
        EXPECT_GT(std::fabs(*peak), 0.1f);
        fx.VstFree(id);
    }
}

// The child start of the test below, with the system's plug-ins and a first listing in its run.
// With KX7_ESSAI_FIN_TOT set, the program ends as soon as its first listing is closed, its thread
// still loading the world.
TEST(ListingAbandonne, DISABLED_Enfant)
{
    using soundeditor::plugins::Listing;
    qunsetenv("LV2_PATH");
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    int heard = 0;
    const auto progress = [&](int, int) { ++heard; };
    const auto done = [&](const std::vector<std::pair<QString, QString>>&) { ++heard; };

    // Closed at once, while its thread loads the world: its making and its end hold the caller a
    // moment, however long the load.
    {
        QObject context;
        QElapsedTimer t;
        t.start();
        auto listing = std::make_unique<Listing>(&context, progress, done);
        listing.reset();
        EXPECT_LT(t.elapsed(), borne(100));
    }
    if (qEnvironmentVariableIsSet("KX7_ESSAI_FIN_TOT"))
        return;
    // Its context gone first, as a window closed under it: never called.
    {
        auto context = std::make_unique<QObject>();
        Listing listing(context.get(), progress, done);
        context.reset();
    }
    // Closed while it tries the plug-ins: called no more.
    {
        QObject context;
        bool trying = false;
        Listing listing(
            &context, [&](int, int) { trying = true; }, done);
        EXPECT_TRUE(attendre([&] { return trying; }, 60000));
    }
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(heard, 0);

    // Left to its end: the list, with the plug-ins whose trials were abandoned tried again.
    std::vector<std::pair<QString, QString>> list;
    {
        QObject context;
        bool ended = false;
        Listing listing(&context, nullptr, [&](const std::vector<std::pair<QString, QString>>& l) {
            list = l;
            ended = true;
        });
        ASSERT_TRUE(attendre([&] { return ended; }, 120000));
    }
    EXPECT_GT(list.size(), 50U);
}

// Listings closed while their thread loads the world or tries the plug-ins, and one whose window
// went first: nothing is called once its listing or context went, the closing never waits for the
// thread, and the program ends cleanly, even while a closed listing's thread still loads the world.
TEST(ListingAbandonne, ClosedListingsNeitherWaitNorOutliveTheProgram)
{
    if (!QDir(QStringLiteral("/usr/lib/lv2/amp-swh.lv2")).exists())
        GTEST_SKIP() << "swh-lv2 is not installed";
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "ended while the world loads" : "every case");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (early)
            env.insert(QStringLiteral("KX7_ESSAI_FIN_TOT"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ListingAbandonne.DISABLED_Enfant")});
        ASSERT_TRUE(child.waitForFinished(borne(240000)));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

}  // namespace
