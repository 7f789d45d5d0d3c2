#include "platform/soundeditor/dsp/Reverb.h"

#include <algorithm>
#include <cmath>

#include "platform/soundeditor/dsp/Filters.h"

namespace soundeditor::dsp {

namespace {

// Delays at 44100 Hz (scaled to the sound's rate): mutually prime lengths spread the echoes
// evenly; the right channel's are longer by a small spread, which decorrelates the two sides.
constexpr int kCombDelays[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassDelays[] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr double kAllPassGain = 0.5;
// The reverberation's power against its input's (white noise), -3 dB: the wet signal at 0 dB
// mix stands a little below the dry one.
constexpr double kWetPower = 0.5;

class Comb {
public:
    Comb(int delay, double timeSeconds, double highRatio, int rate)
        : buffer_(static_cast<size_t>(delay), 0.0f)
    {
        const double perPass = -3.0 * delay / rate;  // decades of decay per trip round the loop
        feedback_ = std::pow(10.0, perPass / timeSeconds);
        // The loop's low pass keeps 0 Hz at feedback_ and brings Nyquist down to the gain of the
        // shorter high-frequency reverb time.
        const double atNyquist =
            std::pow(10.0, perPass * (1.0 / (timeSeconds * highRatio) - 1.0 / timeSeconds));
        damping_ = (1 - atNyquist) / (1 + atNyquist);
        // The first pass round the loop decays like the others: a reverb time near 0 leaves
        // no reverberation at all.
        scale_ = feedback_ * std::sqrt(std::max(0.0, 1 - feedback_ * feedback_));
    }
    double step(double x)
    {
        const double out = buffer_[index_];
        filtered_ = out * (1 - damping_) + filtered_ * damping_;
        buffer_[index_] = static_cast<float>(x + filtered_ * feedback_);
        if (++index_ == buffer_.size())
            index_ = 0;
        return out * scale_;
    }

private:
    std::vector<float> buffer_;
    size_t index_ = 0;
    double feedback_ = 0;
    double damping_ = 0;
    double filtered_ = 0;
    double scale_ = 1;  // brings the comb's power gain 1 / (1 - g^2) back to g^2
};

class AllPass {
public:
    explicit AllPass(int delay) : buffer_(static_cast<size_t>(delay), 0.0f) {}
    double step(double x)
    {
        const double delayed = buffer_[index_];
        const double w = x + kAllPassGain * delayed;
        buffer_[index_] = static_cast<float>(w);
        if (++index_ == buffer_.size())
            index_ = 0;
        return delayed - kAllPassGain * w;
    }

private:
    std::vector<float> buffer_;
    size_t index_ = 0;
};

class Network {
public:
    Network(int spread, double timeSeconds, double highRatio, int rate)
    {
        auto scaled = [rate](int d) {
            return std::max(1, static_cast<int>(std::lround(d * rate / 44100.0)));
        };
        for (int d : kCombDelays)
            combs_.emplace_back(scaled(d + spread), timeSeconds, highRatio, rate);
        for (int d : kAllPassDelays)
            allPasses_.emplace_back(scaled(d + spread));
    }
    double step(double x)
    {
        double sum = 0;
        for (Comb& c : combs_)
            sum += c.step(x);
        sum *= std::sqrt(kWetPower / static_cast<double>(combs_.size()));
        for (AllPass& a : allPasses_)
            sum = a.step(sum);
        return sum;
    }

private:
    std::vector<Comb> combs_;
    std::vector<AllPass> allPasses_;
};

}  // namespace

bool runReverb(std::vector<float>& samples,
               int channels,
               int rate,
               const ReverbSettings& settings,
               const StepProgress& progress)
{
    FlushSubnormals flush;
    const double inGain = std::pow(10.0, settings.inGainDb / 20.0);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    if (settings.mixDb <= -96.0) {
        // No reverberation: the input gain alone.
        if (inGain != 1.0)
            for (float& v : samples)
                v = static_cast<float>(v * inGain);
        return progress(1.0);
    }
    const double mix = std::pow(10.0, settings.mixDb / 20.0);
    const double time = std::max(settings.timeMs, 0.001) / 1000.0;
    const double ratio = std::clamp(settings.highRatio, 0.001, 0.999);
    std::vector<Network> networks;
    for (int c = 0; c < std::min(channels, 2); ++c)
        networks.emplace_back(c * kStereoSpread, time, ratio, rate);
    for (size_t i = 0; i < frames; ++i) {
        float* frame = &samples[i * channels];
        // Both sides feed one reverberation, as in a room.
        double in = 0;
        for (int c = 0; c < channels; ++c)
            in += frame[c];
        in *= inGain / channels;
        double wet[2] = {0, 0};
        for (size_t n = 0; n < networks.size(); ++n)
            wet[n] = networks[n].step(in);
        for (int c = 0; c < channels; ++c)
            frame[c] = static_cast<float>(frame[c] * inGain + mix * wet[std::min(c, 1)]);
        if (i % 8192 == 0 && !progress(static_cast<double>(i) / static_cast<double>(frames)))
            return false;
    }
    return progress(1.0);
}

}  // namespace soundeditor::dsp
