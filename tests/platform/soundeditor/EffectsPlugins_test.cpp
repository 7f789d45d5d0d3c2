// DSPs and plug-ins of the sound-editor control: the built-in DSP modules and their roles, the
// program's callbacks (a mono sound handed as both channels), the LV2 plug-ins of the tests'
// own bundle found through LV2_PATH (description, presets, panel, processing, refusals, the
// trial each goes through before it is offered, the block lengths and options the host gives,
// frequencies in Hz, results beyond any sane level refused), the built-in equaliser, and
// non-finite samples of a DSP set to 0 with one trace line.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include "network/Frm_MainBis.h"
#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "support/Attente.h"
#include "support/PlugInsEssai.h"
#include "support/Signal.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;

namespace {

QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

class PluginsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tests' plug-ins, and those that crash or hang once applied at 44.1 kHz.
        qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + DossierLv2Rendu()).toLocal8Bit());
        g_dir = new QTemporaryDir;
        // A cache of plug-in trials of the test's own: every run tries the plug-ins afresh.
        qputenv("XDG_CACHE_HOME", g_dir->filePath("cache").toLocal8Bit());
        const QStringList f32{"-c:a", "pcm_f32le"};
        ASSERT_TRUE(makeMedia(media("level.wav"),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
        ASSERT_TRUE(makeMedia(media("mono.wav"), "aevalsrc=exprs='0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
        ASSERT_TRUE(makeMedia(media("level44.wav"),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=44100:d=2", f32));
        ASSERT_TRUE(makeMedia(media("bass.wav"),
                              "aevalsrc=exprs='0.1*sin(2*PI*60*t)|0.1*sin(2*PI*5000*t)':s=48000:d=2", f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    void SetUp() override
    {
        NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
        ASSERT_EQ(loadAndWait(e, log, media("level.wav")), 1);
    }

    // Runs an edit and waits for its done event; its started and done events.
    QStringList edit(int32_t result)
    {
        log.events.clear();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(log.waitFor("SoundEditDone"));
        return log.withoutProgress().filter("SoundEdit");
    }
    // The peak of each channel heard between 500 and 900 ms.
    std::pair<float, float> peaks()
    {
        EXPECT_EQ(e.PlaySoundRange(500, 900), 0);
        NullAudio::advance(300);
        const std::pair<float, float> p{NullAudio::peak(0, 0, 480), NullAudio::peak(0, 1, 480)};
        for (float v : NullAudio::output(0))
            EXPECT_TRUE(std::isfinite(v));
        e.StopSound();
        QCoreApplication::processEvents();
        return p;
    }
    static int traceLines(const QString& text)
    {
        return Frm_MainBis::instance()->ListeLogTemp.lignes().filter(text).size();
    }

    ActiveSoundEditor e;
    EventLog log{e};
    soundeditor::SoundEffects& fx = e.Effects;
};

TEST_F(PluginsTest, ModuleDsps_LoadByLibraryNameAndBindTheirRoles)
{
    struct Case {
        const char* file;
        bool loads;
    };
    for (const Case& c :
         {Case{"MyCustomDSP.dll", true}, Case{"mycustomdsp.DLL", true}, Case{"MyCustomDSPWithUI.dll", true},
          Case{"Other.dll", false}, Case{"/tmp/MyCustomDSP.dll", false}, Case{"", false}})
        EXPECT_EQ(fx.CustomDspExternalLoad(c.file) > 0, c.loads) << c.file;

    const int32_t balance = fx.CustomDspExternalLoad("MyCustomDSP.dll");
    const int32_t second = fx.CustomDspExternalLoad("MyCustomDSP.dll");
    EXPECT_NE(balance, second);
    // Unbound, the DSP has nothing to run.
    EXPECT_EQ(fx.CustomDspApply(0, -1, balance, 0), -3);
    struct Bind {
        int32_t role;
        const char* name;
        int32_t result;
    };
    for (const Bind& b : {Bind{0, "fnBalanceCallback", 0}, Bind{1, "fnBalanceGetParameters", 0},
                          Bind{2, "fnBalanceSetParameters", 0}, Bind{3, "fnBalanceSendCommand", 0},
                          Bind{1, "fnBalanceCallback", -3}, Bind{0, "fnBassBoostCallback", -3},
                          Bind{4, "fnBassBoostEditorDisplay", -3}, Bind{0, "fnUnknown", -3}})
        EXPECT_EQ(fx.CustomDspExternalSetFunction(balance, b.role, b.name), b.result) << b.name;
    EXPECT_EQ(fx.CustomDspExternalSetFunction(999, 0, "fnReverbCallback"), -3);
    // A record of another module is refused; no panel for the balance.
    EXPECT_EQ(fx.CustomDspSetParameters(balance, std::make_shared<soundeditor::DspBassBoostParameters>()),
              -3);
    EXPECT_EQ(fx.CustomDspEditorDisplay(balance, 1, nullptr, 0, 0), -3);
    EXPECT_EQ(fx.CustomDspApply(0, -1, 12345, 0), -3);

    // The balance record is read when the application starts: -100 silences the right channel.
    auto record = std::make_shared<soundeditor::DspBalanceParameters>();
    ASSERT_EQ(fx.CustomDspSetParameters(balance, record), 0);
    record->nPercentage = -100;
    EXPECT_EQ(edit(fx.CustomDspApply(0, -1, balance, 0)),
              (QStringList{"SoundEditStarted(8)", "SoundEditDone(8,1)"}));
    const auto [left, right] = peaks();
    EXPECT_NEAR(left, 0.5f, 0.01f);
    EXPECT_EQ(right, 0.0f);

    // The reverb of the same library adds its echoes to the left channel and leaves the silent
    // right one silent.
    const int32_t reverb = fx.CustomDspExternalLoad("MyCustomDSP.dll");
    ASSERT_EQ(fx.CustomDspExternalSetFunction(reverb, 0, "fnReverbCallback"), 0);
    EXPECT_EQ(edit(fx.CustomDspApply(0, -1, reverb, 0)).last(), "SoundEditDone(8,1)");
    const auto [wetLeft, wetRight] = peaks();
    EXPECT_GT(wetLeft, 0.55f);
    EXPECT_EQ(wetRight, 0.0f);
}

TEST_F(PluginsTest, BassBoost_RaisesTheBassByItsRecordAndHasAPanel)
{
    ASSERT_EQ(loadAndWait(e, log, media("bass.wav")), 1);
    const int32_t h = fx.CustomDspExternalLoad("MyCustomDSPWithUI.dll");
    ASSERT_GT(h, 0);
    const char* names[] = {"fnBassBoostCallback",    "fnBassBoostGetParameters", "fnBassBoostSetParameters",
                           "fnBassBoostSendCommand", "fnBassBoostEditorDisplay", "fnBassBoostEditorGetInfo"};
    for (int32_t role = 0; role < 6; ++role)
        ASSERT_EQ(fx.CustomDspExternalSetFunction(h, role, names[role]), 0);
    auto record = std::make_shared<soundeditor::DspBassBoostParameters>();
    record->nSampleRate = e.GetSampleRate();
    record->nFrequency = 200;
    record->nGain = 12;
    ASSERT_EQ(fx.CustomDspSetParameters(h, record), 0);

    // The panel writes the record the next application reads.
    QWidget parent;
    ASSERT_EQ(fx.CustomDspEditorDisplay(h, 1, &parent, 4, 4), 0);
    QWidget* panel = fx.CustomDspEditor(h);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &parent);
    EXPECT_EQ(panel->pos(), QPoint(4, 4));
    auto* gain = panel->findChild<QSlider*>("SliderGain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->value(), 12);
    gain->setValue(6);
    EXPECT_EQ(record->nGain, 6);
    // Hidden, the panel is the control's again: it outlives the window it was shown in.
    ASSERT_EQ(fx.CustomDspEditorDisplay(h, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(panel->parentWidget(), nullptr);

    EXPECT_EQ(edit(fx.CustomDspApply(0, -1, h, 0)).last(), "SoundEditDone(8,1)");
    const auto [bass, treble] = peaks();
    EXPECT_NEAR(20 * std::log10(bass / 0.1f), 6.0, 1.0);
    EXPECT_NEAR(treble, 0.1f, 0.01f);

    record->nFrequency = 30000;  // past Nyquist
    EXPECT_EQ(fx.CustomDspApply(0, -1, h, 0), -3);
}

TEST_F(PluginsTest, InternalCallback_SeesStereoFramesAlsoForAMonoSound)
{
    ASSERT_EQ(loadAndWait(e, log, media("mono.wav")), 1);
    const int32_t h = fx.CustomDspInternalCreate();
    ASSERT_GT(h, 0);
    EXPECT_EQ(fx.CustomDspApply(0, -1, h, 0), -3);  // no callback yet
    bool sameOnBoth = true;
    bool wholeFrames = true;
    ASSERT_EQ(fx.CustomDspInternalSetCallback(h,
                                              [&](float* b, int32_t bytes, int32_t) {
                                                  wholeFrames = wholeFrames && bytes % 8 == 0;
                                                  for (int32_t i = 0; i < bytes / 4; i += 2) {
                                                      sameOnBoth = sameOnBoth && b[i] == b[i + 1];
                                                      b[i] *= 0.5f;
                                                      b[i + 1] *= 0.5f;
                                                  }
                                              }),
              0);
    EXPECT_EQ(fx.CustomDspInternalSetCallback(fx.CustomDspExternalLoad("MyCustomDSP.dll"),
                                              [](float*, int32_t, int32_t) {}),
              -3);
    ASSERT_EQ(fx.CustomDspSetOption(1), 0);
    EXPECT_EQ(edit(fx.CustomDspApply(0, -1, h, 0)).last(), "SoundEditDone(8,1)");
    EXPECT_TRUE(sameOnBoth);
    EXPECT_TRUE(wholeFrames);
    EXPECT_EQ(e.GetChannelCount(), 1);
    EXPECT_NEAR(peaks().first, 0.25f, 0.01f);
}

TEST_F(PluginsTest, NonFiniteOutput_BecomesSilenceWithOneTraceLine)
{
    const int before = traceLines("non-finite");
    const int32_t h = fx.CustomDspInternalCreate();
    fx.CustomDspInternalSetCallback(h, [](float* b, int32_t bytes, int32_t) {
        for (int32_t i = 0; i < bytes / 4; ++i)
            b[i] = i % 2 ? INFINITY : NAN;
    });
    EXPECT_EQ(edit(fx.CustomDspApply(0, -1, h, 0)).last(), "SoundEditDone(8,1)");
    EXPECT_EQ(peaks(), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(traceLines("non-finite"), before + 1);
}

TEST_F(PluginsTest, Lv2_ResultBeyondAnySaneLevelIsRefusedAndTheSoundKept)
{
    const QString reason = QStringLiteral(
        "son résultat sort de toute mesure (valeurs non numériques, infinies ou à plus de 60 dB au-dessus "
        "de la pleine échelle): le son n'est pas modifié");
    // Every other sample NaN; a million times the input.
    for (const char* uri : {"urn:kx7:test:nan", "urn:kx7:test:wild"}) {
        SCOPED_TRACE(uri);
        ASSERT_EQ(loadAndWait(e, log, media("level.wav")), 1);
        const int32_t id = fx.VstLoad(uri);
        ASSERT_GT(id, 0);
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)), (QStringList{"SoundEditStarted(9)", "SoundEditDone(9,0)"}));
        EXPECT_EQ(e.LastErrorCode(), -3);
        EXPECT_EQ(fx.VstApplyRefusal(), (std::pair<QString, QString>{fx.VstGetText(id, 0), reason}));
        EXPECT_FALSE(e.UndoAvailable());
        const auto [left, right] = peaks();
        EXPECT_NEAR(left, 0.5f, 0.01f);
        EXPECT_NEAR(right, 0.5f, 0.01f);
    }
    // The next application that succeeds has nothing to say.
    const int32_t gain = fx.VstLoad("urn:kx7:test:stereo-gain");
    EXPECT_EQ(edit(fx.VstApply(0, -1, gain)).last(), "SoundEditDone(9,1)");
    EXPECT_EQ(fx.VstApplyRefusal(), (std::pair<QString, QString>{}));
}

TEST_F(PluginsTest, Lv2_PluginNeedingBlockLengthsAndOptionsIsOfferedAndRuns)
{
    // It makes no instance without the longest block and the rate in its options, and spoils a
    // block longer than the longest; else it halves the sound. A trial of its library kept from a
    // host that gave fewer features, which it failed, does not count.
    const QFileInfo library(DossierLv2Essai() + "/kx7test.lv2/kx7test.so");
    QDir().mkpath(g_dir->filePath("cache/KX7_Trelvin"));
    QFile cache(g_dir->filePath("cache/KX7_Trelvin/essais-lv2.txt"));
    ASSERT_TRUE(cache.open(QIODevice::Append));
    cache.write(QStringLiteral("urn:kx7:test:block-options\t%1|%2|%3\til refuse de démarrer\n")
                    .arg(library.canonicalFilePath())
                    .arg(library.size())
                    .arg(library.lastModified().toMSecsSinceEpoch())
                    .toUtf8());
    cache.close();
    const auto installed = fx.VstInstalled();
    EXPECT_NE(std::find(installed.begin(), installed.end(),
                        std::pair<QString, QString>{"KX7 Blocs Bornes", "urn:kx7:test:block-options"}),
              installed.end());
    for (const char* sound : {"level.wav", "level44.wav"}) {
        SCOPED_TRACE(sound);
        ASSERT_EQ(loadAndWait(e, log, media(sound)), 1);
        const int32_t id = fx.VstLoad("KX7 Blocs Bornes");
        ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)).last(), "SoundEditDone(9,1)");
        const auto [left, right] = peaks();
        EXPECT_NEAR(left, 0.25f, 0.01f);
        EXPECT_NEAR(right, 0.25f, 0.01f);
        fx.VstFree(id);
    }
}

TEST_F(PluginsTest, Lv2_FrequencyControlIsShownAndAppliedInHzAtTheSoundsRate)
{
    // A low-pass whose cutoff is a quarter of the rate by default: in Hz, and the 440 Hz tone
    // passes it.
    const struct {
        const char* sound;
        const char* shown;
        int top;  // Hz at the slider's end
    } cases[] = {{"level.wav", "12000 Hz", 21600}, {"level44.wav", "11025 Hz", 19845}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        ASSERT_EQ(loadAndWait(e, log, media(c.sound)), 1);
        const int32_t id = fx.VstLoad("KX7 Coupure");
        ASSERT_GT(id, 0);
        QWidget* panel = fx.VstEditor(id);
        auto* shown = panel->findChild<QLabel*>("cutoff_valeur");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)).last(), "SoundEditDone(9,1)");
        EXPECT_NEAR(peaks().first, 0.5f, 0.02f);
        auto* slider = panel->findChild<QSlider*>("cutoff");
        ASSERT_NE(slider, nullptr);
        slider->setValue(slider->maximum());
        EXPECT_EQ(shown->text(), QStringLiteral("%1 Hz").arg(c.top));
        // Down to its lowest, 0.0001 of the rate (under 5 Hz), the cutoff silences the tone.
        slider->setValue(0);
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)).last(), "SoundEditDone(9,1)");
        EXPECT_LT(peaks().first, 0.01f);
        fx.VstFree(id);
    }
}

TEST_F(PluginsTest, Lv2_TheTestPluginIsDescribedWithItsPresetsAndPanel)
{
    const auto installed = fx.VstInstalled();
    EXPECT_NE(std::find(installed.begin(), installed.end(),
                        std::pair<QString, QString>{"KX7 Gain Stereo", "urn:kx7:test:stereo-gain"}),
              installed.end());
    const int32_t id = fx.VstLoad("KX7 Gain Stereo");
    ASSERT_GT(id, 0);
    EXPECT_EQ(fx.VstGetText(id, 0), "KX7 Gain Stereo");
    EXPECT_EQ(fx.VstGetText(id, 1), "KX7 Essais");
    soundeditor::TypeInfosVst info;
    ASSERT_EQ(fx.VstGetInfo(id, info), 0);
    EXPECT_EQ(info.nVersion, 203);
    ASSERT_EQ(fx.VstGetProgramsCount(id), 2);
    EXPECT_EQ(fx.VstGetProgramName(id, 0), "Double");
    EXPECT_EQ(fx.VstGetProgramName(id, 1), "Moitie");
    EXPECT_EQ(fx.VstGetProgramName(id, 2), "");
    EXPECT_EQ(fx.VstSetProgram(id, 2), -3);

    soundeditor::TypeInfosEditeurVst editor;
    ASSERT_EQ(fx.VstGetEditorInfo(id, editor), 0);
    EXPECT_EQ(editor.bHasEditor, 1);
    EXPECT_EQ(editor.bEditorShown, 0);
    EXPECT_GT(editor.nWidth, 100);
    EXPECT_GT(editor.nHeight, 10);
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    ASSERT_EQ(fx.VstEditorDisplay(id, 1, &parent, 8, 64), 0);
    ASSERT_EQ(fx.VstGetEditorInfo(id, editor), 0);
    EXPECT_EQ(editor.bEditorShown, 1);
    EXPECT_EQ(fx.VstEditor(id)->geometry().topLeft(), QPoint(8, 64));
    ASSERT_EQ(fx.VstEditorDisplay(id, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(fx.VstEditor(id)->parentWidget(), nullptr);

    // A plug-in without controls has no panel.
    const int32_t bare = fx.VstLoad("urn:kx7:test:nan");
    editor = {};
    ASSERT_EQ(fx.VstGetEditorInfo(bare, editor), 0);
    EXPECT_EQ(editor.bHasEditor, 0);
    EXPECT_EQ(fx.VstGetProgramsCount(bare), 0);
    EXPECT_EQ(fx.VstFree(bare), 0);
    EXPECT_EQ(fx.VstFree(bare), -3);
    EXPECT_EQ(fx.VstGetText(bare, 0), "");
}

TEST_F(PluginsTest, Lv2_OnlyHostablePluginsOfTheSearchPathLoad)
{
    const QString library = DossierLv2Essai() + "/kx7test.lv2/kx7test.so";
    ASSERT_TRUE(QFile::exists(library));
    for (const char* name :
         {"urn:kx7:test:mono-to-stereo", "KX7 Mono Vers Stereo", "urn:kx7:test:unknown", ""})
        EXPECT_EQ(fx.VstLoad(name), 0) << name;
    // Why, for the user: the plug-in's name (or the name asked for) and the reason.
    const struct {
        const char* asked;
        const char* name;
        const char* reason;
    } refusals[] = {
        {"urn:kx7:test:mono-to-stereo", "KX7 Mono Vers Stereo",
         "il a 1 entrée(s) et 2 sortie(s) audio: seuls les effets mono (1 et 1) ou stéréo (2 et 2) "
         "s'appliquent"},
        {"urn:kx7:test:unknown", "urn:kx7:test:unknown", "il n'est pas installé"},
        {"urn:kx7:test:needs-worker", "KX7 Travailleur",
         "il demande une fonction que ce programme n'offre pas (http://lv2plug.in/ns/ext/worker#schedule)"},
        {"urn:kx7:test:needs-sequence-size", "KX7 Taille Sequence",
         "il demande un réglage que ce programme n'offre pas "
         "(http://lv2plug.in/ns/ext/buf-size#sequenceSize)"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(fx.VstLoad(r.asked), 0);
        EXPECT_EQ(fx.VstLoadRefusal(), (std::pair<QString, QString>{r.name, r.reason})) << r.asked;
    }
    // The list holds only what loads.
    const auto installed = fx.VstInstalled();
    for (const auto& [name, uri] : installed) {
        const int32_t id = fx.VstLoad(uri);
        EXPECT_GT(id, 0) << uri.toStdString();
        EXPECT_EQ(fx.VstLoadRefusal(), (std::pair<QString, QString>{})) << uri.toStdString();
        fx.VstFree(id);
    }
    EXPECT_EQ(std::count_if(installed.begin(), installed.end(),
                            [](const auto& p) { return p.second == "urn:kx7:test:mono-to-stereo"; }),
              0);
    // A file, even the plug-in's own library, is never a plug-in name.
    EXPECT_EQ(fx.VstLoad(library), 0);
    EXPECT_EQ(fx.VstLoad(DossierLv2Essai() + "/kx7test.lv2"), 0);
    EXPECT_EQ(fx.VstApply(0, -1, 999), -3);
}

TEST_F(PluginsTest, Lv2_OnlyPluginsThatLiveThroughTheirTrialAreOffered)
{
    // Each is tried once in a child process through its whole life cycle; the test process lives
    // on whatever the plug-in does.
    const struct {
        const char* uri;
        const char* name;
        const char* reason;  // empty: offered and applied
    } cases[] = {
        {"urn:kx7:test:needs-activate", "KX7 Active Avant Tout", ""},
        {"urn:kx7:test:crash", "KX7 Plantage", "il arrête le programme à l'essai"},
        {"urn:kx7:test:no-instance", "KX7 Sans Instance", "il refuse de démarrer"},
    };
    const auto installed = fx.VstInstalled();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const bool offered = std::find(installed.begin(), installed.end(),
                                       std::pair<QString, QString>{c.name, c.uri}) != installed.end();
        EXPECT_EQ(offered, *c.reason == '\0');
        const int32_t id = fx.VstLoad(c.uri);
        EXPECT_EQ(fx.VstLoadRefusal(),
                  (*c.reason == '\0' ? std::pair<QString, QString>{}
                                     : std::pair<QString, QString>{c.name, QString::fromUtf8(c.reason)}));
        if (id == 0)
            continue;
        // Activated before its run and before it is freed, it passes the sound unchanged.
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)).last(), "SoundEditDone(9,1)");
        const auto [left, right] = peaks();
        EXPECT_NEAR(left, 0.5f, 0.01f);
        EXPECT_NEAR(right, 0.5f, 0.01f);
        EXPECT_EQ(fx.VstFree(id), 0);
    }
    // What the trials found is kept for the next start, with the library it was found on.
    QFile cache(g_dir->filePath("cache/KX7_Trelvin/essais-lv2.txt"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(cache.readAll());
    EXPECT_TRUE(kept.contains(QStringLiteral("urn:kx7:test:crash\t") + DossierLv2Essai()));
    EXPECT_TRUE(kept.contains(QStringLiteral("\til arrête le programme à l'essai\n")));
}

TEST_F(PluginsTest, Lv2_APluginWithMessagePortsRunsOnEmptyMessageBuffers)
{
    // It answers silence unless it reads a valid sequence and has room to write one.
    const int32_t id = fx.VstLoad("urn:kx7:test:stereo-messages");
    ASSERT_GT(id, 0);
    EXPECT_EQ(edit(fx.VstApply(0, -1, id)), (QStringList{"SoundEditStarted(9)", "SoundEditDone(9,1)"}));
    const auto [left, right] = peaks();
    EXPECT_NEAR(left, 0.25f, 0.01f);
    EXPECT_NEAR(right, 0.25f, 0.01f);
}

TEST_F(PluginsTest, Lv2_ApplyChangesTheLevelAsItsControlSays)
{
    const int32_t id = fx.VstLoad("urn:kx7:test:stereo-gain");
    ASSERT_GT(id, 0);
    // The preset "Moitie" halves the level.
    ASSERT_EQ(fx.VstSetProgram(id, 1), 0);
    EXPECT_EQ(edit(fx.VstApply(0, -1, id)), (QStringList{"SoundEditStarted(9)", "SoundEditDone(9,1)"}));
    auto [left, right] = peaks();
    EXPECT_NEAR(left, 0.25f, 0.01f);
    EXPECT_NEAR(right, 0.25f, 0.01f);

    // The panel's slider: its top is 2, twice the level.
    auto* slider = fx.VstEditor(id)->findChild<QSlider*>("level");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 250);  // the preset's 0.5 on 0..2
    slider->setValue(slider->maximum());
    edit(fx.VstApply(0, -1, id));
    std::tie(left, right) = peaks();
    EXPECT_NEAR(left, 0.5f, 0.01f);
    EXPECT_NEAR(right, 0.5f, 0.01f);
    EXPECT_TRUE(e.UndoAvailable());

    // A mono plug-in runs once per channel (its default level is 0.25).
    const int32_t mono = fx.VstLoad("KX7 Gain Mono");
    ASSERT_GT(mono, 0);
    edit(fx.VstApply(0, -1, mono));
    std::tie(left, right) = peaks();
    EXPECT_NEAR(left, 0.125f, 0.01f);
    EXPECT_NEAR(right, 0.125f, 0.01f);
}

TEST_F(PluginsTest, Equalizer_IsBuiltInWithItsPrograms)
{
    const int32_t id = fx.VstLoad("KarmaFX Equalizer.dll");
    ASSERT_GT(id, 0);
    EXPECT_EQ(fx.VstGetText(id, 0), "KarmaFX Equalizer");
    EXPECT_EQ(fx.VstGetProgramsCount(id), 4);
    soundeditor::TypeInfosEditeurVst editor;
    ASSERT_EQ(fx.VstGetEditorInfo(id, editor), 0);
    EXPECT_EQ(editor.bHasEditor, 1);
    // Neutral, the 440 Hz tone passes unchanged; "Voix" raises 1 kHz, and 440 Hz with it.
    ASSERT_EQ(fx.VstSetProgram(id, 0), 0);
    edit(fx.VstApply(0, -1, id));
    EXPECT_NEAR(peaks().first, 0.5f, 0.01f);
    ASSERT_EQ(fx.VstSetProgram(id, 2), 0);
    edit(fx.VstApply(0, -1, id));
    EXPECT_GT(peaks().first, 0.52f);
}

// A plug-in that passed its trial (at 48 kHz) runs in a process of its own at the sound's rate:
// one whose run ends its process at 44.1 kHz is applied to a 48 kHz sound, and refused on a
// 44.1 kHz one, its process ended alone, the sound kept, the reason told.
TEST_F(PluginsTest, Lv2_PluginThatEndsItsProcessAtTheSoundsRateLeavesTheSoundAndThisProcess)
{
    const struct {
        const char* sound;
        const char* done;
        const char* reason;  // its start
        float peak;
    } cases[] = {
        {"level.wav", "SoundEditDone(9,1)", "", 0.25f},
        {"level44.wav", "SoundEditDone(9,0)", "il a arrêté son traitement à 44100 Hz (signal 11", 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        ASSERT_EQ(loadAndWait(e, log, media(c.sound)), 1);
        const int32_t id = fx.VstLoad("urn:kx7:test:crash-44100");
        ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
        EXPECT_EQ(edit(fx.VstApply(0, -1, id)).last(), c.done);
        const auto [name, reason] = fx.VstApplyRefusal();
        const bool refused = *c.reason != '\0';
        EXPECT_EQ(!reason.isEmpty() && reason.startsWith(QString::fromUtf8(c.reason)), refused)
            << reason.toStdString();
        EXPECT_EQ(e.UndoAvailable(), !refused);
        const auto [left, right] = peaks();
        EXPECT_NEAR(left, c.peak, 0.02f);
        EXPECT_NEAR(right, c.peak, 0.02f);
        fx.VstFree(id);
    }
}

// A render whose plug-in never comes back from its run, the sound closed meanwhile: the edit ends
// with its done event, its process killed, without waiting for the bound on a render that says
// nothing more (it would have told why).
TEST_F(PluginsTest, Lv2_RenderThatHangsEndsWithItsProcessWhenTheSoundIsClosed)
{
    ASSERT_EQ(loadAndWait(e, log, media("level44.wav")), 1);
    const int32_t id = fx.VstLoad("urn:kx7:test:hang-44100");
    ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
    log.events.clear();
    ASSERT_EQ(fx.VstApply(0, -1, id), 0);
    // The plug-in's library is in its render process, never in this one.
    ASSERT_TRUE(attendre([] { return enfantAvec(QStringLiteral("kx7rendu.so")); }, 20000));
    QFile carte(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(carte.open(QIODevice::ReadOnly));
    EXPECT_FALSE(carte.readAll().contains("kx7rendu.so"));
    EXPECT_EQ(e.CloseSound(), 0);
    EXPECT_TRUE(log.waitFor("SoundEditDone"));
    EXPECT_EQ(fx.VstApplyRefusal(), (std::pair<QString, QString>{}));
    EXPECT_TRUE(attendre([] { return !enfantAvec(QStringLiteral("kx7rendu.so")); }));
}

// Plug-ins whose run at 44.1 kHz does with its process what no pipe or descriptor of the render
// can show: one starts a copy of its process that sleeps holding every descriptor, one starts such
// a copy in a session of its own as a daemon does, one closes its standard input, output and
// error, all then rendering right; one closes every descriptor it did not open and never comes
// back, one starts a daemon and never comes back. The render's end is its process's own exit: the
// first three are applied and nothing they started is left; the others end at once, with whatever
// they started in any session, when the sound is closed or the control destroyed (the program's
// quit), the sound as it was.
TEST_F(PluginsTest, Lv2_RenderEndsWithItsProcessWhateverThePluginDoesWithItsDescriptors)
{
    QTemporaryDir dossier;
    const QString copies = dossier.filePath(QStringLiteral("copies.txt"));
    qputenv("KX7_ESSAI_FORK", copies.toLocal8Bit());
    enum class Fin { Rendu, Fermeture, Destruction };
    const struct {
        const char* uri;
        Fin fin;
    } cases[] = {
        {"urn:kx7:test:fork-44100", Fin::Rendu},
        {"urn:kx7:test:setsid-44100", Fin::Rendu},
        {"urn:kx7:test:closepipes-44100", Fin::Rendu},
        {"urn:kx7:test:closefds-hang-44100", Fin::Fermeture},
        {"urn:kx7:test:closefds-hang-44100", Fin::Destruction},
        {"urn:kx7:test:setsid-hang-44100", Fin::Fermeture},
        {"urn:kx7:test:setsid-hang-44100", Fin::Destruction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        auto editeur = std::make_unique<ActiveSoundEditor>();
        EventLog journal{*editeur};
        ASSERT_EQ(loadAndWait(*editeur, journal, media("level44.wav")), 1);
        const int32_t id = editeur->Effects.VstLoad(c.uri);
        ASSERT_GT(id, 0) << editeur->Effects.VstLoadRefusal().second.toStdString();
        journal.events.clear();
        // Below the bound on a render in which nothing moves: what ends it here is not that bound.
        Garde garde(8000);
        ASSERT_EQ(editeur->Effects.VstApply(0, -1, id), 0);
        switch (c.fin) {
            case Fin::Rendu: {
                EXPECT_TRUE(journal.waitFor("SoundEditDone"));
                EXPECT_EQ(journal.withoutProgress().filter("SoundEdit").last(), "SoundEditDone(9,1)")
                    << editeur->Effects.VstApplyRefusal().second.toStdString();
                EXPECT_TRUE(editeur->UndoAvailable());
                EXPECT_EQ(editeur->PlaySoundRange(500, 900), 0);
                NullAudio::advance(300);
                EXPECT_NEAR(NullAudio::peak(0, 0, 480), 0.25f, 0.02f);
                EXPECT_NEAR(NullAudio::peak(0, 1, 480), 0.25f, 0.02f);
                editeur->StopSound();
                break;
            }
            case Fin::Fermeture:
                ASSERT_TRUE(attendre([] { return enfantAvec(QStringLiteral("kx7rendu.so")); }, 20000));
                EXPECT_EQ(editeur->CloseSound(), 0);
                EXPECT_TRUE(journal.waitFor("SoundEditDone", 20000));
                EXPECT_EQ(editeur->Effects.VstApplyRefusal(), (std::pair<QString, QString>{}));
                break;
            case Fin::Destruction:
                ASSERT_TRUE(attendre([] { return enfantAvec(QStringLiteral("kx7rendu.so")); }, 20000));
                editeur.reset();
                break;
        }
        EXPECT_FALSE(garde.arreter()) << "the render's end waited for its process until it was killed";
        if (editeur) {
            editeur->Effects.VstFree(id);
            editeur.reset();
        }
        EXPECT_TRUE(attendre([] { return !enfantAvec(QStringLiteral("kx7rendu.so")); }));
    }
    // The copy the plug-in started has ended with its render.
    QFile f(copies);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the plug-in never started its copy";
    const QList<QByteArray> pids = f.readAll().split('\n');
    for (const QByteArray& pid : pids)
        if (pid.toLongLong() > 0 && !attendre([&] { return !vivant(pid.toLongLong()); })) {
            ADD_FAILURE() << "the plug-in's copy " << pid.toStdString() << " outlived its render";
            // It holds the test's output: it goes, so that the failure is read.
            signaler(pid.toLongLong(), SIGKILL);
        }
    qunsetenv("KX7_ESSAI_FORK");
}

}  // namespace
