// The reverb, equaliser, filter, noise and voice effects of the sound-editor control, heard as the
// user hears them: small generated sounds are loaded, the effect runs as an edit, and the sound
// is played on the null backend, where the tones, clicks and hiss are measured.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>

#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/dsp/Fft.h"
#include "platform/soundeditor/dsp/Filters.h"
#include "support/Attente.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;
using soundeditor::SoundEffects;
using soundeditor::WavesReverbParams;

namespace {

// The null device runs at this rate and the helpers below turn seconds into frames with it, so
// 0.25 s is frame 12000. A sound of another rate, such as low.wav, is still measured at 48000
// because it is read from the device's output and not from the file.
constexpr int kRate = 48000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Owned by the suite: created in SetUpTestSuite, deleted and nulled in TearDownTestSuite. media()
// dereferences it without a check, so paths can be built only between those two calls.
QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// What the null device received while the whole sound played (stereo, 48 kHz, interleaved).
std::vector<float> heard(ActiveSoundEditor& e)
{
    // Playback is stopped first so that the recording starts at the beginning of the sound,
    // whatever the caller was doing. heard() can then be called before and after an edit on the
    // same editor and the two recordings line up sample for sample.
    e.StopSound();
    EXPECT_EQ(e.PlaySoundRange(0, -1), 0);
    // The null device moves only when told to. Advancing 100 ms beyond the duration lets the last
    // samples come out; the recording may therefore end in a little silence.
    NullAudio::advance(e.SoundDuration() + 100);
    std::vector<float> out = NullAudio::output(0);
    e.StopSound();
    QCoreApplication::processEvents();
    return out;
}

// A stretch of one channel of what was heard, in seconds.
struct Stretch {
    // Seconds from the start of the recording, with the end excluded. The channel is 0 or 1, and
    // leaving it out means the first one.
    double from;
    double to;
    int channel = 0;
};

// Frame i holds its two samples at 2i and 2i + 1. The stretch {0.25, 1.25} gives frames 12000 to
// 59999, that is 48000 values; if the recording ends sooner the result is shorter, not padded.
std::vector<double> channelOf(const std::vector<float>& out, Stretch s)
{
    std::vector<double> x;
    for (auto i = static_cast<size_t>(s.from * kRate);
         i < static_cast<size_t>(s.to * kRate) && i * 2 < out.size(); ++i)
        x.push_back(out[i * 2 + static_cast<size_t>(s.channel)]);
    return x;
}

// Amplitude of the tone of frequency hz in the stretch (a whole number of its periods).
double toneAmplitude(const std::vector<float>& out, double hz, Stretch s)
{
    // Correlates the stretch with a sine and a cosine. For a tone of amplitude A and any phase the
    // two sums have a combined length of A * N / 2, hence the factor 2 / N at the end. Over a
    // whole number of periods the other tones cancel out; a one-second stretch ensures that for
    // every whole frequency in Hz used here.
    const std::vector<double> x = channelOf(out, s);
    double sine = 0;
    double cosine = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / kRate;
        sine += x[i] * std::sin(phase);
        cosine += x[i] * std::cos(phase);
    }
    return 2 * std::hypot(sine, cosine) / static_cast<double>(x.size());
}

double rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    // An empty stretch counts as silence instead of dividing by zero.
    return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size()));
}

double dB(double ratio)
{
    // Works on amplitude ratios: 0.5 is about -6.02 dB. The floor of 1e-12 turns complete silence
    // into -240 dB, a finite number that the "less than" checks can still compare.
    return 20 * std::log10(std::max(ratio, 1e-12));
}

// What is left of the stretch once its tone of frequency hz is taken away.
double rmsWithoutTone(const std::vector<float>& out, double hz, Stretch s)
{
    // Uses the same correlation as toneAmplitude, but keeps the sine and cosine parts apart so
    // that the tone can be rebuilt with its own phase and subtracted. What remains is noise, plus
    // any other tone in the stretch.
    std::vector<double> x = channelOf(out, s);
    double sine = 0;
    double cosine = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / kRate;
        sine += x[i] * std::sin(phase);
        cosine += x[i] * std::cos(phase);
    }
    const double n = static_cast<double>(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // The phase has to count from the start of the stretch exactly as in the first loop;
        // otherwise the rebuilt tone would be shifted and the subtraction would leave part of it
        // behind.
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / kRate;
        x[i] -= 2 * (sine * std::sin(phase) + cosine * std::cos(phase)) / n;
    }
    return rms(x);
}

// Compares sample by sample over the shorter of the two recordings, so a difference in length
// alone does not show up here. The tests check the sound's duration separately.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

// The sound files are made once for the whole suite, while the audio device is installed anew
// before each test.
class SoundEffectsFiltersTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        // Float samples avoid rounding to integers in the file, which matters to the checks that
        // expect a difference of exactly zero or compare with tight limits.
        const QStringList f32{"-c:a", "pcm_f32le"};
        // Channels are separated by a bar in the expression: "a|b" makes a stereo file and a lone
        // expression a mono one. The rate is fixed at 48000, which is why low.wav is made without
        // this helper.
        auto make = [&](const char* name, const QString& exprs, double seconds) {
            return makeMedia(media(name),
                             QStringLiteral("aevalsrc=exprs='%1':s=48000:d=%2").arg(exprs).arg(seconds), f32);
        };
        // Six tones of 0.1 each can add up to 0.6 at most, which leaves headroom below full scale
        // for effects that boost.
        const QString tones =
            "0.1*(sin(2*PI*30*t)+sin(2*PI*200*t)+sin(2*PI*700*t)+sin(2*PI*1000*t)"
            "+sin(2*PI*8000*t)+sin(2*PI*16000*t))";
        ASSERT_TRUE(make("tones.wav", tones + "|" + tones, 1.5));
        // The lt() factor is zero from 0.2 s on, so the remaining 0.8 s is exact digital silence.
        // A reverb tail measured there cannot be confused with the source.
        const QString burst = "0.5*sin(2*PI*440*t)*lt(t,0.2)";
        ASSERT_TRUE(make("burst.wav", burst + "|" + burst, 1));
        const QString clean = "0.4*sin(2*PI*440*t)";
        // Each eq(n, ...) is 1 on a single sample, so these are one-sample spikes of 0.5, two
        // upwards and one downwards, near 0.25, 0.5 and 0.75 s. The rest equals clean.wav, which
        // is what lets the repaired sound be compared with it.
        const QString clicks = clean + "+0.5*(eq(n,12000)+eq(n,24017)-eq(n,36100))";
        ASSERT_TRUE(make("clean.wav", clean + "|" + clean, 1));
        ASSERT_TRUE(make("clicks.wav", clicks + "|" + clicks, 1));
        // The noise spans ±0.05 for the whole 4 s, and the tone joins it only from t = 2. The
        // first two seconds therefore hold nothing but noise for the effect to learn from.
        const QString hiss = "0.05*(2*random(0)-1)+0.3*sin(2*PI*1000*t)*gte(t,2)";
        ASSERT_TRUE(make("hiss.wav", hiss + "|" + hiss, 4));
        // Both tones are identical in the two channels, so they sit in the centre. In voice.wav
        // the 2500 Hz tone is added to the first channel only and plays the part of an instrument
        // at the side.
        const QString centre = "0.2*sin(2*PI*100*t)+0.2*sin(2*PI*1000*t)";
        ASSERT_TRUE(make("voice.wav", centre + "+0.2*sin(2*PI*2500*t)|" + centre, 1.5));
        ASSERT_TRUE(make("mono.wav", centre, 1.5));
        ASSERT_TRUE(make("long.wav", tones + "|" + tones, 20));
        ASSERT_TRUE(makeMedia(media("low.wav"),
                              "aevalsrc=exprs='0.2*sin(2*PI*1000*t)|0.2*sin(2*PI*1000*t)':s=22050:d=1.5",
                              f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    // Two channels at kRate is the layout that channelOf and toneAmplitude assume; changing the
    // device here means changing them as well.
    void SetUp() override { NullAudio::use({{QStringLiteral("Sortie"), 0, 2, kRate, true}}, 240); }

    // Runs an effect that must be accepted and waits for its done event; the edit's events.
    static QStringList applied(EventLog& log, const std::function<int32_t()>& apply)
    {
        // Old events are dropped so that the returned list describes this edit alone.
        log.events.clear();
        const int32_t answer = apply();
        EXPECT_EQ(answer, 0);
        // A refused call raises no done event, so carrying on would wait out the whole time limit.
        // ASSERT_EQ cannot be used for this, because it needs a function returning void.
        if (answer != 0)
            return {};
        // The call only starts the work: even the started event must arrive later, through the
        // event loop, and never before the caller has its answer.
        EXPECT_TRUE(log.events.isEmpty()) << "an event was raised inside the call";
        EXPECT_TRUE(log.waitFor("SoundEditDone", borne(60000)));
        return log.withoutProgress().filter("SoundEdit");
    }
};

// The ten bands of the equaliser dialog, flat.
void addTenBands(SoundEffects& fx)
{
    for (float f : {80.f, 170.f, 310.f, 600.f, 1000.f, 3000.f, 6000.f, 12000.f, 14000.f, 16000.f})
        ASSERT_EQ(fx.EqualizerBandAdd(f, 12, 0), 0);
}

}  // namespace

TEST_F(SoundEffectsFiltersTest, Effects_MeasuredOutcomes)
{
    using Check = std::function<void(const std::vector<float>& before, const std::vector<float>& after)>;
    // One effect run from end to end: the file to load, the command number its events must carry,
    // the call itself, and the check that compares the recordings made before and after it.
    struct Case {
        std::string what;
        const char* file;
        int command;
        std::function<int32_t(SoundEffects&)> apply;
        Check check;
    };
    // One second taken from the inside of the 1.5 s files, away from both ends, where a filter's
    // start and finish would disturb the measurement.
    const Stretch middle{0.25, 1.25};
    // The tones of tones.wav kept (within 1 dB) or brought down by at least stop dB.
    auto tonesCheck = [middle](std::vector<double> kept, std::vector<double> stopped, double stop,
                               double gainDb = 0) {
        // The check is stored in a case and runs much later, so it copies the lists and limits;
        // capturing by reference would leave it with parameters that no longer exist.
        return [=](const std::vector<float>& before, const std::vector<float>& after) {
            // Both channels are measured. For a mono sound this also requires it to be heard on
            // both sides, since a silent side would give no valid ratio.
            for (int ch : {0, 1}) {
                Stretch s = middle;
                s.channel = ch;
                for (double hz : kept)
                    EXPECT_NEAR(dB(toneAmplitude(after, hz, s) / toneAmplitude(before, hz, s)), gainDb, 1.0)
                        << hz << " Hz kept, channel " << ch;
                for (double hz : stopped)
                    EXPECT_LT(dB(toneAmplitude(after, hz, s) / toneAmplitude(before, hz, s)), -stop)
                        << hz << " Hz stopped, channel " << ch;
            }
        };
    };
    std::vector<Case> cases;

    // Every filter design through every response type. Least stop-band attenuation by design, in
    // dB (the Bessel filter trades steepness for its even delay; the rectangular window's side
    // lobes are high).
    const char* names[] = {"Bessel",   "Butterworth", "Hamming", "Hanning",
                           "Blackman", "Rectangular", "Kaiser"};
    // Matched by position with names, and that position is also the design number passed to
    // FilterApply. The order of both arrays must therefore follow the effect's numbering: 1 is
    // Butterworth and must reach 60 dB, 5 is Rectangular and needs only 20.
    const double stops[] = {30, 60, 45, 50, 60, 20, 60};
    struct Response {
        const char* what;
        int type;
        float f1;
        float f2;
        std::vector<double> kept;
        std::vector<double> stopped;
    };
    // Tones close to a cut-off are in neither list, such as 1000 Hz for the low pass at 1500,
    // because designs differ there. The second frequencies 0 and 99999 would be refused for a band
    // filter; here they show that low pass and high pass ignore that argument.
    const Response responses[] = {
        {"low pass 1500", 0, 1500, 0, {30, 200, 700}, {8000, 16000}},
        {"high pass 2000", 1, 2000, 99999, {8000, 16000}, {30, 200}},
        {"band pass 250-2000", 2, 250, 2000, {700}, {30, 16000}},
        {"band stop 250-4000", 3, 250, 4000, {30, 16000}, {1000}},
    };
    // Seven designs by four responses make 28 cases. The lambda copies name and r because it runs
    // after these loops have ended.
    for (int name = 0; name < 7; ++name)
        for (const Response& r : responses)
            cases.push_back({std::string(names[name]) + " " + r.what, "tones.wav", 15,
                             [name, r](SoundEffects& fx) {
                                 return fx.FilterApply(0, -1, name, r.type, r.f1, r.f2, 100, 20);
                             },
                             tonesCheck(r.kept, r.stopped, stops[name])});
    for (int name : {1, 4})
        cases.push_back({std::string(names[name]) + " low pass 500 on a mono sound", "mono.wav", 15,
                         [name](SoundEffects& fx) { return fx.FilterApply(0, -1, name, 0, 500, 0, 100, 20); },
                         tonesCheck({100}, {1000}, 40)});
    // A gain of 50 % should put the kept tones at dB(0.5), about -6 dB. The stopped tones are
    // compared with the original, so those 6 dB count towards the 60 asked for. The Hamming cases
    // above need only 45 dB with their transition value of 20 instead of 1000.
    cases.push_back({"FIR gain 50 % and a long kernel", "tones.wav", 15,
                     [](SoundEffects& fx) { return fx.FilterApply(0, -1, 2, 0, 1500, 0, 50, 1000); },
                     tonesCheck({30, 200, 700}, {8000, 16000}, 60, dB(0.5))});

    // Equaliser: a band's gain at its centre, the others flat; a preset.
    cases.push_back(
        {"equaliser +6 dB at 1 kHz", "tones.wav", 7,
         [](SoundEffects& fx) {
             // Each case runs on a new editor, so its effects object starts without bands and they
             // have to be added before one can be given a gain.
             addTenBands(fx);
             EXPECT_EQ(fx.EqualizerBandSetGain(1000, 6), 0);
             return fx.EqualizerApply(0, -1);
         },
         [middle](const std::vector<float>& before, const std::vector<float>& after) {
             EXPECT_NEAR(dB(toneAmplitude(after, 1000, middle) / toneAmplitude(before, 1000, middle)), 6,
                         0.5);
             // The lowest and the highest tone lie far from the raised band and must stay within
             // half a decibel.
             for (double hz : {30.0, 16000.0})
                 EXPECT_NEAR(dB(toneAmplitude(after, hz, middle) / toneAmplitude(before, hz, middle)), 0,
                             0.5);
         }});
    cases.push_back(
        {"equaliser preset Full Bass", "tones.wav", 7,
         [](SoundEffects& fx) {
             EXPECT_EQ(fx.EqualizerLoadPreset(3), 0);
             return fx.EqualizerApply(0, -1);
         },
         [middle](const std::vector<float>& before, const std::vector<float>& after) {
             EXPECT_GT(dB(toneAmplitude(after, 200, middle) / toneAmplitude(before, 200, middle)), 5);
             EXPECT_LT(dB(toneAmplitude(after, 16000, middle) / toneAmplitude(before, 16000, middle)), -8);
         }});

    // Bands at or past half the sound's rate have nothing to shape and are left out.
    cases.push_back({"equaliser on a 22050 Hz sound", "low.wav", 7,
                     [](SoundEffects& fx) {
                         EXPECT_EQ(fx.EqualizerLoadPreset(5), 0);  // "Full Treble": +15 dB from 6 kHz up
                         return fx.EqualizerApply(0, -1);
                     },
                     [middle](const std::vector<float>& before, const std::vector<float>& after) {
                         // Half of 22050 is 11025 Hz, so the 12, 14 and 16 kHz bands drop out. The
                         // 1 kHz tone must still get a moderate lift, between 0 and 6 dB, and not
                         // be swept up by the +15 dB of the bands above it.
                         const double gain =
                             dB(toneAmplitude(after, 1000, middle) / toneAmplitude(before, 1000, middle));
                         EXPECT_GT(gain, 0);
                         EXPECT_LT(gain, 6);
                     }});

    // Reverb: no mix, the input as it was (or at its input gain); full mix, a tail in the silence.
    cases.push_back({"reverb at -96 dB mix", "burst.wav", 6,
                     [](SoundEffects& fx) {
                         // The values are input gain in dB, mix in dB, time in ms and a ratio. A
                         // mix of -96 dB would still be a factor of about 0.000016, enough to
                         // alter float samples, so the exact comparison below demands that the
                         // lowest setting adds nothing at all.
                         return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, -96, 1000, 0.001f});
                     },
                     [](const std::vector<float>& before, const std::vector<float>& after) {
                         EXPECT_EQ(largestDifference(before, after), 0.0f);
                     }});
    cases.push_back({"reverb at -96 dB mix, -6 dB in", "burst.wav", 6,
                     [](SoundEffects& fx) {
                         return fx.DirectXApply(0, -1, 8, WavesReverbParams{-6.0206f, -96, 3000, 0.999f});
                     },
                     [](const std::vector<float>& before, std::vector<float> after) {
                         // -6.0206 dB is a factor of 0.5, so doubling the result should bring the
                         // input back, apart from rounding. The recording is taken by value so
                         // that it can be scaled in place.
                         for (float& v : after)
                             v *= 2;
                         EXPECT_LT(largestDifference(before, after), 1e-5f);
                     }});
    cases.push_back({"reverb of no time", "burst.wav", 6,
                     [](SoundEffects& fx) {
                         // With the time at 0 the mix is at its maximum and still has nothing to
                         // add: the output must equal the input exactly.
                         return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, 0, 0, 0.5f});
                     },
                     [](const std::vector<float>& before, const std::vector<float>& after) {
                         EXPECT_EQ(largestDifference(before, after), 0.0f);
                     }});
    cases.push_back({"reverb at 0 dB mix", "burst.wav", 6,
                     [](SoundEffects& fx) {
                         return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, 0, 1000, 0.5f});
                     },
                     [](const std::vector<float>& before, const std::vector<float>& after) {
                         for (int ch : {0, 1}) {
                             // The stretch begins 0.2 s after the burst ends. The source is
                             // exactly zero there, so whatever is heard comes from the reverb.
                             const Stretch tail{0.4, 0.8, ch};
                             EXPECT_EQ(rms(channelOf(before, tail)), 0);
                             EXPECT_GT(rms(channelOf(after, tail)), 0.005) << "channel " << ch;
                         }
                         // The two sides ring apart.
                         EXPECT_NE(channelOf(after, {0.4, 0.8, 0}), channelOf(after, {0.4, 0.8, 1}));
                     }});

    // Clicks: the injected spikes gone, by prediction or by a straight line; off at sensitivity 0.
    const auto clean = [&] {
        // The reference is recorded once, while the cases are being listed, through the same load
        // and playback path as the sounds under test. Any change made by that path affects both
        // recordings alike and cancels out.
        ActiveSoundEditor e;
        EventLog log(e);
        EXPECT_EQ(loadAndWait(e, log, media("clean.wav")), 1);
        return heard(e);
    }();
    auto clicksCheck = [clean](float most) {
        return [clean, most](const std::vector<float>& before, const std::vector<float>& after) {
            // Confirms first that the spikes really are in the recording: 0.5 high, against a
            // limit of 0.45. Without this, a file with no clicks would pass the second check with
            // no repair done.
            EXPECT_GT(largestDifference(before, clean), 0.45f);
            EXPECT_LT(largestDifference(after, clean), most);
        };
    };
    // The last three arguments are sensitivity, grouping and pitch recovery. Recovery 1 must bring
    // the 0.5 spikes to within 0.01 of the clean sound; the straight line chosen by 0 is allowed
    // 0.05.
    cases.push_back({"clicks rebuilt by prediction", "clicks.wav", 17,
                     [](SoundEffects& fx) { return fx.DeClickFilterApply(0, -1, 99, 0, 1); },
                     clicksCheck(0.01f)});
    cases.push_back({"clicks rebuilt by a line", "clicks.wav", 17,
                     [](SoundEffects& fx) { return fx.DeClickFilterApply(0, -1, 99, 0, 0); },
                     clicksCheck(0.05f)});
    cases.push_back({"clicks grouped", "clicks.wav", 17,
                     [](SoundEffects& fx) { return fx.DeClickFilterApply(0, -1, 50, 100, 1); },
                     clicksCheck(0.05f)});
    // Both settings are at their maximum, where a false detection is most likely. Neither a steady
    // tone, nor noise, nor the tone's entry at 2 s may be taken for a click, and not one sample
    // may change.
    for (const char* file : {"clean.wav", "hiss.wav"})
        cases.push_back({std::string("click removal on a sound without clicks: ") + file, file, 17,
                         [](SoundEffects& fx) { return fx.DeClickFilterApply(0, -1, 100, 100, 1); },
                         [](const std::vector<float>& before, const std::vector<float>& after) {
                             EXPECT_EQ(largestDifference(before, after), 0.0f);
                         }});
    // Sensitivity 0 is a valid setting and not an error: the edit runs, reports success and can be
    // undone, yet leaves the samples alone.
    cases.push_back({"click removal off", "clicks.wav", 17,
                     [](SoundEffects& fx) { return fx.DeClickFilterApply(0, -1, 0, 0, 1); },
                     [](const std::vector<float>& before, const std::vector<float>& after) {
                         EXPECT_EQ(largestDifference(before, after), 0.0f);
                     }});

    // Hiss: learnt from the first two seconds (noise alone), lowered all along; the tone kept.
    cases.push_back(
        {"hiss", "hiss.wav", 16,
         [](SoundEffects& fx) {
             EXPECT_EQ(fx.DeNoiseFilterSetNoiseRange(0, 2000), 0);
             // After the range come the window type, the window length in samples, the noise gain
             // in dB, the smoothing and the attack. The learning range must be set before this
             // call, which reads it.
             return fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, 370, 0.2f);
         },
         [](const std::vector<float>& before, const std::vector<float>& after) {
             for (int ch : {0, 1}) {
                 // This stretch holds noise alone, and the next one starts half a second after the
                 // tone's entry, when the effect has had time to settle.
                 const Stretch noise{0.5, 1.5, ch};
                 const Stretch tone{2.5, 3.5, ch};
                 EXPECT_LT(dB(rms(channelOf(after, noise)) / rms(channelOf(before, noise))), -20);
                 EXPECT_NEAR(dB(toneAmplitude(after, 1000, tone) / toneAmplitude(before, 1000, tone)), 0, 1);
                 // Under the tone the noise is harder to separate, so 10 dB is enough here against
                 // 20 where it stands alone.
                 EXPECT_LT(dB(rmsWithoutTone(after, 1000, tone) / rmsWithoutTone(before, 1000, tone)), -10);
             }
         }});

    // Voice: the centred tone above the cut-off lowered, the one below it and the side tone kept.
    cases.push_back(
        {"voice", "voice.wav", 21,
         [](SoundEffects& fx) { return fx.VocalRemovalApply(0, -1, 100, 100, 200); },
         [middle](const std::vector<float>& before, const std::vector<float>& after) {
             for (int ch : {0, 1}) {
                 Stretch s = middle;
                 s.channel = ch;
                 EXPECT_LT(dB(toneAmplitude(after, 1000, s) / toneAmplitude(before, 1000, s)), -20);
                 EXPECT_NEAR(dB(toneAmplitude(after, 100, s) / toneAmplitude(before, 100, s)), 0, 1);
             }
             EXPECT_NEAR(dB(toneAmplitude(after, 2500, middle) / toneAmplitude(before, 2500, middle)), 0, 1);
             // The side tone must also stay on its side: removing the centre may not leak more
             // than 0.01 of its 0.2 into the other channel.
             EXPECT_LT(toneAmplitude(after, 2500, {0.25, 1.25, 1}), 0.01);
         }});
    cases.push_back(
        {"voice at half attenuation and double gain", "voice.wav", 21,
         [](SoundEffects& fx) { return fx.VocalRemovalApply(0, -1, 50, 200, 200); },
         [middle](const std::vector<float>& before, const std::vector<float>& after) {
             EXPECT_NEAR(dB(toneAmplitude(after, 1000, middle) / toneAmplitude(before, 1000, middle)), 0,
                         1);  // half of it, twice as loud
             // Below the cut-off nothing is attenuated, so only the gain of 200 % acts and the
             // tone rises by dB(2), about 6 dB.
             EXPECT_NEAR(dB(toneAmplitude(after, 100, middle) / toneAmplitude(before, 100, middle)), dB(2),
                         1);
         }});

    // A new editor for every case keeps bands, learning ranges and undo steps of one effect from
    // reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveSoundEditor e;
        EventLog log(e);
        ASSERT_EQ(loadAndWait(e, log, media(c.file)), 1);
        const std::vector<float> before = heard(e);
        const int32_t duration = e.SoundDuration();
        // The list must match exactly: one start and one successful done event, both with the
        // command number, and no other edit event besides progress.
        EXPECT_EQ(applied(log, [&] { return c.apply(e.Effects); }),
                  (QStringList{QString("SoundEditStarted(%1)").arg(c.command),
                               QString("SoundEditDone(%1,1)").arg(c.command)}));
        // Edits keep the length of the sound. Even a reverb does not extend it; its tail is cut at
        // the end.
        EXPECT_EQ(e.SoundDuration(), duration);
        EXPECT_TRUE(e.UndoAvailable());
        c.check(before, heard(e));
    }
}

TEST_F(SoundEffectsFiltersTest, ValuesOutOfRange_AreRefusedAtOnceWithMinus3)
{
    ActiveSoundEditor e;
    EventLog log(e);
    SoundEffects& fx = e.Effects;
    // Without a sound every effect answers -111.
    EXPECT_EQ(fx.FilterApply(0, -1, 1, 0, 1000, 4000, 100, 1000), -111);
    EXPECT_EQ(fx.DirectXApply(0, -1, 8, WavesReverbParams{}), -111);
    EXPECT_EQ(fx.EqualizerApply(0, -1), -111);
    EXPECT_EQ(fx.VocalRemovalApply(0, -1, 100, 100, 200), -111);
    EXPECT_EQ(fx.DeClickFilterApply(0, -1, 99, 0, 1), -111);
    EXPECT_EQ(fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, 370, 0.2f), -111);

    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    struct Case {
        const char* what;
        std::function<int32_t()> apply;
        // Nearly all refusals answer -3, so only the exception spells its code out.
        int32_t code = -3;
    };
    // The calls run in this order on one effects object. The two refused EqualizerBandAdd calls
    // for 500 Hz come before the missing-band case, which gets -113 only if neither of them left a
    // band behind.
    const Case cases[] = {
        {"reverb kind other than 8", [&] { return fx.DirectXApply(0, -1, 7, WavesReverbParams{}); }},
        {"reverb in gain above 0",
         [&] {
             return fx.DirectXApply(0, -1, 8, WavesReverbParams{1, 0, 1000, 0.5f});
         }},
        {"reverb mix below -96",
         [&] {
             return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, -97, 1000, 0.5f});
         }},
        {"reverb time past 3000",
         [&] {
             return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, 0, 3001, 0.5f});
         }},
        {"reverb ratio past 1",
         [&] {
             return fx.DirectXApply(0, -1, 8, WavesReverbParams{0, 0, 1000, 1.5f});
         }},
        {"reverb gain not a number",
         [&] {
             // Every ordered comparison with a NaN is false, so a test such as "below the minimum
             // or above the maximum" would let it through. The NaN cases make sure that it is
             // refused explicitly.
             return fx.DirectXApply(0, -1, 8, WavesReverbParams{kNaN, 0, 1000, 0.5f});
         }},
        {"reverb range past the sound", [&] { return fx.DirectXApply(5000, -1, 8, WavesReverbParams{}); }},
        {"filter name 7", [&] { return fx.FilterApply(0, -1, 7, 0, 1000, 4000, 100, 1000); }},
        {"filter type 4", [&] { return fx.FilterApply(0, -1, 1, 4, 1000, 4000, 100, 1000); }},
        {"filter frequency 0", [&] { return fx.FilterApply(0, -1, 1, 0, 0, 4000, 100, 1000); }},
        {"filter frequency at Nyquist", [&] { return fx.FilterApply(0, -1, 1, 1, 24000, 4000, 100, 1000); }},
        {"filter frequency not a number", [&] { return fx.FilterApply(0, -1, 0, 0, kNaN, 4000, 100, 1000); }},
        {"band pass, second frequency equal",
         [&] { return fx.FilterApply(0, -1, 1, 2, 1000, 1000, 100, 1000); }},
        {"band stop, second frequency below",
         [&] { return fx.FilterApply(0, -1, 3, 3, 4000, 1000, 100, 1000); }},
        {"band pass, second frequency past Nyquist",
         [&] { return fx.FilterApply(0, -1, 1, 2, 1000, 30000, 100, 1000); }},
        {"band stop, second frequency infinite",
         [&] { return fx.FilterApply(0, -1, 4, 3, 1000, kInf, 100, 20); }},
        {"FIR transition 0 ms", [&] { return fx.FilterApply(0, -1, 2, 0, 1000, 4000, 100, 0); }},
        {"FIR transition of an hour", [&] { return fx.FilterApply(0, -1, 2, 0, 1000, 4000, 100, 3.6e6f); }},
        {"FIR gain negative", [&] { return fx.FilterApply(0, -1, 6, 0, 1000, 4000, -1, 20); }},
        {"equaliser preset 17", [&] { return fx.EqualizerLoadPreset(17); }},
        {"equaliser preset -1", [&] { return fx.EqualizerLoadPreset(-1); }},
        {"equaliser band frequency not a number", [&] { return fx.EqualizerBandAdd(kNaN, 12, 0); }},
        {"equaliser band gain past 15", [&] { return fx.EqualizerBandAdd(500, 12, 16); }},
        {"equaliser band width 0", [&] { return fx.EqualizerBandAdd(500, 0, 0); }},
        {"equaliser gain of a missing band", [&] { return fx.EqualizerBandSetGain(500, 3); }, -113},
        {"click sensitivity 101", [&] { return fx.DeClickFilterApply(0, -1, 101, 0, 1); }},
        {"click grouping -1", [&] { return fx.DeClickFilterApply(0, -1, 99, -1, 1); }},
        {"click pitch recovery 2", [&] { return fx.DeClickFilterApply(0, -1, 99, 0, 2); }},
        {"hiss window type 7", [&] { return fx.DeNoiseFilterApply(0, -1, 7, 1024, -40, 370, 0.2f); }},
        {"hiss window of 0 samples", [&] { return fx.DeNoiseFilterApply(0, -1, 4, 0, -40, 370, 0.2f); }},
        {"hiss window of 2^20 samples",
         [&] { return fx.DeNoiseFilterApply(0, -1, 4, 1 << 20, -40, 370, 0.2f); }},
        {"hiss noise gain -101", [&] { return fx.DeNoiseFilterApply(0, -1, 4, 1024, -101, 370, 0.2f); }},
        {"hiss noise gain 1", [&] { return fx.DeNoiseFilterApply(0, -1, 4, 1024, 1, 370, 0.2f); }},
        {"hiss smoothing not a number",
         [&] { return fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, kNaN, 0.2f); }},
        {"hiss attack negative", [&] { return fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, 370, -0.1f); }},
        {"hiss learning stretch negative", [&] { return fx.DeNoiseFilterSetNoiseRange(-1, 2000); }},
        {"hiss learning stretch empty", [&] { return fx.DeNoiseFilterSetNoiseRange(500, 500); }},
        {"voice attenuation 101", [&] { return fx.VocalRemovalApply(0, -1, 101, 100, 200); }},
        {"voice gain 201", [&] { return fx.VocalRemovalApply(0, -1, 100, 201, 200); }},
        {"voice cut-off 19 Hz", [&] { return fx.VocalRemovalApply(0, -1, 100, 100, 19); }},
        {"voice cut-off 1001 Hz", [&] { return fx.VocalRemovalApply(0, -1, 100, 100, 1001); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.apply(), c.code);
        // The code must be both returned and kept as the editor's last error.
        EXPECT_EQ(e.LastErrorCode(), c.code);
    }
    // A learning stretch past the end of the sound leaves nothing to learn from.
    ASSERT_EQ(fx.DeNoiseFilterSetNoiseRange(60000, -1), 0);
    // The setter accepted the range because it cannot know which sound will be edited. The refusal
    // comes at apply time, when 60 s turns out to lie beyond a 1.5 s sound.
    EXPECT_EQ(fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, 370, 0.2f), -3);
    // Events are delivered through the event loop, so a stray one would show up only after it has
    // run. None may come, and no refused call may leave an undo step.
    QTest::qWait(50);
    EXPECT_EQ(log.count("SoundEdit"), 0);
    EXPECT_FALSE(e.UndoAvailable());

    // A mono sound has no centre to remove.
    ASSERT_EQ(loadAndWait(e, log, media("mono.wav")), 1);
    // The refusal is immediate, like that of a bad argument, and carries the same code.
    EXPECT_EQ(fx.VocalRemovalApply(0, -1, 100, 100, 200), -3);
}

TEST_F(SoundEffectsFiltersTest, EqualizerBands_LiveInTheEffectsObject)
{
    ActiveSoundEditor e;
    SoundEffects& fx = e.Effects;
    // Without a sound, as the dialog creates them: ten flat bands, then a preset.
    EXPECT_EQ(fx.EqualizerBandsGetCount(), 0);
    EXPECT_EQ(fx.EqualizerLoadPreset(12), 0);  // "Rock" makes the missing bands
    EXPECT_EQ(fx.EqualizerBandsGetCount(), 10);
    float width = 0;
    float gain = 0;
    // The width and the gain come back through the reference arguments; the return value is only
    // the error code.
    ASSERT_EQ(fx.EqualizerBandGetParams(310, width, gain), 0);
    EXPECT_EQ(width, 12);
    EXPECT_FLOAT_EQ(gain, -5.6f);
    EXPECT_EQ(fx.EqualizerBandAdd(310, 12, 0), -3) << "one band per frequency";
    // New bands go to the end whatever their frequency: 440 Hz gets index 10, after 16000 Hz. The
    // index is an order of creation, not of pitch.
    ASSERT_EQ(fx.EqualizerBandAdd(440, 6, 3), 0);
    EXPECT_EQ(fx.EqualizerBandsGetCount(), 11);
    EXPECT_EQ(fx.EqualizerBandGetFrequency(10), 440.0f);
    // An index past the last band answers 0 Hz, a frequency no band has, and the reason is read
    // from the last error.
    EXPECT_EQ(fx.EqualizerBandGetFrequency(11), 0.0f);
    EXPECT_EQ(e.LastErrorCode(), -3);
    // Every preset stays within the dialog's ±15 dB and leaves bands of other frequencies flat.
    for (int preset = 0; preset <= 16; ++preset) {
        SCOPED_TRACE(preset);
        ASSERT_EQ(fx.EqualizerLoadPreset(preset), 0);
        for (int band = 0; band < fx.EqualizerBandsGetCount(); ++band) {
            ASSERT_EQ(fx.EqualizerBandGetParams(fx.EqualizerBandGetFrequency(band), width, gain), 0);
            EXPECT_LE(std::fabs(gain), 15.0f);
        }
        // The 440 Hz band was added with +3 dB, so a gain of 0 shows that loading a preset resets
        // the bands it does not cover instead of skipping them.
        ASSERT_EQ(fx.EqualizerBandGetParams(440, width, gain), 0);
        EXPECT_EQ(gain, 0.0f);
    }
    EXPECT_EQ(fx.EqualizerBandSetGain(1000, -15), 0);
    ASSERT_EQ(fx.EqualizerBandGetParams(1000, width, gain), 0);
    EXPECT_EQ(gain, -15.0f);
    // Bands are found by their exact frequency: 1001 does not match the one at 1000.
    EXPECT_EQ(fx.EqualizerBandGetParams(1001, width, gain), -113);
}

TEST_F(SoundEffectsFiltersTest, LongEffect_ReportsProgressRefusesOthersAndUndoes)
{
    ActiveSoundEditor e;
    EventLog log(e);
    SoundEffects& fx = e.Effects;
    ASSERT_EQ(loadAndWait(e, log, media("long.wav")), 1);
    log.events.clear();
    // Twenty seconds of sound and a long kernel keep this edit running while the next three calls
    // are made. They must be refused at once with -110, playback included, and must not be queued.
    ASSERT_EQ(fx.FilterApply(0, -1, 6, 0, 1500, 0, 100, 1000), 0);
    EXPECT_EQ(fx.DeClickFilterApply(0, -1, 99, 0, 1), -110);
    EXPECT_EQ(fx.EqualizerApply(0, -1), -110);
    EXPECT_EQ(e.PlaySound(), -110);
    ASSERT_TRUE(log.waitFor("SoundEditDone", borne(60000)));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events.first(), "SoundEditStarted(15)");
    EXPECT_EQ(log.events.last(), "SoundEditDone(15,1)");
    int previous = -1;
    for (const QString& event : log.events.filter("SoundEditPerc(15,")) {
        // For "SoundEditPerc(15,42)" the part after the comma is "42)", and dropping its last
        // character leaves 42. Starting from -1 lets a first report of 0 pass; equal values are
        // allowed, falling ones are not.
        const int percent = event.section(',', 1).chopped(1).toInt();
        EXPECT_GE(percent, previous);
        previous = percent;
    }
    EXPECT_GE(log.count("SoundEditPerc"), 3);
    EXPECT_EQ(previous, 100);

    // A close cancels a running effect: its one done event still comes, as a failure.
    log.events.clear();
    // long.wav is still loaded, so the close right after this call finds the effect at work.
    ASSERT_EQ(fx.DeNoiseFilterApply(0, -1, 4, 1024, -40, 370, 0.2f), 0);
    EXPECT_EQ(e.CloseSound(), 0);
    ASSERT_TRUE(log.waitFor("SoundEditDone", borne(60000)));
    // Leaves time for a second done event to turn up, so that the count of one below means
    // something.
    QTest::qWait(50);
    EXPECT_EQ(log.count("SoundEditDone"), 1);
    EXPECT_EQ(log.events.last(), "SoundEditDone(16,0)");

    // Undo gives the sound back sample for sample.
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    const std::vector<float> before = heard(e);
    // Only the first 500 ms are filtered, so the undo has to put back a part of the sound while
    // the rest stays in place.
    EXPECT_EQ(applied(log, [&] { return fx.FilterApply(0, 500, 1, 1, 2000, 0, 100, 1000); }).last(),
              "SoundEditDone(15,1)");
    EXPECT_NE(heard(e), before);
    // Undo runs as an edit of its own and reports the number of the command it takes back, 15
    // here.
    EXPECT_EQ(applied(log, [&] { return e.Undo(); }).last(), "SoundEditDone(15,1)");
    EXPECT_EQ(heard(e), before);
}

TEST_F(SoundEffectsFiltersTest, Reverb_TailFollowsItsTimeAndStartsSilentAtEveryApply)
{
    ActiveSoundEditor e;
    EventLog log(e);
    // Half a second after the burst, a 3 s reverberation has fallen by about 10 dB, a 300 ms
    // one by about 100.
    double tail[2] = {0, 0};
    for (int i : {0, 1}) {
        // The burst is loaded again in each round, so the second reverb works on the dry sound and
        // not on the result of the first.
        ASSERT_EQ(loadAndWait(e, log, media("burst.wav")), 1);
        applied(log, [&] {
            return e.Effects.DirectXApply(0, -1, 8, WavesReverbParams{0, 0, i ? 300.f : 3000.f, 0.5f});
        });
        // The burst ends at 0.2 s, so this stretch starts 0.5 s later. With a decay of 60 dB over
        // the reverb time, that is 60 * 0.5 / 3 = 10 dB for 3 s and 60 * 0.5 / 0.3 = 100 dB for
        // 300 ms.
        tail[i] = rms(channelOf(heard(e), {0.7, 0.8}));
    }
    EXPECT_GT(tail[0], 0.005);
    EXPECT_LT(dB(tail[1] / tail[0]), -40);

    ASSERT_EQ(loadAndWait(e, log, media("burst.wav")), 1);
    const WavesReverbParams longReverb{0, 0, 3000, 0.999f};
    // The first apply's reverberation is cut at its range's end; nothing of it rings into the
    // silence a second apply works on.
    applied(log, [&] { return e.Effects.DirectXApply(0, 300, 8, longReverb); });
    std::vector<float> out = heard(e);
    EXPECT_GT(rms(channelOf(out, {0.25, 0.3})), 0.01);
    // The range ended at 0.3 s; the 10 ms margin keeps the boundary itself out of the measurement.
    EXPECT_EQ(rms(channelOf(out, {0.31, 1})), 0);
    // This range holds only silence. A 3 s reverberation would have lost just 6 dB or so between
    // 0.3 and 0.6 s, so any state left from the first apply would be plainly heard.
    applied(log, [&] { return e.Effects.DirectXApply(600, -1, 8, longReverb); });
    out = heard(e);
    EXPECT_EQ(rms(channelOf(out, {0.31, 1})), 0);
}

// The equaliser's kernel for many settings and rates, its response computed from the kernel
// itself: every band's gain at its centre (within 1 dB), and between two neighbouring bands never
// more than 1 dB above the larger of their gains. Random settings over the whole ±15 dB, and the
// hardest ones: the ends in turn, where the 12, 14 and 16 kHz bands pull against each other.
TEST(EqualizerDesign, EveryBandsGainAtItsCentreAndNoPileUpBetweenBands)
{
    const double centres[10] = {80, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
    std::vector<std::vector<double>> settings;
    settings.push_back(std::vector<double>(10, 15));
    settings.push_back(std::vector<double>(10, -15));
    settings.push_back({15, -15, 15, -15, 15, -15, 15, -15, 15, -15});
    settings.push_back({-15, 15, -15, 15, -15, 15, -15, 15, -15, 15});
    settings.push_back({0, 0, 0, 0, 0, 0, 0, 15, -15, 15});
    // A fixed seed gives the same ten settings on every run, so a failure can be repeated. The
    // unsigned product wraps at 32 bits, which is well defined.
    uint32_t seed = 12345;
    for (int k = 0; k < 10; ++k) {
        std::vector<double> g(10);
        for (double& v : g) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits give a fraction from 0 up to but not including 1, which is
            // stretched to -15..15 and rounded to hundredths: a fraction of 0.5 becomes 0 dB.
            v = std::round((static_cast<double>(seed >> 8) / (1u << 24) * 30 - 15) * 100) / 100;
        }
        settings.push_back(g);
    }
    for (const double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0}) {
        for (const std::vector<double>& g : settings) {
            std::vector<soundeditor::dsp::EqualizerPoint> points;
            // Bands too near half the rate are not passed to the design. At 8000 Hz the limit is
            // 3760, which keeps the six bands up to 3000 Hz; at 22050 Hz it is about 10363, which
            // keeps seven; from 44100 Hz up all ten remain.
            for (size_t i = 0; i < 10; ++i)
                if (centres[i] < 0.47 * rate)
                    points.push_back({centres[i], 1.0, g[i]});
            const std::vector<double> kernel = soundeditor::dsp::designEqualizer(points, rate);
            ASSERT_EQ(kernel.size() % 2, 1u);
            // The response on a fine grid (1 Hz or finer), read at the nearest point.
            const soundeditor::dsp::Fft fft(size_t{1} << 17);
            std::vector<soundeditor::dsp::Complex> spectrum(fft.size());
            std::copy(kernel.begin(), kernel.end(), spectrum.begin());
            fft.forward(spectrum);
            auto responseDb = [&](double f) {
                // 1000 Hz at 48000 falls at bin 2730.67 and is read at 2731, which is 1000.12 Hz.
                // Only the magnitude is used, so the kernel's delay plays no part.
                const auto bin = static_cast<size_t>(std::lround(f / rate * static_cast<double>(fft.size())));
                return 20 * std::log10(std::abs(spectrum[bin]));
            };
            for (size_t i = 0; i < points.size(); ++i) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, band " << points[i].frequency);
                EXPECT_NEAR(responseDb(points[i].frequency), points[i].gainDb, 1.0);
                // The last band has no upper neighbour to check against.
                if (i + 1 == points.size())
                    continue;
                const double top = std::max(points[i].gainDb, points[i + 1].gainDb);
                // Nine points evenly spaced in pitch between the two centres: halfway from 1000 to
                // 3000 Hz is about 1732 Hz. The limit of 0.95 keeps rounding in the repeated
                // additions from adding or losing a point.
                for (double t = 0.1; t < 0.95; t += 0.1)
                    EXPECT_LE(responseDb(points[i].frequency *
                                         std::pow(points[i + 1].frequency / points[i].frequency, t)),
                              top + 1.0);
            }
        }
    }
}
