// The plug-ins the sound-editor control hosts: LV2 plug-ins found on the LV2 search path
// (LV2_PATH, or the system's folders) through lilv, and the control's own equaliser that stands
// for "KarmaFX Equalizer.dll". Each plug-in shows its controls in a generic Qt panel. No LV2
// plug-in's code ever runs in the program's process, which it shares with the wall: its
// controls, their ranges and its presets are read from its description, and it runs in child
// processes only, for its trial and for each application (see PluginHost.cpp).
//
// Why a processor made on the interface thread: the control values and the chosen program
// belong to the interface (the panel changes them); an application copies them when it starts,
// so the worker that runs the plug-in never reads a value the panel is changing.
//
// Threads: everything here runs on the interface thread except the Processor a plug-in makes,
// which runs on the control's worker (waiting there for its render process) and shares nothing
// with the plug-in object, and a Listing's thread, which loads the lilv world, checks the
// plug-ins, watches the trial processes and reads and writes the trials' cache file. lilv is used by one of them at a time (a lock of
// PluginHost.cpp); the listing's thread takes it for one plug-in at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace soundeditor::plugins {

// One input control of a plug-in.
struct Control {
    QString symbol;
    QString name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool toggled = false;
    bool integer = false;
    // A frequency whose bounds the plug-in gives as fractions of the sample rate: its bounds,
    // default and value here are in Hz, and the plug-in gets the value in Hz.
    bool sampleRate = false;
    uint32_t port = 0;  // the LV2 port index
};

// The frames of a range a plug-in goes over, read and taken a stretch at a time, so that an
// application holds no copy of the whole range: a source puts frames [at, at + count) of the range,
// interleaved stereo, into stereo; a sink takes the rendered frames [at, at + count), in order, and
// answers false to stop the work (the result cannot be kept).
using StereoSource = std::function<void(int64_t at, int64_t count, float* stereo)>;
using StereoSink = std::function<bool(int64_t at, int64_t count, const float* stereo)>;

// Runs on the control's worker: the plug-in over the frames of the source at rate, every rendered
// frame handed to the sink. Answers 0 (every frame taken, or a cancel) or a failure code of the
// control, with why in the user's words (empty when the sink stopped it). An LV2 plug-in runs in a
// child process of its own (see PluginHost.cpp): one that ends or hangs there ends that child only.
using Processor = std::function<int32_t(int64_t frames,
                                        int rate,
                                        const StereoSource& source,
                                        const StereoSink& sink,
                                        const std::atomic<bool>& cancel,
                                        const std::function<void(int)>& progress,
                                        QString& why)>;

class Plugin {
public:
    virtual ~Plugin() = default;
    QString name;
    QString vendor;
    int32_t version = 0;
    std::vector<Control> controls;
    std::vector<float> values;  // one per control
    QStringList programs;

    // Sets the controls to the program's values (index from 0).
    virtual bool selectProgram(int program) = 0;
    virtual Processor processor() const = 0;
};

// Why a plug-in was not loaded: its name (or the name asked for when none was found) and the
// reason, in the user's words.
struct Refusal {
    QString name;
    QString reason;
};

// The plug-ins of the search path this host can run: (name, URI), sorted by name. Each has gone
// once through its whole life cycle in a child process (see PluginHost.cpp), the result kept in
// the user's cache folder: one that makes no instance, ends the process or hangs is left out. A
// first listing of many new plug-ins takes seconds, and this one waits for it: a window uses Listing.
std::vector<std::pair<QString, QString>> installed();
// installed() made beside the interface thread, for a window that must go on living meanwhile:
// the search path's world is loaded (once a run), its plug-ins checked, and those not tried yet
// tried in child processes, all on a thread of the listing; the caller never waits on any of it.
// progress (trials ended, of how many) and done (the list) are called on context's thread,
// queued, never once the listing or context is destroyed. Destroying the listing before its end
// abandons the work without waiting for it: the trials' children are killed, what they found so
// far is kept, and the thread, which ends within a lilv step, is joined as the application ends.
// Bundles whose plug-ins only a library of theirs describes (a dynamic manifest, as LV2's bridges
// to other plug-in standards are made) are never loaded in this program, and their plug-ins never
// offered: leftOut, when given, is called just before done with their folders, when there are.
class Listing {
public:
    using Progress = std::function<void(int tried, int total)>;
    using Done = std::function<void(std::vector<std::pair<QString, QString>> plugins)>;
    using LeftOut = std::function<void(QStringList bundles)>;
    Listing(QObject* context, Progress progress, Done done, LeftOut leftOut = {});
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

private:
    struct Run;
    std::shared_ptr<Run> run_;
};
// The plug-in of the search path whose URI or name is nameOrUri, when it can be hosted (audio
// ports 2 in and 2 out, or 1 and 1; message ports, which get empty buffers; no other port the
// plug-in cannot do without, no feature or option the host cannot give; its trial passed);
// nullptr otherwise, with the reason in refusal when given. Its frequency controls get their
// bounds in Hz at rate (the sound's; 48000 when 0). Its processor runs it in a render process at
// the rate it is given and compensates the latency the plug-in reports: the frames it gives back
// are aligned with those it was given, as many. A cancel ends the render process and whatever it
// started at once.
std::unique_ptr<Plugin> loadLv2(const QString& nameOrUri, int rate, Refusal* refusal = nullptr);
// The control's own five-band equaliser.
std::unique_ptr<Plugin> makeEqualizer();
// A generic panel of the plug-in's controls (no parent), at its natural size: a scroll area, so
// that a window smaller than its rows shows them in part and scrolls; its changes go to
// plugin.values.
QWidget* makePanel(Plugin& plugin);
// Shows the plug-in's values in its panel again (after a program change).
void refreshPanel(QWidget* panel, const Plugin& plugin);

// A second-order section (direct form I) of the built-in equaliser and bass boost.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    static Biquad peaking(double rate, double frequency, double q, double gainDb);
    static Biquad lowShelf(double rate, double frequency, double gainDb);
    float run(float x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return static_cast<float>(y);
    }
};

}  // namespace soundeditor::plugins
