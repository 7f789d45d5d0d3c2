// Reverb, equaliser, filter, noise and voice effects of the sound-editor control. Each member
// checks its values, then hands its work to the effects' runner; the signal processing itself
// lives in dsp/.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/soundeditor/ActiveSoundEditor.h"
#include "platform/soundeditor/SoundBlocks.h"
#include "platform/soundeditor/dsp/Filters.h"
#include "platform/soundeditor/dsp/Restoration.h"
#include "platform/soundeditor/dsp/Reverb.h"

namespace soundeditor {

namespace {

// One infinity or NaN in the list makes it false.
bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Both limits are included. NaN fails here, so callers need no separate test for it.
bool within(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

// The ten bands of the graphic equaliser, their width (semitones) and the gain limits (dB).
constexpr std::array<float, 10> kEqualizerFrequencies = {80,   170,  310,   600,   1000,
                                                         3000, 6000, 12000, 14000, 16000};
// Twelve semitones are one octave; EqualizerApply divides by 12 to hand the design its widths in
// octaves.
constexpr float kEqualizerBandwidth = 12;
// Holds in both directions, cut and boost. The preset values lie within it too, which matters
// because EqualizerLoadPreset stores them without a check.
constexpr float kEqualizerGainLimit = 15;
constexpr size_t kEqualizerMostBands = 32;

// The built-in presets, in dB on the ten bands: "Classical", "Club", "Dance", "Full Bass",
// "Full Bass Treble", "Full Treble", "Laptop Speakers", "Large Hall", "Live", "Party", "Pop",
// "Reggae", "Rock", "Ska", "Soft", "Soft Rock", "Techno".
constexpr float kEqualizerPresets[17][10] = {
    {0, 0, 0, 0, 0, 0, -7.2f, -7.2f, -7.2f, -9.6f},
    {0, 0, 8, 5.6f, 5.6f, 5.6f, 3.2f, 0, 0, 0},
    {9.6f, 7.2f, 2.4f, 0, 0, -5.6f, -7.2f, -7.2f, 0, 0},
    {9.6f, 9.6f, 9.6f, 5.6f, 1.6f, -4, -8, -10.4f, -11.2f, -11.2f},
    {7.2f, 5.6f, 0, -7.2f, -4.8f, 1.6f, 8, 11.2f, 12, 12},
    {-9.6f, -9.6f, -9.6f, -4, 2.4f, 11.2f, 15, 15, 15, 15},
    {4.8f, 11.2f, 5.6f, -3.2f, -2.4f, 1.6f, 4.8f, 9.6f, 12.8f, 14.4f},
    {10.4f, 10.4f, 5.6f, 5.6f, 0, -4.8f, -4.8f, -4.8f, 0, 0},
    {-4.8f, 0, 4, 5.6f, 5.6f, 5.6f, 4, 2.4f, 2.4f, 2.4f},
    {7.2f, 7.2f, 0, 0, 0, 0, 0, 0, 7.2f, 7.2f},
    {-1.6f, 4.8f, 7.2f, 8, 5.6f, 0, -2.4f, -2.4f, -1.6f, -1.6f},
    {0, 0, 0, -5.6f, 0, 6.4f, 6.4f, 0, 0, 0},
    {8, 4.8f, -5.6f, -8, -3.2f, 4, 8.8f, 11.2f, 11.2f, 11.2f},
    {-2.4f, -4.8f, -4, 0, 4, 5.6f, 8.8f, 9.6f, 11.2f, 9.6f},
    {4.8f, 1.6f, 0, -2.4f, 0, 4, 8, 9.6f, 11.2f, 12},
    {4, 4, 2.4f, 0, -4, -5.6f, -3.2f, 0, 2.4f, 8.8f},
    {8, 5.6f, 0, -5.6f, -4.8f, 0, 8, 9.6f, 9.6f, 8.8f},
};

// The filter designs by number: two recursive ones, then the windows of the FIR kernels.
constexpr int kFilterDesigns = 7;
// Order asked of each low or high pass. A band pass joins two such filters, one for each edge.
constexpr int kIirOrder = 8;
// Indexed by the design number less 2, so the order of the entries is part of the interface:
// design 2 is Hamming, design 6 Kaiser. These five and the two recursive designs must add up to
// kFilterDesigns, which bounds the index.
constexpr dsp::WindowKind kFirWindows[] = {dsp::WindowKind::Hamming, dsp::WindowKind::Hanning,
                                           dsp::WindowKind::Blackman, dsp::WindowKind::Rectangular,
                                           dsp::WindowKind::Kaiser};
// The FIR kernel's length in ms ("cut-off transition"): the longer, the steeper the cut.
constexpr double kFirShortestMs = 1;
// The kernel grows with the rate as well: at 44100 Hz the longest one has 220500 taps, the
// shortest 44.
constexpr double kFirLongestMs = 5000;
// 100 percent is a factor of 1, so the most is a tenfold gain.
constexpr double kFirMostGainPercent = 1000;

// The analysis windows of the hiss removal, by number.
constexpr dsp::WindowKind kNoiseWindows[] = {
    dsp::WindowKind::Bartlett, dsp::WindowKind::Blackman, dsp::WindowKind::Gaussian, dsp::WindowKind::Hamming,
    dsp::WindowKind::Hanning,  dsp::WindowKind::Harris,   dsp::WindowKind::Welch};
// Both limits are allowed sizes, counted in samples rather than milliseconds.
constexpr int32_t kNoiseShortestWindow = 32;
constexpr int32_t kNoiseLongestWindow = 65536;
// In seconds, as the settings' attackDecaySec takes it.
constexpr double kNoiseLongestAttackDecay = 60;

// The answer of a transform whose loops were cancelled (the runner then reports the cancel).
int32_t finished(bool completed)
{
    return completed ? Ok : ErrUnknown;
}

}  // namespace

// --- Reverb --------------------------------------------------------------------------------------

int32_t SoundEffects::DirectXApply(int32_t nBegin,
                                   int32_t nEnd,
                                   int32_t nKind,
                                   const WavesReverbParams& params)
{
    // Only the one effect kind is accepted. The bounds are inclusive and a NaN in any of the four
    // values is refused as well, so nothing that is not a number gets into the reverb's settings.
    if (nKind != kEffectWavesReverb || !within(params.fInGain, -96, 0) ||
        !within(params.fReverbMix, -96, 0) || !within(params.fReverbTime, 0, 3000) ||
        !within(params.fHighFreqRTRatio, 0, 1))
        return refuse(ErrOutOfRange);
    dsp::ReverbSettings settings;
    settings.inGainDb = params.fInGain;
    settings.mixDb = params.fReverbMix;
    settings.timeMs = params.fReverbTime;
    settings.highRatio = params.fHighFreqRTRatio;
    // The settings are captured by value: the work runs on the worker and may start after this
    // call has returned and params is gone.
    return runRange(CmdDirectX, nBegin, nEnd, 0,
                    [settings](std::vector<float>& samples, int channels, int rate,
                               const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
                        // Joins the cancel flag and the progress callback into one object. The
                        // reverb is the only stage, so its steps span the whole 0 to 1.
                        dsp::Progress p(cancel, progress);
                        return finished(runReverb(samples, channels, rate, settings, dsp::stepOf(p, 0, 1)));
                    });
}

// --- Equaliser -----------------------------------------------------------------------------------

SoundEffects::EqualizerBand* SoundEffects::equalizerBand(float fFrequency)
{
    // Frequencies serve as keys but are floats, so a match within 0.005 Hz counts: 1000.004 finds
    // the 1000 Hz band. The pointer leads into the vector and is good only until a band is added.
    for (EqualizerBand& b : equalizerBands_)
        if (std::fabs(b.frequency - fFrequency) < 0.005f)
            return &b;
    return nullptr;
}

int32_t SoundEffects::EqualizerBandsGetCount()
{
    return static_cast<int32_t>(equalizerBands_.size());
}

float SoundEffects::EqualizerBandGetFrequency(int32_t nBand)
{
    // The return value is a frequency, so the error goes through refuse and the caller gets 0,
    // which is below the lowest frequency EqualizerBandAdd accepts.
    if (nBand < 0 || nBand >= EqualizerBandsGetCount()) {
        refuse(ErrOutOfRange);
        return 0.0f;
    }
    return equalizerBands_[static_cast<size_t>(nBand)].frequency;
}

int32_t SoundEffects::EqualizerBandAdd(float fFrequency, float fBandwidth, float fGain)
{
    // A frequency that equalizerBand already finds is refused as a duplicate, which keeps the
    // lookup by frequency unambiguous. The width is in semitones, so 48 is four octaves.
    if (!within(fFrequency, 1, 100000) || !within(fBandwidth, 0.1, 48) ||
        !within(fGain, -kEqualizerGainLimit, kEqualizerGainLimit) || equalizerBand(fFrequency) ||
        equalizerBands_.size() >= kEqualizerMostBands)
        return refuse(ErrOutOfRange);
    // Appended, not sorted: a band's index follows the order of adding, not its frequency.
    equalizerBands_.push_back(EqualizerBand{fFrequency, fBandwidth, fGain});
    return Ok;
}

int32_t SoundEffects::EqualizerBandSetGain(float fFrequency, float fGain)
{
    // The gain is examined before the band is looked up, so a bad gain for an unknown frequency
    // answers ErrOutOfRange, not ErrItemNotFound.
    if (!within(fGain, -kEqualizerGainLimit, kEqualizerGainLimit))
        return refuse(ErrOutOfRange);
    EqualizerBand* band = equalizerBand(fFrequency);
    if (!band)
        return refuse(ErrItemNotFound);
    band->gain = fGain;
    return Ok;
}

int32_t SoundEffects::EqualizerBandGetParams(float fFrequency, float& fBandwidth, float& fGain)
{
    // When no band matches, both output values are left untouched.
    const EqualizerBand* band = equalizerBand(fFrequency);
    if (!band)
        return refuse(ErrItemNotFound);
    fBandwidth = band->bandwidth;
    fGain = band->gain;
    return Ok;
}

int32_t SoundEffects::EqualizerLoadPreset(int32_t nPreset)
{
    // Presets are numbered from 0, so 17 rows allow 0 to 16; the check also guards the index into
    // the table below.
    if (nPreset < 0 || nPreset >= static_cast<int32_t>(std::size(kEqualizerPresets)))
        return refuse(ErrOutOfRange);
    // A preset is the whole curve: bands of other frequencies go flat, missing ones are made.
    for (EqualizerBand& b : equalizerBands_)
        b.gain = 0;
    for (size_t i = 0; i < kEqualizerFrequencies.size(); ++i) {
        const float gain = kEqualizerPresets[nPreset][i];
        // A band that exists keeps its own width and takes only the gain. With bands at 100 and
        // 1000 Hz, preset 1 sets 100 Hz to 0 dB and 1000 Hz to 5.6 dB, then adds the other nine
        // bands one octave wide.
        if (EqualizerBand* band = equalizerBand(kEqualizerFrequencies[i]))
            band->gain = gain;
        else
            equalizerBands_.push_back(EqualizerBand{kEqualizerFrequencies[i], kEqualizerBandwidth, gain});
    }
    return Ok;
}

int32_t SoundEffects::EqualizerApply(int32_t nBegin, int32_t nEnd)
{
    // A copy taken on the calling thread, so that changes to the bands during the operation
    // neither race with the worker nor alter the curve being applied.
    const std::vector<EqualizerBand> bands = equalizerBands_;
    return runRange(
        CmdEqualizer, nBegin, nEnd, 0,
        [bands](std::vector<float>& samples, int channels, int rate, const std::atomic<bool>& cancel,
                const std::function<void(int)>& progress) {
            dsp::Progress p(cancel, progress);
            // One curve through every band's gain rather than one peak per band: the dialog's
            // bands stand closer than their widths (12, 14 and 16 kHz), and peaks would add up.
            // A band too close to (or past) the sound's half rate cannot be shaped.
            std::vector<dsp::EqualizerPoint> points;
            // The limit sits a little under half the rate: at 32000 Hz it is 15040 Hz, so the 16
            // kHz band is left out while 14 kHz stays; at 44100 Hz it is 20727 Hz and all ten
            // standard bands stay.
            for (const EqualizerBand& b : bands)
                if (b.frequency < 0.47 * rate)
                    points.push_back(dsp::EqualizerPoint{b.frequency, b.bandwidth / 12.0, b.gain});
            const std::vector<double> kernel = dsp::designEqualizer(points, rate);
            // A kernel of one tap is taken as nothing to shape: the samples stay as they are and
            // the progress goes straight to its end, still answering for a cancel.
            if (kernel.size() == 1)
                return finished(p.at(1.0));
            return finished(dsp::runFir(samples, channels, kernel, dsp::stepOf(p, 0, 1)));
        });
}

// --- Filters -------------------------------------------------------------------------------------

int32_t SoundEffects::FilterApply(int32_t nBegin,
                                  int32_t nEnd,
                                  int32_t nName,
                                  int32_t nType,
                                  float fFrequency1,
                                  float fFrequency2,
                                  float fGain,
                                  float fCutoffWidth)
{
    // These checks come first because nType is cast to the enumeration and nName later indexes the
    // window table.
    if (nName < 0 || nName >= kFilterDesigns || nType < 0 || nType > 3)
        return refuse(ErrOutOfRange);
    const auto type = static_cast<dsp::FilterType>(nType);
    const bool band = type == dsp::FilterType::BandPass || type == dsp::FilterType::BandStop;
    // Designs 0 and 1 are recursive and use neither fGain nor fCutoffWidth; from 2 on the design
    // is a FIR kernel that needs both.
    const bool fir = nName >= 2;
    // Values the design or the type does not use are not examined: the dialog hands them on
    // whatever they hold.
    if (!finite({fFrequency1}) || (band && !finite({fFrequency2})) ||
        (fir &&
         (!within(fGain, 0, kFirMostGainPercent) || !within(fCutoffWidth, kFirShortestMs, kFirLongestMs))))
        return refuse(ErrOutOfRange);
    // The frequency limits depend on the sound's rate, so they can be tested only with a sound
    // loaded; without one the call goes on to runRange. Cut-offs must lie strictly between 0 and
    // half the rate, 22050 Hz for a 44100 Hz sound, and a band's second edge strictly above its
    // first.
    if (const std::shared_ptr<const Sound> s = sound()) {
        const double nyquist = s->rate() / 2.0;
        if (fFrequency1 <= 0 || fFrequency1 >= nyquist ||
            (band && (fFrequency2 <= fFrequency1 || fFrequency2 >= nyquist)))
            return refuse(ErrOutOfRange);
    }
    // Everything is captured by copy, since the parameters are gone by the time the worker runs.
    return runRange(CmdFilter, nBegin, nEnd, 1,
                    [=](std::vector<float>& samples, int channels, int rate, const std::atomic<bool>& cancel,
                        const std::function<void(int)>& progress) {
                        dsp::Progress p(cancel, progress);
                        if (fir) {
                            // Milliseconds to taps: 50 ms at 44100 Hz gives 2205. At very low
                            // rates the count could shrink to almost nothing, 1 ms at 2000 Hz
                            // being 2 taps, so the design call raises it to at least 3.
                            const auto taps = static_cast<size_t>(std::lround(fCutoffWidth * rate / 1000.0));
                            const std::vector<double> kernel =
                                dsp::designFir(kFirWindows[nName - 2], type, fFrequency1, fFrequency2, rate,
                                               std::max<size_t>(taps, 3), fGain / 100.0);
                            return finished(dsp::runFir(samples, channels, kernel, dsp::stepOf(p, 0, 1)));
                        }
                        const auto family = nName == 0 ? dsp::IirFamily::Bessel : dsp::IirFamily::Butterworth;
                        // Builds one low or high pass at f with the chosen family, the shared
                        // order and the sound's rate; the four types below are put together from
                        // these.
                        auto pass = [&](bool high, double f) {
                            return dsp::designIir(family, kIirOrder, high, f, rate);
                        };
                        // Sections within one chain work one after the other, while separate
                        // chains each filter the input and their outputs are added. That
                        // difference is what sets the band pass apart from the band stop.
                        std::vector<dsp::BiquadChain> chains;
                        switch (type) {
                            case dsp::FilterType::LowPass:
                                chains.push_back(pass(false, fFrequency1));
                                break;
                            case dsp::FilterType::HighPass:
                                chains.push_back(pass(true, fFrequency1));
                                break;
                            case dsp::FilterType::BandPass: {
                                // Both passes go into a single chain, so only what survives the
                                // two is kept: with 300 and 3000 Hz, the high pass removes what
                                // lies under 300 and the low pass what lies over 3000. As two
                                // chains their outputs would be added instead.
                                dsp::BiquadChain both = pass(true, fFrequency1);
                                const dsp::BiquadChain below = pass(false, fFrequency2);
                                both.insert(both.end(), below.begin(), below.end());
                                chains.push_back(both);
                                break;
                            }
                            case dsp::FilterType::BandStop:
                                // What lies below the band plus what lies above it.
                                chains.push_back(pass(false, fFrequency1));
                                // The edges swap roles against the band pass: the low pass sits at
                                // the lower edge and the high pass at the upper one, leaving the
                                // gap between them.
                                chains.push_back(pass(true, fFrequency2));
                                break;
                        }
                        return finished(dsp::runIir(samples, channels, chains, dsp::stepOf(p, 0, 1)));
                    });
}

// --- Noise ---------------------------------------------------------------------------------------

int32_t SoundEffects::DeNoiseFilterSetNoiseRange(int32_t nBegin, int32_t nEnd)
{
    // An end of -1 means the end of the sound. Only the order of the two times is tested here;
    // whether they fall inside a sound is decided in DeNoiseFilterApply, so the range can be set
    // before loading.
    if (nBegin < 0 || (nEnd != -1 && nEnd <= nBegin))
        return refuse(ErrOutOfRange);
    noiseBegin_ = nBegin;
    noiseEnd_ = nEnd;
    return Ok;
}

// Learns the noise from the stretch kept by DeNoiseFilterSetNoiseRange and reduces it in the range
// nBegin to nEnd. The two ranges are independent: the stretch may lie outside the part being
// treated.
int32_t SoundEffects::DeNoiseFilterApply(int32_t nBegin,
                                         int32_t nEnd,
                                         int32_t nWindowType,
                                         int32_t nWindowSize,
                                         float fNoiseGain,
                                         float fFrequencySmoothing,
                                         float fAttackDecay)
{
    if (nWindowType < 0 || nWindowType >= static_cast<int32_t>(std::size(kNoiseWindows)) ||
        nWindowSize < kNoiseShortestWindow || nWindowSize > kNoiseLongestWindow ||
        !within(fNoiseGain, -100, 0) || !within(fFrequencySmoothing, 0, 1e9) ||
        !within(fAttackDecay, 0, kNoiseLongestAttackDecay))
        return refuse(ErrOutOfRange);
    // Held by the work as well, so the stretch is read from the sound as it was at this call, and
    // that sound stays alive until the work is done with it.
    const std::shared_ptr<const Sound> source = sound();
    int64_t noiseFrom = 0;
    int64_t noiseTo = 0;
    double growth = 1;
    if (source) {
        // The learning stretch, cut to the sound; nothing of it in the sound is a refusal.
        noiseFrom = std::min(source->frames(), source->msToFrame(noiseBegin_));
        noiseTo = noiseEnd_ < 0 ? source->frames() : std::min(source->frames(), source->msToFrame(noiseEnd_));
        // A stretch of 5000 to 6000 ms on a 3 second sound is cut to its end at both sides, comes
        // out empty and is refused. An empty sound is let through to runRange.
        if (noiseTo <= noiseFrom && source->frames() > 0)
            return refuse(ErrOutOfRange);
        // The learning stretch is read besides the range's samples.
        const int64_t end = nEnd < 0 ? source->frames() : std::min(source->frames(), source->msToFrame(nEnd));
        // The inner min keeps the count from going negative when the range begins past its end,
        // and the max of 1 in the division below guards against an empty range. For example, a 2
        // second stretch with a 10 second range makes growth 1.2.
        const int64_t rangeFrames = end - std::min(end, source->msToFrame(std::max(0, nBegin)));
        growth +=
            static_cast<double>(noiseTo - noiseFrom) / static_cast<double>(std::max<int64_t>(1, rangeFrames));
    }
    dsp::DeNoiseSettings settings;
    settings.window = kNoiseWindows[nWindowType];
    settings.windowSize = static_cast<size_t>(nWindowSize);
    settings.noiseGainDb = fNoiseGain;
    settings.smoothingHz = fFrequencySmoothing;
    settings.attackDecaySec = fAttackDecay;
    return runRange(
        CmdDeNoise, nBegin, nEnd, growth,
        [source, noiseFrom, noiseTo, settings](std::vector<float>& samples, int channels, int rate,
                                               const std::atomic<bool>& cancel,
                                               const std::function<void(int)>& progress) {
            dsp::Progress p(cancel, progress);
            // Frames times channels, as the samples are interleaved. The size relies on channels
            // being the source's own count, because read fills the buffer in the source's layout.
            std::vector<float> noise(static_cast<size_t>((noiseTo - noiseFrom) * channels));
            source->read(noiseFrom, noiseTo - noiseFrom, noise.data());
            return finished(dsp::runDeNoise(samples, channels, rate, noise, settings, dsp::stepOf(p, 0, 1)));
        });
}

// Removes clicks from the range, using only the samples of the range itself and no learned stretch
// as the noise removal does.
int32_t SoundEffects::DeClickFilterApply(int32_t nBegin,
                                         int32_t nEnd,
                                         int32_t nSensitivity,
                                         int32_t nGroupSensitivity,
                                         int32_t nRecoverPitch)
{
    // Both sensitivities run from 0 to 100 inclusive. nRecoverPitch is a strict 0 or 1: another
    // value is refused rather than taken as true.
    if (nSensitivity < 0 || nSensitivity > 100 || nGroupSensitivity < 0 || nGroupSensitivity > 100 ||
        (nRecoverPitch != 0 && nRecoverPitch != 1))
        return refuse(ErrOutOfRange);
    dsp::DeClickSettings settings;
    settings.sensitivity = nSensitivity;
    settings.grouping = nGroupSensitivity;
    settings.recoverPitch = nRecoverPitch == 1;
    return runRange(
        CmdDeClick, nBegin, nEnd, 2,
        [settings](std::vector<float>& samples, int channels, int rate, const std::atomic<bool>& cancel,
                   const std::function<void(int)>& progress) {
            dsp::Progress p(cancel, progress);
            return finished(dsp::runDeClick(samples, channels, rate, settings, dsp::stepOf(p, 0, 1)));
        });
}

// --- Voice ---------------------------------------------------------------------------------------

int32_t SoundEffects::VocalRemovalApply(int32_t nBegin,
                                        int32_t nEnd,
                                        int16_t nAttenuation,
                                        int16_t nGain,
                                        int32_t nCutoffFrequency)
{
    // Attenuation and gain are percentages with different tops, 100 and 200; the cut-off is in Hz,
    // from 20 to 1000 inclusive.
    if (nAttenuation < 0 || nAttenuation > 100 || nGain < 0 || nGain > 200 || nCutoffFrequency < 20 ||
        nCutoffFrequency > 1000)
        return refuse(ErrOutOfRange);
    // A mono sound has no centre to tell from its sides.
    if (const std::shared_ptr<const Sound> s = sound(); s && s->channels() != 2)
        return refuse(ErrOutOfRange);
    // Percentages become factors: an attenuation of 100 is 1.0 and a gain of 200 doubles.
    dsp::CentreSettings settings;
    settings.attenuation = nAttenuation / 100.0;
    settings.gain = nGain / 100.0;
    settings.cutoffHz = nCutoffFrequency;
    // The work leaves the channel count unnamed because the check above lets a loaded sound
    // through only when it has two channels; runCentreRemoval takes no count and depends on that
    // check.
    return runRange(CmdVocalRemoval, nBegin, nEnd, 1,
                    [settings](std::vector<float>& samples, int, int rate, const std::atomic<bool>& cancel,
                               const std::function<void(int)>& progress) {
                        dsp::Progress p(cancel, progress);
                        return finished(dsp::runCentreRemoval(samples, rate, settings, dsp::stepOf(p, 0, 1)));
                    });
}

}  // namespace soundeditor
