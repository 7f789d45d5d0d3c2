// DSPs and plug-ins of the sound-editor control.
//
// DSPs: an internal DSP runs the program's sample callback; the "external" DSP libraries the
// program names are modules built into the control, each load a fresh instance whose kind is set
// by the function bound to its sample role. Plug-ins: see PluginHost.h. Every application is an
// edit command of the control's runner; the DSP or plug-in sees the range as interleaved stereo
// frames (a mono sound as both channels, brought back as their mean). Non-finite samples a DSP
// leaves are set to 0 and traced once per application; a plug-in whose result leaves the range a
// sound can hold is refused, the sound left as it was.
#include <algorithm>
#include <cmath>
#include <map>

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "common/Lib_Public.h"
#include "platform/soundeditor/ActiveSoundEditor.h"
#include "platform/soundeditor/EditorCore.h"
#include "platform/soundeditor/PluginHost.h"

namespace soundeditor {

namespace {

// The modules built in under the names of the outside libraries: exported names and their roles.
struct ModuleFunction {
    const char* library;
    const char* name;
    int32_t role;
};
constexpr ModuleFunction kModuleFunctions[] = {
    {"MyCustomDSP.dll", "fnReverbCallback", DspRoleCallback},
    {"MyCustomDSP.dll", "fnBalanceCallback", DspRoleCallback},
    {"MyCustomDSP.dll", "fnBalanceGetParameters", DspRoleGetParameters},
    {"MyCustomDSP.dll", "fnBalanceSetParameters", DspRoleSetParameters},
    {"MyCustomDSP.dll", "fnBalanceSendCommand", DspRoleSendCommand},
    {"MyCustomDSPWithUI.dll", "fnBassBoostCallback", DspRoleCallback},
    {"MyCustomDSPWithUI.dll", "fnBassBoostGetParameters", DspRoleGetParameters},
    {"MyCustomDSPWithUI.dll", "fnBassBoostSetParameters", DspRoleSetParameters},
    {"MyCustomDSPWithUI.dll", "fnBassBoostSendCommand", DspRoleSendCommand},
    {"MyCustomDSPWithUI.dll", "fnBassBoostEditorDisplay", DspRoleEditorDisplay},
    {"MyCustomDSPWithUI.dll", "fnBassBoostEditorGetInfo", DspRoleEditorGetInfo},
};
constexpr const char* kEqualizerFile = "KarmaFX Equalizer.dll";

enum class DspKind { Internal, Reverb, Balance, BassBoost, Unbound };

struct Dsp {
    QString library;  // empty for an internal DSP
    DspCallback callback;
    std::map<int32_t, QString> bound;
    std::shared_ptr<DspBalanceParameters> balance;
    std::shared_ptr<DspBassBoostParameters> bassBoost;
    QPointer<QWidget> panel;

    DspKind kind() const
    {
        if (library.isEmpty())
            return DspKind::Internal;
        const auto it = bound.find(DspRoleCallback);
        if (it == bound.end())
            return DspKind::Unbound;
        if (it->second == QLatin1String("fnReverbCallback"))
            return DspKind::Reverb;
        if (it->second == QLatin1String("fnBalanceCallback"))
            return DspKind::Balance;
        return DspKind::BassBoost;
    }
};

struct LoadedPlugin {
    std::unique_ptr<plugins::Plugin> plugin;
    QPointer<QWidget> panel;
};

// Stereo frames processed in place, in buffers of this many frames.
constexpr size_t kDspBufferFrames = 4096;

// 60 dB above full scale: no setting a user means gives that, a filter gone unstable does.
constexpr float kSanePeak = 1000.0f;

// Whether the sample is one a sound can hold: finite and within kSanePeak.
bool saneSample(float v)
{
    return std::isfinite(v) && std::fabs(v) <= kSanePeak;
}

// The callback-style work of a DSP over interleaved stereo frames.
using StereoWork = std::function<int32_t(std::vector<float>& stereo,
                                         int rate,
                                         const std::atomic<bool>& cancel,
                                         const std::function<void(int)>& progress)>;

// Echo of a few combs, its tail kept inside the range; a fresh state at each application.
int32_t runModuleReverb(std::vector<float>& stereo, int rate)
{
    static constexpr double kDelaysMs[4] = {29.7, 37.1, 41.1, 43.7};
    const size_t frames = stereo.size() / 2;
    for (int c = 0; c < 2; ++c) {
        std::vector<std::vector<float>> lines;
        for (double ms : kDelaysMs)
            lines.emplace_back(std::max<size_t>(1, static_cast<size_t>(ms * rate / 1000.0) + c * 7), 0.0f);
        std::vector<size_t> at(lines.size(), 0);
        for (size_t f = 0; f < frames; ++f) {
            const float dry = stereo[f * 2 + c];
            float wet = 0.0f;
            for (size_t k = 0; k < lines.size(); ++k) {
                const float y = lines[k][at[k]];
                lines[k][at[k]] = dry + 0.7f * y;
                at[k] = (at[k] + 1) % lines[k].size();
                wet += y;
            }
            stereo[f * 2 + c] = dry + 0.15f * wet;
        }
    }
    return Ok;
}

// The trace of non-finite samples a DSP or a plug-in left (they become 0): one line per
// application, on the interface thread.
void zeroNonFinite(std::vector<float>& samples, EditorCore& core, const QString& what)
{
    size_t bad = 0;
    for (float& v : samples)
        if (!std::isfinite(v)) {
            v = 0.0f;
            ++bad;
        }
    if (bad > 0)
        core.post([bad, what] {
            Lib_Public::TraceLog(-1, -1, -1,
                                 QStringLiteral("Editor: ") + what + QStringLiteral(": ") +
                                     QString::number(bad) + QStringLiteral(" non-finite samples set to 0"));
        });
}

}  // namespace

struct PluginsState {
    int32_t nextDsp = 1;
    int32_t nextPlugin = 1;
    int32_t option = 0;
    std::map<int32_t, Dsp> dsps;
    std::map<int32_t, LoadedPlugin> loaded;
    // Why the last plug-in load failed: the plug-in's name and the reason.
    std::pair<QString, QString> refusal;
    // Why the last plug-in application failed on the worker: the plug-in's name and the reason.
    std::pair<QString, QString> applyRefusal;

    ~PluginsState()
    {
        // Panels not shown in a window are the control's; those a window holds go with it.
        for (auto& [id, d] : dsps)
            if (d.panel && d.panel->parent() == nullptr)
                delete d.panel.data();
        for (auto& [id, p] : loaded)
            if (p.panel && p.panel->parent() == nullptr)
                delete p.panel.data();
    }
};

PluginsState& SoundEffects::plugins()
{
    if (!plugins_)
        plugins_ = std::make_shared<PluginsState>();
    return *plugins_;
}

namespace {

// The runner's transform for work over stereo frames: the range made stereo, the work run, its
// non-finite samples set to 0, the result brought back to the sound's channels.
std::function<
    int32_t(std::vector<float>&, int, int, const std::atomic<bool>&, const std::function<void(int)>&)>
stereoTransform(EditorCore& core, const QString& what, StereoWork work)
{
    EditorCore* c = &core;
    return [c, what, work = std::move(work)](std::vector<float>& samples, int channels, int rate,
                                             const std::atomic<bool>& cancel,
                                             const std::function<void(int)>& progress) -> int32_t {
        std::vector<float> stereo;
        if (channels == 2) {
            stereo.swap(samples);
        } else {
            stereo.resize(samples.size() * 2);
            for (size_t i = 0; i < samples.size(); ++i)
                stereo[i * 2] = stereo[i * 2 + 1] = samples[i];
        }
        const int32_t code = work(stereo, rate, cancel, progress);
        if (code != Ok)
            return code;
        zeroNonFinite(stereo, *c, what);
        if (channels == 2) {
            samples.swap(stereo);
        } else {
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = 0.5f * (stereo[i * 2] + stereo[i * 2 + 1]);
        }
        return Ok;
    };
}

// The bass boost's own panel: the corner frequency and the boost, written into its record.
QWidget* makeBassBoostPanel(const std::shared_ptr<DspBassBoostParameters>& record)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanneauBassBoost"));
    auto* grid = new QGridLayout(panel);
    struct Row {
        const char* name;
        const char* label;
        int minimum;
        int maximum;
        int16_t DspBassBoostParameters::*field;
        const char* unit;
    };
    const Row rows[] = {{"SliderFrequency", "Fréquence", 20, 500, &DspBassBoostParameters::nFrequency, " Hz"},
                        {"SliderGain", "Gain", 0, 24, &DspBassBoostParameters::nGain, " dB"}};
    int r = 0;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), panel), r, 0);
        auto* slider = new QSlider(Qt::Horizontal, panel);
        slider->setObjectName(QLatin1String(row.name));
        slider->setRange(row.minimum, row.maximum);
        slider->setMinimumWidth(180);
        auto* shown = new QLabel(panel);
        const QString unit = QString::fromLatin1(row.unit);
        auto field = row.field;
        std::weak_ptr<DspBassBoostParameters> weak = record;
        QObject::connect(slider, &QSlider::valueChanged, panel, [weak, field, shown, unit](int v) {
            if (auto rec = weak.lock())
                (*rec).*field = static_cast<int16_t>(v);
            shown->setText(QString::number(v) + unit);
        });
        const int start = record ? (*record).*field : row.minimum;
        slider->setValue(std::clamp(start, row.minimum, row.maximum));
        shown->setText(QString::number(slider->value()) + unit);
        grid->addWidget(slider, r, 1);
        grid->addWidget(shown, r, 2);
        ++r;
    }
    panel->setFixedSize(panel->sizeHint());
    return panel;
}

// Shows a panel as a child of parent at (x, y), or hides it and takes it back.
void displayPanel(QWidget* panel, int32_t bShow, QWidget* parent, int32_t nX, int32_t nY)
{
    if (bShow != 0 && parent != nullptr) {
        panel->setParent(parent);
        panel->move(nX, nY);
        panel->show();
    } else {
        panel->hide();
        panel->setParent(nullptr);
    }
}

}  // namespace

// ---- DSPs ----------------------------------------------------------------------------------------

int32_t SoundEffects::CustomDspInternalCreate()
{
    PluginsState& s = plugins();
    const int32_t h = s.nextDsp++;
    s.dsps[h] = Dsp{};
    return h;
}

int32_t SoundEffects::CustomDspInternalSetCallback(int32_t nHandle, DspCallback callback)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end() || it->second.kind() != DspKind::Internal || !callback)
        return refuse(ErrOutOfRange);
    it->second.callback = std::move(callback);
    return Ok;
}

int32_t SoundEffects::CustomDspExternalLoad(const QString& sFile)
{
    for (const ModuleFunction& f : kModuleFunctions) {
        if (sFile.compare(QLatin1String(f.library), Qt::CaseInsensitive) == 0) {
            PluginsState& s = plugins();
            const int32_t h = s.nextDsp++;
            Dsp d;
            d.library = QLatin1String(f.library);
            s.dsps[h] = std::move(d);
            return h;
        }
    }
    return 0;
}

int32_t SoundEffects::CustomDspExternalSetFunction(int32_t nHandle, int32_t nRole, const QString& sFunction)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end() || it->second.kind() == DspKind::Internal)
        return refuse(ErrOutOfRange);
    for (const ModuleFunction& f : kModuleFunctions) {
        if (it->second.library == QLatin1String(f.library) && sFunction == QLatin1String(f.name) &&
            nRole == f.role) {
            it->second.bound[nRole] = sFunction;
            return Ok;
        }
    }
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::CustomDspSetParameters(int32_t nHandle, std::shared_ptr<DspBalanceParameters> params)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end() || it->second.kind() != DspKind::Balance || !params)
        return refuse(ErrOutOfRange);
    it->second.balance = std::move(params);
    return Ok;
}

int32_t SoundEffects::CustomDspSetParameters(int32_t nHandle, std::shared_ptr<DspBassBoostParameters> params)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end() || it->second.kind() != DspKind::BassBoost || !params)
        return refuse(ErrOutOfRange);
    Dsp& d = it->second;
    const bool changed = d.bassBoost != params;
    d.bassBoost = std::move(params);
    // A panel made for another record follows the new one.
    if (changed && d.panel) {
        const bool shown = d.panel->isVisible();
        QWidget* parent = d.panel->parentWidget();
        const QPoint at = d.panel->pos();
        delete d.panel.data();
        d.panel = makeBassBoostPanel(d.bassBoost);
        if (shown)
            displayPanel(d.panel, 1, parent, at.x(), at.y());
    }
    return Ok;
}

int32_t SoundEffects::CustomDspSetOption(int32_t nValue)
{
    plugins().option = nValue;
    return Ok;
}

int32_t SoundEffects::CustomDspApply(int32_t nBegin, int32_t nEnd, int32_t nHandle, int32_t)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end())
        return refuse(ErrOutOfRange);
    const Dsp& d = it->second;
    StereoWork work;
    switch (d.kind()) {
        case DspKind::Internal: {
            if (!d.callback)
                return refuse(ErrOutOfRange);
            DspCallback cb = d.callback;
            work = [cb](std::vector<float>& stereo, int, const std::atomic<bool>& cancel,
                        const std::function<void(int)>& progress) -> int32_t {
                const size_t frames = stereo.size() / 2;
                for (size_t f = 0; f < frames && !cancel; f += kDspBufferFrames) {
                    const size_t n = std::min(kDspBufferFrames, frames - f);
                    cb(stereo.data() + f * 2, static_cast<int32_t>(n * 2 * sizeof(float)), 0);
                    progress(static_cast<int>((f + n) * 100 / frames));
                }
                return Ok;
            };
            break;
        }
        case DspKind::Reverb:
            work = [](std::vector<float>& stereo, int rate, const std::atomic<bool>&,
                      const std::function<void(int)>&) { return runModuleReverb(stereo, rate); };
            break;
        case DspKind::Balance: {
            const int b = d.balance ? std::clamp<int>(d.balance->nPercentage, -100, 100) : 0;
            work = [b](std::vector<float>& stereo, int, const std::atomic<bool>&,
                       const std::function<void(int)>&) -> int32_t {
                if (b == 0)
                    return Ok;
                const size_t lowered = b < 0 ? 1 : 0;
                const double factor = (100.0 - std::abs(b)) / 100.0;
                for (size_t i = lowered; i < stereo.size(); i += 2)
                    stereo[i] = static_cast<float>(stereo[i] * factor);
                return Ok;
            };
            break;
        }
        case DspKind::BassBoost: {
            if (!d.bassBoost)
                return refuse(ErrOutOfRange);
            const DspBassBoostParameters p = *d.bassBoost;
            if (p.nFrequency <= 0 || p.nGain < -24 || p.nGain > 24 ||
                (p.nSampleRate > 0 && p.nFrequency * 2 >= p.nSampleRate))
                return refuse(ErrOutOfRange);
            work = [p](std::vector<float>& stereo, int rate, const std::atomic<bool>&,
                       const std::function<void(int)>&) -> int32_t {
                // The record's rate is the sound's; the sound's own rate decides when they differ.
                const double r = rate > 0 ? rate : p.nSampleRate;
                if (p.nFrequency * 2.0 >= r)
                    return ErrOutOfRange;
                plugins::Biquad left = plugins::Biquad::lowShelf(r, p.nFrequency, p.nGain);
                plugins::Biquad right = left;
                for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
                    stereo[i] = left.run(stereo[i]);
                    stereo[i + 1] = right.run(stereo[i + 1]);
                }
                return Ok;
            };
            break;
        }
        case DspKind::Unbound:
            return refuse(ErrOutOfRange);
    }
    return runRange(CmdCustomDsp, nBegin, nEnd, 1.0,
                    stereoTransform(*owner_.core_, QStringLiteral("CustomDspApply"), std::move(work)));
}

int32_t SoundEffects::CustomDspEditorDisplay(int32_t nHandle,
                                             int32_t bShow,
                                             QWidget* parent,
                                             int32_t nX,
                                             int32_t nY)
{
    QWidget* panel = CustomDspEditor(nHandle);
    if (panel == nullptr)
        return refuse(ErrOutOfRange);
    displayPanel(panel, bShow, parent, nX, nY);
    return Ok;
}

QWidget* SoundEffects::CustomDspEditor(int32_t nHandle)
{
    auto it = plugins().dsps.find(nHandle);
    if (it == plugins().dsps.end() || it->second.kind() != DspKind::BassBoost ||
        it->second.bound.count(DspRoleEditorDisplay) == 0)
        return nullptr;
    Dsp& d = it->second;
    if (!d.panel)
        d.panel = makeBassBoostPanel(d.bassBoost);
    return d.panel;
}

// ---- Plug-ins ------------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> SoundEffects::VstInstalled()
{
    return plugins::installed();
}

std::unique_ptr<plugins::Listing> SoundEffects::VstInstalledBeside(
    QObject* context,
    std::function<void(int, int)> progress,
    std::function<void(std::vector<std::pair<QString, QString>>)> done,
    std::function<void(QStringList)> leftOut)
{
    return std::make_unique<plugins::Listing>(context, std::move(progress), std::move(done),
                                              std::move(leftOut));
}

int32_t SoundEffects::VstLoad(const QString& sFile)
{
    plugins::Refusal refus;
    std::unique_ptr<plugins::Plugin> p =
        sFile.compare(QLatin1String(kEqualizerFile), Qt::CaseInsensitive) == 0
            ? plugins::makeEqualizer()
            : plugins::loadLv2(sFile, sound() ? sound()->rate() : 0, &refus);
    PluginsState& s = plugins();
    s.refusal = {refus.name, refus.reason};
    if (!p)
        return 0;
    const int32_t id = s.nextPlugin++;
    s.loaded[id].plugin = std::move(p);
    return id;
}

std::pair<QString, QString> SoundEffects::VstLoadRefusal()
{
    return plugins().refusal;
}

int32_t SoundEffects::VstFree(int32_t nId)
{
    auto it = plugins().loaded.find(nId);
    if (it == plugins().loaded.end())
        return refuse(ErrOutOfRange);
    if (it->second.panel) {
        // A panel still shown in a window leaves it first.
        it->second.panel->hide();
        delete it->second.panel.data();
    }
    plugins().loaded.erase(it);
    return Ok;
}

namespace {
plugins::Plugin* pluginOf(PluginsState& s, int32_t nId)
{
    auto it = s.loaded.find(nId);
    return it == s.loaded.end() ? nullptr : it->second.plugin.get();
}
}  // namespace

QString SoundEffects::VstGetText(int32_t nId, int32_t nWhich)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    if (p == nullptr)
        return QString();
    return nWhich == 0 ? p->name : nWhich == 1 ? p->vendor : QString();
}

int32_t SoundEffects::VstGetInfo(int32_t nId, TypeInfosVst& info)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    if (p == nullptr)
        return refuse(ErrOutOfRange);
    info.nVersion = p->version;
    return Ok;
}

int32_t SoundEffects::VstGetProgramsCount(int32_t nId)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    return p == nullptr ? 0 : static_cast<int32_t>(p->programs.size());
}

QString SoundEffects::VstGetProgramName(int32_t nId, int32_t nProgram)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    if (p == nullptr || nProgram < 0 || nProgram >= p->programs.size())
        return QString();
    return p->programs[nProgram];
}

int32_t SoundEffects::VstSetProgram(int32_t nId, int32_t nProgram)
{
    auto it = plugins().loaded.find(nId);
    if (it == plugins().loaded.end() || !it->second.plugin->selectProgram(nProgram))
        return refuse(ErrOutOfRange);
    plugins::refreshPanel(it->second.panel, *it->second.plugin);
    return Ok;
}

int32_t SoundEffects::VstGetEditorInfo(int32_t nId, TypeInfosEditeurVst& info)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    if (p == nullptr)
        return refuse(ErrOutOfRange);
    if (p->controls.empty())
        return Ok;
    QWidget* panel = VstEditor(nId);
    // The size the panel wants, whatever room a window gave it before.
    const QSize size = panel->sizeHint().expandedTo(panel->minimumSize()).boundedTo(panel->maximumSize());
    info.bHasEditor = 1;
    // Shown: placed in a window and not hidden (the window itself may not be on screen yet).
    info.bEditorShown = panel->parentWidget() != nullptr && !panel->isHidden() ? 1 : 0;
    info.nWidth = static_cast<int16_t>(std::min(size.width(), 32767));
    info.nHeight = static_cast<int16_t>(std::min(size.height(), 32767));
    return Ok;
}

int32_t SoundEffects::VstEditorDisplay(int32_t nId, int32_t bShow, QWidget* parent, int32_t nX, int32_t nY)
{
    plugins::Plugin* p = pluginOf(plugins(), nId);
    if (p == nullptr || p->controls.empty())
        return refuse(ErrOutOfRange);
    displayPanel(VstEditor(nId), bShow, parent, nX, nY);
    return Ok;
}

QWidget* SoundEffects::VstEditor(int32_t nId)
{
    auto it = plugins().loaded.find(nId);
    if (it == plugins().loaded.end())
        return nullptr;
    // Its natural size; a window too small for it gives it less, and it scrolls.
    if (!it->second.panel)
        it->second.panel = plugins::makePanel(*it->second.plugin);
    return it->second.panel;
}

std::pair<QString, QString> SoundEffects::VstApplyRefusal()
{
    return plugins().applyRefusal;
}

int32_t SoundEffects::VstApply(int32_t nBegin, int32_t nEnd, int32_t nId)
{
    PluginsState& s = plugins();
    plugins::Plugin* p = pluginOf(s, nId);
    if (p == nullptr)
        return refuse(ErrOutOfRange);
    s.applyRefusal = {};
    // The reason of a failure goes to the interface thread before the edit's done event.
    EditorCore* core = owner_.core_.get();
    std::weak_ptr<PluginsState> state = plugins_;
    auto refused = [core, state, name = p->name](int32_t code, const QString& reason) {
        core->post([state, name, reason] {
            if (auto st = state.lock())
                st->applyRefusal = {name, reason};
        });
        return code;
    };
    // The range goes through the plug-in a stretch at a time, its result cut into blocks as it
    // comes, into a temporary file: the program holds the sound once, whatever its length, neither
    // a copy of the range nor the result beside it.
    StreamTransform work = [run = p->processor(), refused](
                               const Sound& sound, int64_t from, int64_t to, PieceWriter& result,
                               const std::atomic<bool>& cancel,
                               const std::function<void(int)>& progress) -> int32_t {
        const int channels = sound.channels();
        const int rate = sound.rate();
        std::vector<float> own;  // a stretch of the sound's own channels
        const plugins::StereoSource source = [&](int64_t at, int64_t count, float* stereo) {
            if (channels == 2) {
                sound.read(from + at, count, stereo);
                return;
            }
            own.resize(static_cast<size_t>(count));
            sound.read(from + at, count, own.data());
            for (int64_t i = 0; i < count; ++i)
                stereo[i * 2] = stereo[i * 2 + 1] = own[i];
        };
        bool insane = false;
        bool unwritten = false;
        const plugins::StereoSink sink = [&](int64_t, int64_t count, const float* stereo) {
            const float* end = stereo + count * 2;
            if (!std::all_of(stereo, end, saneSample)) {
                insane = true;
                return false;
            }
            if (channels == 2) {
                unwritten = !result.append(stereo, count);
                return !unwritten;
            }
            own.resize(static_cast<size_t>(count));
            for (int64_t i = 0; i < count; ++i)
                own[i] = 0.5f * (stereo[i * 2] + stereo[i * 2 + 1]);
            unwritten = !result.append(own.data(), count);
            return !unwritten;
        };
        QString why;
        const int32_t code = run(to - from, rate, source, sink, cancel, progress, why);
        if (cancel)
            return code != Ok ? code : int32_t{ErrUnknown};
        if (insane)
            return refused(
                ErrOutOfRange,
                QStringLiteral("son résultat sort de toute mesure (valeurs non numériques, infinies "
                               "ou à plus de 60 dB au-dessus de la pleine échelle): le son "
                               "n'est pas modifié"));
        if (unwritten)
            return int32_t{ErrNotEnoughMemory};
        if (code != Ok)
            return refused(code, why.isEmpty() ? QStringLiteral("il ne démarre pas à %1 Hz").arg(rate) : why);
        return result.frames() == to - from ? int32_t{Ok} : int32_t{ErrUnknown};
    };
    return runStreamedRange(CmdVst, nBegin, nEnd, std::move(work), 0.0, true);
}

}  // namespace soundeditor
