// LV2 hosting through lilv, the built-in equaliser and the generic control panel.
#include "platform/soundeditor/PluginHost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>
#include <QWidget>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/dynmanifest/dynmanifest.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

namespace soundeditor::plugins {

namespace {

// Plug-ins run in short blocks: some, written for the short periods of live hosts, read past their
// own buffers when a block is longer than they expect. Every run is of exactly this many frames
// (the last one padded with silence), so the host can promise fixed, power-of-two lengths.
constexpr uint32_t kBlock = 256;
// The rate of the trials, and of the controls' bounds in Hz when no sound tells another.
constexpr double kTrialRate = 48000.0;

// The features the host gives beside the URID map: its block lengths are bounded, fixed and a
// power of two, and the options tell them and the sample rate.
constexpr const char* kGivenFeatures[] = {LV2_URID__map, LV2_BUF_SIZE__boundedBlockLength,
                                          LV2_BUF_SIZE__fixedBlockLength, LV2_BUF_SIZE__powerOf2BlockLength,
                                          LV2_OPTIONS__options};
// The options the host passes, each a plug-in may require.
constexpr const char* kGivenOptions[] = {LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
                                         LV2_BUF_SIZE__nominalBlockLength, LV2_PARAMETERS__sampleRate};
constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

// The URID map the plug-ins and the preset reader share; plug-ins may call it from the worker.
class UridMap {
public:
    UridMap()
    {
        map_.handle = this;
        map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->id(uri); };
    }
    LV2_URID id(const char* uri)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, added] = ids_.emplace(uri, static_cast<LV2_URID>(ids_.size() + 1));
        return it->second;
    }
    LV2_URID_Map* map() { return &map_; }

private:
    std::mutex mutex_;
    std::map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_{};
};

// lilv is not thread-safe: its world, and every plug-in and node read from it, is used by one
// thread at a time, whoever holds this lock (a listing's thread surveying the plug-ins, the
// interface thread loading the description of the one the user chose or reading its presets). The
// world is made under it too. Never freed, as the world is.
std::mutex& lilvLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// The folders of the world's bundles that hold a dynamic manifest, read from their manifest files.
QStringList dynamicManifestBundles(LilvWorld* world)
{
    LilvNode* type = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode* dynamicManifest = lilv_new_uri(world, LV2_DYN_MANIFEST_PREFIX "DynManifest");
    LilvNode* binary = lilv_new_uri(world, LV2_CORE__binary);
    QStringList folders;
    LilvNodes* found = lilv_world_find_nodes(world, nullptr, type, dynamicManifest);
    LILV_FOREACH(nodes, i, found)
    {
        const LilvNode* subject = lilv_nodes_get(found, i);
        LilvNode* library = lilv_world_get(world, subject, binary, nullptr);
        char* path = library != nullptr && lilv_node_is_uri(library)
                         ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr)
                         : nullptr;
        folders << (path != nullptr ? QFileInfo(QString::fromLocal8Bit(path)).absolutePath()
                                    : QString::fromUtf8(lilv_node_as_string(subject)));
        lilv_free(path);
        lilv_node_free(library);
    }
    lilv_nodes_free(found);
    lilv_node_free(binary);
    lilv_node_free(dynamicManifest);
    lilv_node_free(type);
    folders.sort();
    folders.removeDuplicates();
    return folders;
}

// One lilv world for the run, made on first use from the search path in force then; used under
// lilvLock() (except in a trial process, which has one thread).
struct World {
    LilvWorld* world = nullptr;
    UridMap urids;
    LV2_Feature mapFeature{LV2_URID__map, nullptr};
    const LV2_Feature* features[2] = {&mapFeature, nullptr};
    LilvNode* audioPort = nullptr;
    LilvNode* controlPort = nullptr;
    LilvNode* atomPort = nullptr;
    LilvNode* minimumSize = nullptr;
    LilvNode* inputPort = nullptr;
    LilvNode* outputPort = nullptr;
    LilvNode* optional = nullptr;
    LilvNode* toggled = nullptr;
    LilvNode* integer = nullptr;
    LilvNode* preset = nullptr;
    LilvNode* label = nullptr;
    LilvNode* minorVersion = nullptr;
    LilvNode* microVersion = nullptr;
    LilvNode* reportsLatency = nullptr;
    LilvNode* latency = nullptr;
    LilvNode* sampleRate = nullptr;
    LilvNode* requiredOption = nullptr;
    // What the out-of-process trial found for each plug-in URI this run: empty when it runs,
    // else the reason it is not offered.
    std::map<QString, QString> trials;
    // The search path the world was read from (LV2_PATH then, none when unset): a trial process
    // reads its own world from the same one, whatever the environment has become since. Never
    // changed once made: read without the lock.
    std::optional<std::string> searchPath;
    // The folders of the bundles left out because a library of theirs would describe their
    // plug-ins (see below), sorted. Never changed once made.
    QStringList leftOut;

    World()
    {
        if (const char* path = std::getenv("LV2_PATH"))
            searchPath = path;
        world = lilv_world_new();
        // A bundle with a dynamic manifest has its plug-ins described by a library of its own,
        // which lilv would load and call as it loads the world, in whichever process loads it: the
        // bridges to other plug-in standards are such libraries, and they load every plug-in of
        // their standard in turn, any of which may end the process there and then. No plug-in
        // code ever runs in this program, and the trial and render processes read the same world
        // as the program, so such bundles are read as files only, their plug-ins never offered
        // (the listing names them to its caller).
        LilvNode* no = lilv_new_bool(world, false);
        lilv_world_set_option(world, LILV_OPTION_DYN_MANIFEST, no);
        lilv_node_free(no);
        lilv_world_load_all(world);
        leftOut = dynamicManifestBundles(world);
        mapFeature.data = urids.map();
        audioPort = lilv_new_uri(world, LV2_CORE__AudioPort);
        controlPort = lilv_new_uri(world, LV2_CORE__ControlPort);
        atomPort = lilv_new_uri(world, LV2_ATOM__AtomPort);
        minimumSize = lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize);
        inputPort = lilv_new_uri(world, LV2_CORE__InputPort);
        outputPort = lilv_new_uri(world, LV2_CORE__OutputPort);
        optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
        toggled = lilv_new_uri(world, LV2_CORE__toggled);
        integer = lilv_new_uri(world, LV2_CORE__integer);
        preset = lilv_new_uri(world, LV2_PRESETS__Preset);
        label = lilv_new_uri(world, kRdfsLabel);
        minorVersion = lilv_new_uri(world, LV2_CORE__minorVersion);
        microVersion = lilv_new_uri(world, LV2_CORE__microVersion);
        reportsLatency = lilv_new_uri(world, LV2_CORE__reportsLatency);
        latency = lilv_new_uri(world, LV2_CORE__latency);
        sampleRate = lilv_new_uri(world, LV2_CORE__sampleRate);
        requiredOption = lilv_new_uri(world, LV2_OPTIONS__requiredOption);
    }
};

World& world()
{
    // Never freed: plug-ins loaded from it may live until the program ends.
    static World* w = new World;
    return *w;
}

QString takeText(LilvNode* node)
{
    QString s;
    if (node != nullptr) {
        s = QString::fromUtf8(lilv_node_as_string(node));
        lilv_node_free(node);
    }
    return s;
}

int takeInt(LilvNode* node)
{
    int n = 0;
    if (node != nullptr) {
        if (lilv_node_is_int(node))
            n = lilv_node_as_int(node);
        lilv_node_free(node);
    }
    return n;
}

// The audio ports of a plug-in and the rest of its ports, as the host connects them.
struct PortPlan {
    std::vector<uint32_t> audioIn;
    std::vector<uint32_t> audioOut;
    std::vector<uint32_t> controlOut;
    // Message (atom) ports, with the size of their buffers in bytes. The plug-in gets an empty
    // sequence on each input and room to write on each output: nothing talks to it, but an
    // equaliser or a synthesiser's effect part runs without its messages.
    std::vector<std::pair<uint32_t, uint32_t>> atomIn;
    std::vector<std::pair<uint32_t, uint32_t>> atomOut;
    // Optional ports of other kinds (CV, side chains): each gets a silent buffer of its own, as
    // some plug-ins read a port whatever the host says.
    std::vector<uint32_t> optionalOther;
    // The control output where the plug-in reports its latency in frames; -1 when none.
    int64_t latencyPort = -1;
    // Why the plug-in cannot be hosted, for the user; empty when it can.
    QString refusal;
};

constexpr uint32_t kAtomBuffer = 8192;

// The last part of a URI: "CVPort" for http://lv2plug.in/ns/lv2core#CVPort.
QString shortName(const LilvNode* node)
{
    QString uri = QString::fromUtf8(lilv_node_as_string(node));
    const qsizetype cut = std::max(uri.lastIndexOf(QLatin1Char('#')), uri.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 && cut + 1 < uri.size() ? uri.mid(cut + 1) : uri;
}

// A control's bounds and default as the plug-in gives them; with the sampleRate property its bounds
// are fractions of the rate, made Hz here. A default outside those fractions but within the Hz
// they stand for was written in Hz already, as several plug-ins do (440 for a tuning).
void setBounds(Control& c, float minimum, float maximum, float defaultValue, double rate)
{
    c.minimum = std::isfinite(minimum) ? minimum : 0.0f;
    c.maximum = std::isfinite(maximum) ? maximum : (c.toggled ? 1.0f : c.minimum + 1.0f);
    if (c.maximum < c.minimum)
        std::swap(c.maximum, c.minimum);
    float d = std::isfinite(defaultValue) ? defaultValue : c.minimum;
    if (c.sampleRate) {
        const auto r = static_cast<float>(rate);
        const bool inHz = (d < c.minimum || d > c.maximum) && d >= c.minimum * r && d <= c.maximum * r;
        c.minimum *= r;
        c.maximum *= r;
        if (!inHz)
            d *= r;
    }
    c.defaultValue = std::clamp(d, c.minimum, c.maximum);
}

// The ports of the plug-in; its controls with their bounds at rate.
PortPlan planPorts(World& w, const LilvPlugin* plugin, std::vector<Control>& controls, double rate)
{
    PortPlan plan;
    const uint32_t n = lilv_plugin_get_num_ports(plugin);
    std::vector<float> mins(n), maxs(n), defs(n);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    for (uint32_t i = 0; i < n; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool in = lilv_port_is_a(plugin, port, w.inputPort);
        const bool out = lilv_port_is_a(plugin, port, w.outputPort);
        if (lilv_port_is_a(plugin, port, w.audioPort) && (in || out)) {
            (in ? plan.audioIn : plan.audioOut).push_back(i);
        } else if (lilv_port_is_a(plugin, port, w.controlPort) && in) {
            Control c;
            c.port = i;
            c.symbol = QString::fromUtf8(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
            c.name = takeText(lilv_port_get_name(plugin, port));
            if (c.name.isEmpty())
                c.name = c.symbol;
            c.toggled = lilv_port_has_property(plugin, port, w.toggled);
            c.integer = lilv_port_has_property(plugin, port, w.integer);
            c.sampleRate = lilv_port_has_property(plugin, port, w.sampleRate);
            setBounds(c, mins[i], maxs[i], defs[i], rate);
            controls.push_back(c);
        } else if (lilv_port_is_a(plugin, port, w.controlPort) && out) {
            plan.controlOut.push_back(i);
            if (plan.latencyPort < 0 && lilv_port_has_property(plugin, port, w.reportsLatency))
                plan.latencyPort = i;
        } else if (lilv_port_is_a(plugin, port, w.atomPort) && (in || out)) {
            LilvNodes* sizes = lilv_port_get_value(plugin, port, w.minimumSize);
            uint32_t size = kAtomBuffer;
            LILV_FOREACH(nodes, k, sizes)
            {
                const LilvNode* v = lilv_nodes_get(sizes, k);
                if (lilv_node_is_int(v) && lilv_node_as_int(v) > 0)
                    size = std::max(size, static_cast<uint32_t>(lilv_node_as_int(v)));
            }
            lilv_nodes_free(sizes);
            (in ? plan.atomIn : plan.atomOut).emplace_back(i, size);
        } else if (lilv_port_has_property(plugin, port, w.optional)) {
            plan.optionalOther.push_back(i);
        } else if (plan.refusal.isEmpty()) {
            const LilvNodes* classes = lilv_port_get_classes(plugin, port);
            QStringList kinds;
            LILV_FOREACH(nodes, k, classes)
            {
                const QString kind = shortName(lilv_nodes_get(classes, k));
                if (kind != QLatin1String("InputPort") && kind != QLatin1String("OutputPort"))
                    kinds << kind;
            }
            plan.refusal =
                QStringLiteral("son port '%1' (%2) ne peut pas être relié")
                    .arg(QString::fromUtf8(lilv_node_as_string(lilv_port_get_symbol(plugin, port))),
                         kinds.join(QStringLiteral(", ")));
        }
    }
    if (plan.latencyPort < 0)
        if (const LilvPort* port = lilv_plugin_get_port_by_designation(plugin, w.outputPort, w.latency))
            if (lilv_port_is_a(plugin, port, w.controlPort))
                plan.latencyPort = lilv_port_get_index(plugin, port);
    const size_t ins = plan.audioIn.size();
    if (plan.refusal.isEmpty() && !((ins == 2 || ins == 1) && plan.audioOut.size() == ins))
        plan.refusal = QStringLiteral(
                           "il a %1 entrée(s) et %2 sortie(s) audio: seuls les effets mono (1 et 1) "
                           "ou stéréo (2 et 2) s'appliquent")
                           .arg(ins)
                           .arg(plan.audioOut.size());
    return plan;
}

// The first of the URIs that is none of given; empty when all are.
template <size_t N>
QString firstNotGiven(const LilvNodes* uris, const char* const (&given)[N])
{
    LILV_FOREACH(nodes, i, uris)
    {
        const LilvNode* node = lilv_nodes_get(uris, i);
        if (!lilv_node_is_uri(node))
            continue;
        const char* uri = lilv_node_as_uri(node);
        if (std::none_of(std::begin(given), std::end(given),
                         [&](const char* g) { return std::strcmp(g, uri) == 0; }))
            return QString::fromUtf8(uri);
    }
    return QString();
}

// The first feature the plug-in requires and the host does not give, as its URI; empty when none.
QString missingFeature(const LilvPlugin* plugin)
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    const QString missing = firstNotGiven(required, kGivenFeatures);
    lilv_nodes_free(required);
    return missing;
}

// The first option the plug-in requires and the host does not pass, as its URI; empty when none.
QString missingOption(World& w, const LilvPlugin* plugin)
{
    LilvNodes* required = lilv_plugin_get_value(plugin, w.requiredOption);
    const QString missing = required != nullptr ? firstNotGiven(required, kGivenOptions) : QString();
    lilv_nodes_free(required);
    return missing;
}

// Why this host cannot run the plug-in, for the user; empty when it can. Its controls get their
// bounds at rate.
QString refusalOf(World& w,
                  const LilvPlugin* plugin,
                  PortPlan& plan,
                  std::vector<Control>& controls,
                  double rate)
{
    const QString feature = missingFeature(plugin);
    if (!feature.isEmpty())
        return QStringLiteral("il demande une fonction que ce programme n'offre pas (%1)").arg(feature);
    const QString option = missingOption(w, plugin);
    if (!option.isEmpty())
        return QStringLiteral("il demande un réglage que ce programme n'offre pas (%1)").arg(option);
    plan = planPorts(w, plugin, controls, rate);
    return plan.refusal;
}

// The URIDs an instance writes into its message buffers and its options, mapped before the
// worker runs it.
struct HostIds {
    LV2_URID sequence = 0;
    LV2_URID chunk = 0;
    LV2_URID atomInt = 0;
    LV2_URID atomFloat = 0;
    LV2_URID minBlock = 0;
    LV2_URID maxBlock = 0;
    LV2_URID nominalBlock = 0;
    LV2_URID sampleRate = 0;

    static HostIds of(UridMap& urids)
    {
        return HostIds{urids.id(LV2_ATOM__Sequence),
                       urids.id(LV2_ATOM__Chunk),
                       urids.id(LV2_ATOM__Int),
                       urids.id(LV2_ATOM__Float),
                       urids.id(LV2_BUF_SIZE__minBlockLength),
                       urids.id(LV2_BUF_SIZE__maxBlockLength),
                       urids.id(LV2_BUF_SIZE__nominalBlockLength),
                       urids.id(LV2_PARAMETERS__sampleRate)};
    }
};

// A plug-in's library stays loaded once it has served: several plug-ins do not survive being
// unloaded and loaded again (static state, threads of their own), and a bundle of many plug-ins is
// then read once.
void keepLibraryLoaded(const LilvPlugin* plugin)
{
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    if (library == nullptr)
        return;
    if (char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr)) {
        dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        lilv_free(path);
    }
}

// One instance of a plug-in in the life cycle LV2 asks for: every port connected to a valid
// buffer of its own before anything else, activated before the first run, deactivated before
// it is freed. Some plug-ins make their state in activate and free it in cleanup: freed without
// an activation, or run without one, they free or write through pointers never set and end the
// process. Made only in a trial or a render process, never in the program's own.
class Instance {
public:
    Instance(const LilvPlugin* plugin,
             const PortPlan& plan,
             double rate,
             const LV2_Feature* const* features,
             const std::vector<std::pair<uint32_t, float>>& controlValues,
             HostIds ids)
        : ids_(ids), rate_(static_cast<float>(rate))
    {
        // The caller's features (the URID map), then the block lengths and the options this
        // instance keeps to, which live as long as it does.
        for (; features != nullptr && *features != nullptr; ++features)
            features_.push_back(*features);
        const auto option = [](LV2_URID key, uint32_t size, LV2_URID type, const void* value) {
            return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, key, size, type, value};
        };
        options_ = {option(ids.minBlock, sizeof(int32_t), ids.atomInt, &blockLength_),
                    option(ids.maxBlock, sizeof(int32_t), ids.atomInt, &blockLength_),
                    option(ids.nominalBlock, sizeof(int32_t), ids.atomInt, &blockLength_),
                    option(ids.sampleRate, sizeof(float), ids.atomFloat, &rate_),
                    LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        optionsFeature_.data = options_.data();
        for (const LV2_Feature* f : {&bounded_, &fixed_, &powerOf2_, &optionsFeature_})
            features_.push_back(f);
        features_.push_back(nullptr);
        {
            // Reads the plug-in and opens its library in the world's list.
            const std::lock_guard<std::mutex> lock(lilvLock());
            keepLibraryLoaded(plugin);
            instance_ = lilv_plugin_instantiate(plugin, rate, features_.data());
        }
        if (instance_ == nullptr)
            return;
        controlsIn_.resize(controlValues.size());
        for (size_t i = 0; i < controlValues.size(); ++i) {
            controlsIn_[i] = controlValues[i].second;
            lilv_instance_connect_port(instance_, controlValues[i].first, &controlsIn_[i]);
        }
        controlsOut_.resize(plan.controlOut.size());
        for (size_t i = 0; i < plan.controlOut.size(); ++i) {
            lilv_instance_connect_port(instance_, plan.controlOut[i], &controlsOut_[i]);
            if (plan.controlOut[i] == plan.latencyPort)
                latency_ = &controlsOut_[i];
        }
        for (uint32_t p : plan.optionalOther) {
            silent_.emplace_back(kBlock, 0.0f);
            lilv_instance_connect_port(instance_, p, silent_.back().data());
        }
        // Message buffers, 8-byte aligned as atoms are.
        for (const auto& [p, size] : plan.atomIn) {
            atomsIn_.emplace_back((size + 7) / 8);
            lilv_instance_connect_port(instance_, p, atomsIn_.back().data());
        }
        for (const auto& [p, size] : plan.atomOut) {
            atomsOut_.emplace_back((size + 7) / 8);
            lilv_instance_connect_port(instance_, p, atomsOut_.back().data());
        }
        const size_t width = plan.audioIn.size();
        in_.assign(width, std::vector<float>(kBlock, 0.0f));
        out_.assign(width, std::vector<float>(kBlock, 0.0f));
        for (size_t c = 0; c < width; ++c) {
            lilv_instance_connect_port(instance_, plan.audioIn[c], in_[c].data());
            lilv_instance_connect_port(instance_, plan.audioOut[c], out_[c].data());
        }
        lilv_instance_activate(instance_);
    }
    ~Instance()
    {
        if (instance_ == nullptr)
            return;
        lilv_instance_deactivate(instance_);
        // Closes its library in the world's list.
        const std::lock_guard<std::mutex> lock(lilvLock());
        lilv_instance_free(instance_);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return instance_ != nullptr; }
    // The plug-in's audio buffers of kBlock frames, one per channel it has.
    std::vector<std::vector<float>>& in() { return in_; }
    const std::vector<std::vector<float>>& out() const { return out_; }

    // Runs the plug-in over the kBlock frames of the input buffers.
    void run()
    {
        // Before each run: the inputs an empty sequence, the outputs their whole room.
        for (auto& b : atomsIn_) {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(b.data());
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = ids_.sequence;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto& b : atomsOut_) {
            auto* atom = reinterpret_cast<LV2_Atom*>(b.data());
            atom->size = static_cast<uint32_t>(b.size() * 8 - sizeof(LV2_Atom));
            atom->type = ids_.chunk;
        }
        lilv_instance_run(instance_, kBlock);
    }

    // The latency the plug-in reports after a run, in frames: 0 when it reports none or a
    // value that cannot be one (negative, not finite, longer than a minute).
    size_t latency(int rate) const
    {
        if (latency_ == nullptr || !std::isfinite(*latency_) || *latency_ < 0.5f ||
            *latency_ > 60.0f * static_cast<float>(rate))
            return 0;
        return static_cast<size_t>(std::lround(*latency_));
    }

private:
    HostIds ids_;
    const int32_t blockLength_ = kBlock;
    const float rate_;
    std::array<LV2_Options_Option, 5> options_{};
    LV2_Feature bounded_{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature fixed_{LV2_BUF_SIZE__fixedBlockLength, nullptr};
    LV2_Feature powerOf2_{LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
    LV2_Feature optionsFeature_{LV2_OPTIONS__options, nullptr};
    std::vector<const LV2_Feature*> features_;
    LilvInstance* instance_ = nullptr;
    std::vector<float> controlsIn_;
    std::vector<float> controlsOut_;
    const float* latency_ = nullptr;
    std::vector<std::vector<float>> silent_;
    std::vector<std::vector<uint64_t>> atomsIn_;
    std::vector<std::vector<uint64_t>> atomsOut_;
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> out_;
};

// ---- Trials out of process ---------------------------------------------------------------------
//
// A plug-in is offered only once it went through the whole life cycle (instantiate, connect,
// activate, run a short buffer, deactivate, free) in a child process: one that ends the process,
// hangs or makes no instance ends the child only and is not offered. One child tries a batch in
// turn, and after one that ended or hung a new child goes on with the rest.
//
// The child is a new start of this very program (/proc/self/exe), never a bare fork of it: a fork
// of a process whose other threads go on meanwhile (Qt's, the audio engine's, the other trials'
// watchers) inherits every lock one of them held at that instant, the loader's and the allocator's
// among them, with no thread left in the child to free it. Such a child hangs in its first dlopen
// or malloc, and a healthy plug-in would be kept as one that hangs, for good. So the child is
// made by posix_spawn, which runs nothing of ours between its fork and its exec, with a marker in
// its environment that a static initializer of this file sees before main: that start reads a
// lilv world of its own from the search path of the parent's world, reads the plug-ins to try on
// its standard input ("<index> <URI>" lines), tries them with the same port plans and defaults as
// the parent would, writes its progress raw on what was its standard output and ends. Every
// program that lists plug-ins links this file, so every one can be its own trial process. A child
// that cannot be made (no /proc, the program's file gone) or ends before it tried anything leaves
// its plug-ins not tried: never kept, tried again at the next listing.
//
// The results are kept in the user's cache folder, keyed by the plug-in's library file (path,
// size and time), so the trials run again only for a plug-in installed or updated since. A hang
// is kept as a crash is: a plug-in that cannot start within the bound would freeze whatever uses
// it, and trying it again at each listing costs the user the whole bound each time.
//
// The cache is a hint the user (or a full disk) may have spoilt: only a regular file is read,
// never waited on; a line is taken only when it is exactly what the program writes, else its
// plug-in is tried again; and the file is written anew, whole, from what still holds.

// Long enough for a plug-in that builds big tables at its start on a loaded machine; short enough
// for a user who waits once for a list.
constexpr int kTrialTimeoutMs = 10000;
// The bound on a child's own start, before it says a word: the start of the program and the
// reading of a world of hundreds of plug-ins from a cold disk on a busy machine, no plug-in code
// among them. A plug-in is bounded from its "S" on.
constexpr int kChildStartMs = 120000;
constexpr size_t kTrialChildren = 4;
// Far beyond what a few thousand plug-ins need: a bigger file, or a longer line, is not ours.
constexpr qint64 kCacheMaxBytes = 4 * 1024 * 1024;
constexpr qsizetype kCacheMaxLine = 8192;

const QString kRefusesToStart = QStringLiteral("il refuse de démarrer");
const QString kEndsTheProcess = QStringLiteral("il arrête le programme à l'essai");
const QString kHangs = QStringLiteral("il ne répond plus à l'essai");
const QString kNotTried = QStringLiteral("il n'a pas pu être essayé");

struct TrialItem {
    const LilvPlugin* plugin = nullptr;
    QString uri;
    QString name;     // as the list shows it
    QString library;  // the library file's path, read from the world
    QString key;      // the library file's identity: path, size, modification time
    PortPlan plan;
    std::vector<std::pair<uint32_t, float>> defaults;
    std::optional<QString> known;  // found earlier in this run
};

// The cached results: URI -> (library key, reason).
using TrialCache = std::map<QString, std::pair<QString, QString>>;

// The path of the plug-in's library file; empty when it has none.
QString libraryPath(const LilvPlugin* plugin)
{
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    if (library == nullptr)
        return QString();
    char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
    if (path == nullptr)
        return QString();
    const QString local = QString::fromLocal8Bit(path);
    lilv_free(path);
    return local;
}

// The identity of the library file as it is now. Reads no lilv world: any thread, no lock.
QString libraryKey(const QString& library)
{
    if (library.isEmpty())
        return QString();
    const QFileInfo info(library);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    // The features the host gives are part of the key: a plug-in refused with fewer is tried again.
    QByteArray given;
    for (const char* uri : kGivenFeatures)
        given += uri;
    return canonical + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(qChecksum(given), 16);
}

// A key as libraryKey() makes it: an absolute path, a size and a time in digits, then the
// checksum of the features given in hexadecimal.
bool wellFormedKey(const QString& key)
{
    const QStringList fields = key.split(QLatin1Char('|'));
    if (fields.size() < 4 || !key.startsWith(QLatin1Char('/')))
        return false;
    const auto all = [](const QString& s, auto test) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), test);
    };
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto hex = [&](QChar c) { return digit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')); };
    const qsizetype n = fields.size();
    return all(fields[n - 3], digit) && all(fields[n - 2], digit) && all(fields[n - 1], hex);
}

// A reason a trial gives (empty: it runs). "Not tried" is never kept.
bool trialReason(const QString& reason)
{
    return reason.isEmpty() || reason == kRefusesToStart || reason == kEndsTheProcess || reason == kHangs;
}

QString trialCacheFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/KX7_Trelvin/essais-lv2.txt");
}

// The file's bytes when it is a regular file of a sane size (a FIFO, a device or a folder at its
// place is never opened, nor waited on).
QByteArray readRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kCacheMaxBytes)
        return QByteArray();
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buffer, n);
            if (bytes.size() > kCacheMaxBytes) {
                bytes.clear();
                break;
            }
        }
    }
    ::close(fd);
    return bytes;
}

TrialCache readTrialCache()
{
    TrialCache cache;
    const QString path = trialCacheFile();
    if (path.isEmpty())
        return cache;
    // A last line without its end is read whole: the file is written whole or not at all.
    for (const QByteArray& line : readRegularFile(path).split('\n')) {
        if (line.isEmpty() || line.size() > kCacheMaxLine || line.contains('\r') ||
            !QUtf8StringView(line).isValidUtf8())
            continue;
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() == 3 && !fields[0].isEmpty() && !fields[0].contains(QLatin1Char(' ')) &&
            wellFormedKey(fields[1]) && trialReason(fields[2]))
            cache[fields[0]] = {fields[1], fields[2]};
    }
    return cache;
}

// Replaces the file at once: a reader sees the old file or the new one, never a part.
void writeTrialCache(const TrialCache& cache)
{
    const QString path = trialCacheFile();
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QByteArray text;
    for (const auto& [uri, entry] : cache)
        if (!uri.isEmpty() && wellFormedKey(entry.first) && trialReason(entry.second))
            text +=
                (uri + QLatin1Char('\t') + entry.first + QLatin1Char('\t') + entry.second + QLatin1Char('\n'))
                    .toUtf8();
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(text) != text.size() || !file.flush())
        return;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0)
        file.setAutoRemove(false);
}

void writeRaw(int fd, char tag, size_t index)
{
    const std::string line = tag + std::to_string(index) + '\n';
    for (size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        at += static_cast<size_t>(n);
    }
}

// The variable of the environment that makes a start of the program a trial process.
constexpr const char* kTrialProcess = "KX7_ESSAIS_LV2";

TrialItem trialItem(const LilvPlugin* plugin, const PortPlan& plan, const std::vector<Control>& controls);

// A child's channel to its parent: what was its standard output, taken apart; what the plug-ins print
// goes to the standard error instead (nowhere when the program has none), never into the channel.
int progressChannel()
{
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        ::_exit(1);
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0)
            ::_exit(1);
        ::close(nowhere);
    }
    return fd;
}

// The trial process, before main: tries the plug-ins its standard input names, in turn, writing
// "S<i>" before each and "O<i>" (it ran) or "R<i>" (no instance) after, or "N<i>" alone for one its
// world does not hold or cannot host (its files changed since the parent read them). Its libraries
// stay loaded, so that a bundle of many plug-ins loads once.
[[noreturn]] void trialProcess()
{
    const int fd = progressChannel();
    std::string list;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        list.append(buffer, static_cast<size_t>(n));
    }
    World& w = world();
    const LilvPlugins* all = lilv_world_get_all_plugins(w.world);
    const HostIds ids = HostIds::of(w.urids);
    for (size_t end, at = 0; (end = list.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = list.substr(at, end - at);
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const size_t index = std::strtoul(line.c_str(), nullptr, 10);
        LilvNode* uri = lilv_new_uri(w.world, line.c_str() + space + 1);
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, uri);
        lilv_node_free(uri);
        PortPlan plan;
        std::vector<Control> controls;
        if (plugin == nullptr || !refusalOf(w, plugin, plan, controls, kTrialRate).isEmpty()) {
            writeRaw(fd, 'N', index);
            continue;
        }
        const TrialItem item = trialItem(plugin, plan, controls);
        writeRaw(fd, 'S', index);
        bool ran = false;
        {
            Instance inst(item.plugin, item.plan, kTrialRate, w.features, item.defaults, ids);
            if (inst.valid()) {
                for (auto& channel : inst.in())
                    channel[0] = 0.5f;
                inst.run();
                ran = true;
            }
        }
        writeRaw(fd, ran ? 'O' : 'R', index);
    }
    ::_exit(0);
}

// ---- Renders out of process ---------------------------------------------------------------------
//
// A plug-in that passed its trial may still end or freeze the process it runs in: at another
// rate, with other values, on other frames, or when the trial's result in the cache was not its
// own. The program shares its process with the wall, so no plug-in code ever runs in it: the
// panel, the ranges and the presets come from the plug-in's description, and an application runs
// in a render process, a start of this very program made as a trial process is (see above),
// marked by its own variable.
//
// The sound goes through the child a stretch at a time, so that neither process holds a copy of
// the whole range: the parent writes into a memory file of fixed size the plug-in's URI, the rate,
// the control values and the number of frames, and gives it as the child's standard input; the
// child loads its own world and runs the plug-in over the frames the parent puts in the file's
// input ring, writing what it renders, latency compensated, into the output ring, which the parent
// empties into the new sound as it goes. Where each side stands is in the file too (atomics, each
// with a futex the other side wakes when it waits), with the child's state: started ('S') once it
// holds the plug-in, then done ('D') once every frame is written, no instance at this rate ('R'),
// or not in its world ('N').
//
// The render's end is the child's own exit, seen by a wait that never blocks, and the parent's
// clock, never a pipe or a descriptor, which a plug-in may close, or hand to a process of its own
// that outlives the render. The parent keeps the result only from a child that ended with status 0
// after its done mark, every frame taken. The child guards whatever the plug-in started (see
// spawnChild): all of it ends with the render, when the render ends, fails, hangs (no step on
// either side within the bound) or is cancelled (a cancel, the sound closed, the program's quit);
// the waiting thread checks the cancel between short waits, so nobody who joins it waits long.
//
// The memory file: the header, text lines "KX7R <offset>", the rate, the frames, the URI, the
// number of values, then "<port> <bits>" per value (the float's bits in hexadecimal, which no
// locale changes); at offset the shared positions (one page), then the input ring and the output
// ring, kRingFrames interleaved stereo frames each.

constexpr const char* kRenderProcess = "KX7_RENDU_LV2";
// The bound on a render in which nothing moves any more: generous for a plug-in that builds big
// tables as it starts on a loaded machine, as for the trials.
constexpr int kRenderSilenceMs = kTrialTimeoutMs;
constexpr size_t kRenderHeaderMax = 1 << 20;
constexpr size_t kPage = 4096;
// Frames of each ring: a few seconds of sound, far longer than a block, so that each side seldom
// waits for the other.
constexpr uint64_t kRingFrames = uint64_t{1} << 16;
// A side that waits is woken once this many frames can move.
constexpr uint64_t kRingStep = kRingFrames / 4;
// How long the parent waits at most between two looks at the cancel and at the child's end.
constexpr int kRenderLookMs = 20;

// A wake one side gives the other through the memory file: a futex word, and whether the other
// side sleeps on it (nobody pays a system call while both run).
struct Wake {
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint32_t> waiting{0};
};
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);

// The shared positions of a render, frames counted from the range's start.
struct RenderShared {
    std::atomic<uint32_t> state{0};     // 0, 'S', then 'D', 'R' or 'N'
    std::atomic<uint64_t> written{0};   // input frames the parent put in the input ring
    std::atomic<uint64_t> consumed{0};  // input frames the child read from it
    std::atomic<uint64_t> rendered{0};  // output frames the child put in the output ring
    std::atomic<uint64_t> taken{0};     // output frames the parent took from it
    Wake toChild;
    Wake toParent;
};
static_assert(sizeof(RenderShared) <= kPage);

void wake(Wake& w)
{
    w.sequence.fetch_add(1);
    if (w.waiting.load() != 0)
        ::syscall(SYS_futex, &w.sequence, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Sleeps on the wake until ready() answers true or ms pass; answers ready().
template <typename Ready>
bool await(Wake& w, const Ready& ready, int ms)
{
    const uint32_t seen = w.sequence.load();
    if (ready())
        return true;
    w.waiting.store(1);
    if (!ready()) {
        const timespec bound{ms / 1000, (ms % 1000) * 1000000L};
        ::syscall(SYS_futex, &w.sequence, FUTEX_WAIT, seen, &bound, nullptr, 0);
    }
    w.waiting.store(0);
    return ready();
}

// The child's side of a render: the plug-in over the frames of the input ring, what it renders
// into the output ring, its latency compensated (the output aligned with the input, as many
// frames: the latency it reports after its first run decides how many frames it is fed past the
// end, silence, and how many of its first output frames are dropped). A mono plug-in runs with
// an instance per channel, side by side. Answers 0, or -100 when the plug-in makes no instance at
// this rate. Runs only in a render process: no plug-in code runs in the program's own.
int32_t renderRings(const LilvPlugin* plugin,
                    const PortPlan& plan,
                    const LV2_Feature* const* features,
                    const std::vector<std::pair<uint32_t, float>>& controlValues,
                    HostIds ids,
                    RenderShared& shared,
                    const float* input,
                    float* output,
                    uint64_t frames,
                    int rate)
{
    const size_t width = plan.audioIn.size();
    const size_t runs = width == 1 ? 2 : 1;
    std::vector<std::unique_ptr<Instance>> instances;
    for (size_t run = 0; run < runs; ++run) {
        instances.push_back(std::make_unique<Instance>(plugin, plan, rate, features, controlValues, ids));
        if (!instances.back()->valid())
            return -100;
    }
    // The channel of the stereo frames that the c-th audio port of the run-th instance takes.
    const auto channel = [runs](size_t run, size_t c) { return runs == 2 ? run : c; };
    uint64_t latency = 0;
    uint64_t total = frames;
    bool first = true;
    for (uint64_t done = 0; done < total; done += kBlock) {
        const uint64_t need = std::min<uint64_t>(done + kBlock, frames);
        if (need > shared.consumed.load()) {
            const auto arrived = [&] { return shared.written.load() >= need; };
            if (!arrived()) {
                wake(shared.toParent);
                while (!await(shared.toChild, arrived, 100)) {
                }
            }
        }
        for (size_t run = 0; run < runs; ++run)
            for (uint32_t f = 0; f < kBlock; ++f) {
                const uint64_t at = done + f;
                for (size_t c = 0; c < width; ++c)
                    instances[run]->in()[c][f] =
                        at < frames ? input[(at % kRingFrames) * 2 + channel(run, c)] : 0.0f;
            }
        if (need > shared.consumed.load()) {
            const uint64_t before = shared.consumed.load();
            shared.consumed.store(need);
            if (before / kRingStep != need / kRingStep)
                wake(shared.toParent);
        }
        for (auto& instance : instances)
            instance->run();
        if (first) {
            first = false;
            latency = instances.front()->latency(rate);
            total = frames + latency;
        }
        // Output frames [from, to) of the range come out of this run.
        const uint64_t from = std::max(done, latency) - latency;
        const uint64_t to =
            std::min(done + kBlock, total) > latency ? std::min(done + kBlock, total) - latency : 0;
        if (to <= from)
            continue;
        const auto room = [&] { return to - shared.taken.load() <= kRingFrames; };
        if (!room()) {
            wake(shared.toParent);
            while (!await(shared.toChild, room, 100)) {
            }
        }
        for (uint64_t j = from; j < to; ++j) {
            const uint32_t f = static_cast<uint32_t>(j + latency - done);
            for (size_t run = 0; run < runs; ++run)
                for (size_t c = 0; c < width; ++c)
                    output[(j % kRingFrames) * 2 + channel(run, c)] = instances[run]->out()[c][f];
        }
        shared.rendered.store(to);
        if (from / kRingStep != to / kRingStep || to == frames)
            wake(shared.toParent);
    }
    return 0;
}

int64_t monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads n bytes at offset of fd; false when it holds fewer.
bool readAt(int fd, char* into, size_t n, off_t offset)
{
    for (size_t at = 0; at < n;) {
        const ssize_t r = ::pread(fd, into + at, n - at, offset + static_cast<off_t>(at));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        at += static_cast<size_t>(r);
    }
    return true;
}

// The bytes of a render's memory file whose header ends at offset.
size_t renderFileBytes(size_t offset)
{
    return offset + kPage + 2 * kRingFrames * 2 * sizeof(float);
}

// The render process, before main (see above). Ends with the parent.
[[noreturn]] void renderProcess()
{
    // The header's first line gives its length.
    char first[64] = {};
    if (!readAt(STDIN_FILENO, first, sizeof first - 1, 0) || std::strncmp(first, "KX7R ", 5) != 0)
        ::_exit(1);
    const size_t offset = std::strtoull(first + 5, nullptr, 10);
    if (offset < 16 || offset > kRenderHeaderMax || offset % kPage != 0)
        ::_exit(1);
    std::string header(offset, '\0');
    if (!readAt(STDIN_FILENO, header.data(), offset, 0))
        ::_exit(1);
    std::vector<std::string> lines;
    for (size_t end, at = 0; (end = header.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(header.substr(at, end - at));
    if (lines.size() < 5)
        ::_exit(1);
    const int rate = static_cast<int>(std::strtol(lines[1].c_str(), nullptr, 10));
    const uint64_t frames = std::strtoull(lines[2].c_str(), nullptr, 10);
    const std::string& uriText = lines[3];
    const size_t count = std::strtoull(lines[4].c_str(), nullptr, 10);
    if (rate <= 0 || count > lines.size() - 5)
        ::_exit(1);
    std::map<uint32_t, float> given;
    for (size_t i = 0; i < count; ++i) {
        const std::string& line = lines[5 + i];
        char* rest = nullptr;
        const auto port = static_cast<uint32_t>(std::strtoul(line.c_str(), &rest, 10));
        const auto bits = static_cast<uint32_t>(std::strtoul(rest, nullptr, 16));
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        given[port] = value;
    }
    struct stat st {};
    const size_t bytes = renderFileBytes(offset);
    if (::fstat(STDIN_FILENO, &st) != 0 || static_cast<size_t>(st.st_size) < bytes)
        ::_exit(1);
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, STDIN_FILENO, 0);
    if (mapped == MAP_FAILED)
        ::_exit(1);
    char* file = static_cast<char*>(mapped);
    auto& shared = *reinterpret_cast<RenderShared*>(file + offset);
    const auto* input = reinterpret_cast<const float*>(file + offset + kPage);
    auto* output = reinterpret_cast<float*>(file + offset + kPage + kRingFrames * 2 * sizeof(float));
    const auto end = [&shared](char state) {
        shared.state.store(static_cast<uint32_t>(state));
        wake(shared.toParent);
        ::_exit(0);
    };

    World& w = world();
    const LilvPlugins* all = lilv_world_get_all_plugins(w.world);
    LilvNode* uri = lilv_new_uri(w.world, uriText.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(all, uri);
    lilv_node_free(uri);
    PortPlan plan;
    std::vector<Control> controls;
    if (plugin == nullptr || !refusalOf(w, plugin, plan, controls, rate).isEmpty())
        end('N');
    std::vector<std::pair<uint32_t, float>> controlValues;
    for (const Control& c : controls) {
        const auto it = given.find(c.port);
        controlValues.emplace_back(c.port, it != given.end() ? it->second : c.defaultValue);
    }
    shared.state.store('S');
    wake(shared.toParent);
    const int32_t code = renderRings(plugin, plan, w.features, controlValues, HostIds::of(w.urids), shared,
                                     input, output, frames, rate);
    end(code == 0 ? 'D' : 'R');
    ::_exit(0);
}

// ---- The guard of a child ----------------------------------------------------------------------
//
// A plug-in may start processes of its own, and one of them may leave the child's process group
// and session (setsid) and outlive its parent: no kill of a group reaches it, and the system, not
// the child, inherits it. So the process the program starts is a guard that runs no plug-in code:
// it makes itself the reaper of every process started below it (PR_SET_CHILD_SUBREAPER: an orphan
// below it becomes its child, whatever group or session it moved to), then forks the trial or
// render process proper, which runs the plug-ins. Once that process ends, or the parent asks
// (SIGTERM: a cancel, a hang, the quit) or ends itself (its death signal is SIGTERM), the guard
// kills every process left below it, one generation at a time as each orphan comes back to it,
// and ends as the process proper ended: its exit status, or its signal raised again. The parent
// sees the guard alone, and its end means that nothing the plug-in started is left.

// The processes below this one: its children, killed, then theirs as they come back to it, until
// none is left. Every one of them dies by SIGKILL and is reaped here.
void endDescendants()
{
    const std::string children = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
    for (;;) {
        int status = 0;
        while (::waitpid(-1, &status, WNOHANG) > 0) {
        }
        std::string list;
        if (FILE* f = std::fopen(children.c_str(), "re")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                list.append(buffer, n);
            std::fclose(f);
        }
        bool killed = false;
        for (const char* at = list.c_str(); *at != '\0';) {
            char* next = nullptr;
            const long pid = std::strtol(at, &next, 10);
            if (next == at)
                break;
            if (pid > 0) {
                ::kill(static_cast<pid_t>(pid), SIGKILL);
                killed = true;
            }
            at = next;
        }
        // One ended (and its children, if any, come back to this process), or none is left.
        const pid_t r = ::waitpid(-1, &status, killed ? 0 : WNOHANG);
        if (r < 0 && errno == ECHILD)
            return;
        if (r == 0)
            ::usleep(1000);
    }
}

// Makes this start the guard described above; returns only in the process proper, forked from it.
// parent is the program's process id, as its marker gives it: a guard whose program is gone
// already ends. Runs before main, with one thread.
void guardDescendants(pid_t parent)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(1);
    sigset_t watched;
    sigset_t before;
    sigemptyset(&watched);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGCHLD);
    // Its children's ends are its to reap, whatever the program did with the signal.
    struct sigaction childEnds {};
    struct sigaction childEndsBefore {};
    childEnds.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &childEnds, &childEndsBefore);
    ::sigprocmask(SIG_BLOCK, &watched, &before);
    const pid_t guard = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        ::_exit(1);
    if (child == 0) {
        ::sigaction(SIGCHLD, &childEndsBefore, nullptr);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        // Nobody waits for it any more once its guard is gone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != guard)
            ::_exit(1);
        return;
    }
    // The channels to the parent are the process proper's alone: their ends tell the parent of its
    // end.
    const int nowhere = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nowhere >= 0) {
        ::dup2(nowhere, STDIN_FILENO);
        ::dup2(nowhere, STDOUT_FILENO);
        ::close(nowhere);
    }
    int status = 0;
    bool ended = false;
    while (!ended) {
        int caught = 0;
        if (::sigwait(&watched, &caught) != 0 || caught == SIGTERM)
            break;
        // An orphan that came back to the guard and ended is reaped with the process proper.
        for (int s = 0;;) {
            const pid_t r = ::waitpid(-1, &s, WNOHANG);
            if (r <= 0)
                break;
            if (r == child) {
                status = s;
                ended = true;
            }
        }
    }
    endDescendants();
    if (ended && WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        sigset_t raised;
        sigemptyset(&raised);
        sigaddset(&raised, WTERMSIG(status));
        ::sigprocmask(SIG_UNBLOCK, &raised, nullptr);
        ::raise(WTERMSIG(status));
    }
    ::_exit(ended && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// A start of the program made as a trial or a render process is one, and ends there: nothing else
// of the program runs in it, not even main. Its marker, which gives the parent's process id, goes,
// so that a process a plug-in starts is none.
[[maybe_unused]] const bool kChildProcessStarted = [] {
    const char* render = std::getenv(kRenderProcess);
    const char* trial = std::getenv(kTrialProcess);
    if (render == nullptr && trial == nullptr)
        return false;
    const auto parent = static_cast<pid_t>(std::strtol(render != nullptr ? render : trial, nullptr, 10));
    const bool isRender = render != nullptr;
    ::unsetenv(kRenderProcess);
    ::unsetenv(kTrialProcess);
    guardDescendants(parent);
    if (isRender)
        renderProcess();
    trialProcess();
}();

// Whether the environment's entry sets the variable name.
bool marks(const char* entry, const char* name)
{
    const size_t n = std::strlen(name);
    return std::strncmp(entry, name, n) == 0 && entry[n] == '=';
}

// On the build checked by the address checker: its options for a child. A plug-in's fault must end
// its child by the signal itself, which is what the parent tells the operator; the checker's own
// handler would turn it into an exit code. Its reports on our code still stop the child.
// Its allocator gives zeroed memory too, as the system's allocator does there (see below).
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kChildCheckerSignals =
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
    "malloc_fill_byte=0:max_malloc_fill_size=2147483647";
#else
constexpr const char* kChildCheckerSignals = nullptr;
#endif

// Starts this very program as a child marked by the variable marker (see above), input as its
// standard input, and, when output is given, its standard output a pipe whose reading end is put in
// output (else the standard error); answers its process id, or -1 when it could not be made. The
// child's environment is ours, with the marker, and the search path the parent's world was read
// from. The child leads a process group of its own and guards every process started below it (see
// above): its parent ends it, and whatever a plug-in started goes with it.
//
// Its allocator hands out zeroed memory (glibc's tunables: every block filled with the complement
// of the perturb byte, and no per-thread cache, which would hand a freed block back as it was). A
// few plug-ins read state they never set, memory of their own instance that only their
// activation was meant to clear: a block fresh from the system holds zeros, but one freed
// earlier in the process holds whatever it held, and the second instance of a mono plug-in would
// start its channel from that. Zeroed, every instance starts as one made in a fresh process does,
// and the same sound and settings always render the same.
pid_t spawnChild(const char* markerName, int input, int* output)
{
    int fds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const std::optional<std::string>& searchPath = world().searchPath;
    const std::string marker = std::string(markerName) + '=';
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LV2_PATH=", 9) != 0 && !marks(*e, kTrialProcess) &&
            !marks(*e, kRenderProcess) && !marks(*e, "GLIBC_TUNABLES") &&
            !(kChildCheckerSignals && marks(*e, "ASAN_OPTIONS")))
            environment.emplace_back(*e);
    environment.push_back(marker + std::to_string(::getpid()));
    {
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        std::string value = "GLIBC_TUNABLES=";
        if (tunables != nullptr && *tunables != '\0')
            value += std::string(tunables) + ':';
        environment.push_back(value + "glibc.malloc.perturb=255:glibc.malloc.tcache_count=0");
    }
    if (kChildCheckerSignals) {
        const char* options = std::getenv("ASAN_OPTIONS");
        std::string value = "ASAN_OPTIONS=";
        if (options != nullptr && *options != '\0')
            value += std::string(options) + ':';
        environment.push_back(value + kChildCheckerSignals);
    }
    if (searchPath)
        environment.push_back("LV2_PATH=" + *searchPath);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program_invocation_name, nullptr};
    // The child holds its input, its pipe and the standard error alone: a pipe of a child running
    // beside it, held open there, would keep that child's reader from seeing its own child end. It
    // blocks no signal, whichever thread made it.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output != nullptr ? fds[1] : STDERR_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (output == nullptr)
        return pid;
    ::close(fds[1]);
    if (pid < 0)
        ::close(fds[0]);
    else
        *output = fds[0];
    return pid;
}

// Starts a trial process on the items from first on, its progress to be read from the pipe put in
// progress; answers its process id, or -1 when it could not be made.
pid_t startTrialProcess(const std::vector<TrialItem>& items, size_t first, int& progress)
{
    std::string list;
    for (size_t i = first; i < items.size(); ++i)
        list += std::to_string(i) + ' ' + items[i].uri.toStdString() + '\n';
    // The list is a file of its own, not a pipe: written whole before the child starts, it never
    // waits on the child nor fails on one that ended early.
    const int input = ::memfd_create("essais-lv2", MFD_CLOEXEC);
    if (input < 0)
        return -1;
    bool written = true;
    for (size_t at = 0; written && at < list.size();) {
        const ssize_t n = ::write(input, list.data() + at, list.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += written ? static_cast<size_t>(n) : 0;
    }
    if (!written || ::lseek(input, 0, SEEK_SET) != 0) {
        ::close(input);
        return -1;
    }
    const pid_t pid = spawnChild(kTrialProcess, input, &progress);
    ::close(input);
    return pid;
}

// Ends the child, a guard (see above), with whatever it guards, and reaps it: asked, it kills every
// process below it, in any group or session, then ends. A guard that does not end within a second
// is killed with its process group, which is all the kill can reach then. A child already ended (and
// not reaped yet, so that its number still names its group) is reaped at once. Never waits long: a
// process the kill does not end at once is left to the system.
void endChildGroup(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int tries = 0; tries < 200; ++tries) {
        siginfo_t info{};
        const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((r != 0 && errno != EINTR) || (r == 0 && info.si_pid == pid))
            break;
        ::usleep(5000);
    }
    ::kill(-pid, SIGKILL);
    for (int tries = 0; tries < 400; ++tries) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        ::usleep(5000);
    }
}

// Runs the plug-in of uri over the frames of the source at rate, with the control values given by
// port, in a render process (see above), each rendered frame handed to the sink in order. Runs on
// the control's worker and waits there for the child between short looks at the cancel, never
// longer than the bounds while nothing moves; a cancel ends the child and whatever it started.
// Answers 0 (every frame taken, or a cancel), -100 with why told in the user's words, or -100 with
// why empty when the sink stopped the render.
int32_t renderInChild(const std::string& uri,
                      int rate,
                      const std::vector<std::pair<uint32_t, float>>& values,
                      uint64_t frames,
                      const StereoSource& source,
                      const StereoSink& sink,
                      const std::atomic<bool>& cancel,
                      const std::function<void(int)>& progress,
                      QString& why)
{
    constexpr int32_t kFailed = -100;
    std::string header = std::to_string(rate) + '\n' + std::to_string(frames) + '\n' + uri + '\n' +
                         std::to_string(values.size()) + '\n';
    for (const auto& [port, value] : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        char text[32];
        std::snprintf(text, sizeof text, "%u %08x\n", port, bits);
        header += text;
    }
    // The first line gives the offset of the shared part, a whole number of pages past the header.
    const size_t offset = (header.size() + 32 + kPage - 1) / kPage * kPage;
    header = "KX7R " + std::to_string(offset) + '\n' + header;
    const size_t bytes = renderFileBytes(offset);
    const QString failed = QStringLiteral("son traitement n'a pas pu être préparé (%1)");
    if (uri.find('\n') != std::string::npos || offset > kRenderHeaderMax) {
        why = failed.arg(QStringLiteral("description illisible"));
        return kFailed;
    }
    const int memory = ::memfd_create("rendu-lv2", MFD_CLOEXEC);
    if (memory < 0 || ::ftruncate(memory, static_cast<off_t>(bytes)) != 0) {
        why = failed.arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (memory >= 0)
            ::close(memory);
        return kFailed;
    }
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (mapped == MAP_FAILED) {
        why = failed.arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(memory);
        return kFailed;
    }
    char* file = static_cast<char*>(mapped);
    std::memcpy(file, header.data(), header.size());
    auto* shared = new (file + offset) RenderShared;
    auto* input = reinterpret_cast<float*>(file + offset + kPage);
    const auto* output =
        reinterpret_cast<const float*>(file + offset + kPage + kRingFrames * 2 * sizeof(float));
    const pid_t pid = spawnChild(kRenderProcess, memory, nullptr);
    ::close(memory);
    if (pid < 0) {
        ::munmap(mapped, bytes);
        why = QStringLiteral("son processus de traitement n'a pas pu être lancé");
        return kFailed;
    }
    uint64_t written = 0;
    uint64_t taken = 0;
    bool stopped = false;  // the sink refused the frames
    bool hung = false;
    bool cancelled = false;
    std::optional<siginfo_t> ended;
    int said = -1;
    // The last step seen on either side, and when.
    auto steps = [&] {
        return std::array<uint64_t, 4>{shared->state.load(), shared->consumed.load(), shared->rendered.load(),
                                       written + taken};
    };
    std::array<uint64_t, 4> lastSteps = steps();
    int64_t lastStep = monotonicMs();
    // Takes what the child rendered; false when the sink refused it.
    const auto take = [&] {
        const uint64_t ready = shared->rendered.load();
        const uint64_t before = taken;
        while (taken < ready) {
            const uint64_t n = std::min(ready - taken, kRingFrames - taken % kRingFrames);
            if (!sink(static_cast<int64_t>(taken), static_cast<int64_t>(n),
                      output + (taken % kRingFrames) * 2))
                return false;
            taken += n;
            shared->taken.store(taken);
        }
        if (taken != before) {
            wake(shared->toChild);
            const int percent = frames > 0 ? static_cast<int>(taken * 100 / frames) : 100;
            if (percent != said)
                progress(said = percent);
        }
        return true;
    };
    for (;;) {
        if (cancel) {
            cancelled = true;
            break;
        }
        // Puts in what the input ring has room for, a quarter of it at least (or the rest).
        bool fed = false;
        while (written < frames) {
            const uint64_t room = kRingFrames - (written - shared->consumed.load());
            if (room < std::min(kRingStep, frames - written))
                break;
            const uint64_t n = std::min({room, frames - written, kRingFrames - written % kRingFrames});
            source(static_cast<int64_t>(written), static_cast<int64_t>(n),
                   input + (written % kRingFrames) * 2);
            written += n;
            shared->written.store(written);
            fed = true;
        }
        if (fed)
            wake(shared->toChild);
        if (!take()) {
            stopped = true;
            break;
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            // What it rendered before it ended is in the ring.
            stopped = !take();
            ended = info;
            break;
        }
        const int64_t now = monotonicMs();
        if (const auto seen = steps(); seen != lastSteps) {
            lastSteps = seen;
            lastStep = now;
        } else if (now - lastStep > (shared->state.load() == 0 ? kChildStartMs : kRenderSilenceMs)) {
            hung = true;
            break;
        }
        if (!fed)
            await(
                shared->toParent,
                [&] {
                    const uint64_t rendered = shared->rendered.load();
                    const uint64_t consumed = shared->consumed.load();
                    return rendered - taken >= kRingStep || (rendered == frames && rendered > taken) ||
                           (written < frames &&
                            kRingFrames - (written - consumed) >= std::min(kRingStep, frames - written)) ||
                           shared->state.load() != lastSteps[0];
                },
                kRenderLookMs);
    }
    const uint32_t state = shared->state.load();
    // Whatever the plug-in started ends with its render, whichever way the render ended.
    endChildGroup(pid);
    ::munmap(mapped, bytes);
    if (cancelled)
        return 0;
    if (stopped) {
        why.clear();
        return kFailed;
    }
    if (hung) {
        why = QStringLiteral("il ne répond plus depuis %1 s à %2 Hz: son traitement a été arrêté")
                  .arg((state == 0 ? kChildStartMs : kRenderSilenceMs) / 1000)
                  .arg(rate);
        return kFailed;
    }
    const siginfo_t& end = *ended;
    if (end.si_code == CLD_EXITED && end.si_status == 0 && state == 'D' && taken == frames)
        return 0;
    if (end.si_code == CLD_EXITED && end.si_status == 0 && state == 'R') {
        why = QStringLiteral("il ne démarre pas à %1 Hz").arg(rate);
    } else if (end.si_code == CLD_EXITED && end.si_status == 0 && state == 'N') {
        why = QStringLiteral("il n'est plus installé tel qu'il a été chargé");
    } else if (end.si_code == CLD_KILLED || end.si_code == CLD_DUMPED) {
        why = QStringLiteral("il a arrêté son traitement à %1 Hz (signal %2 : %3)")
                  .arg(rate)
                  .arg(end.si_status)
                  .arg(QString::fromLocal8Bit(::strsignal(end.si_status)));
    } else {
        why = QStringLiteral("son traitement à %1 Hz s'est arrêté avant la fin (code %2)")
                  .arg(rate)
                  .arg(end.si_code == CLD_EXITED ? end.si_status : -1);
    }
    return kFailed;
}

// Called with each item whose trial ended (its index and reason), from the thread that watched it.
using TrialFound = std::function<void(size_t, const QString&)>;

// Whether the stop pipe was written to (never when there is none).
bool stopped(int stopFd)
{
    if (stopFd < 0)
        return false;
    pollfd p{stopFd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Tries the items in child processes, in turn, each found reported to found. A write on the stop
// pipe abandons the trials: the child is killed, the items not tried yet are not reported.
void runTrials(const std::vector<TrialItem>& items, int stopFd, const TrialFound& found)
{
    std::vector<bool> known(items.size(), false);
    const auto settle = [&](size_t index, const QString& reason) {
        known[index] = true;
        found(index, reason);
    };
    size_t next = 0;
    while (next < items.size() && !stopped(stopFd)) {
        int progress = -1;
        const pid_t pid = startTrialProcess(items, next, progress);
        if (pid < 0)
            break;
        // The item the child is trying, when it ends or hangs there.
        constexpr size_t kNone = static_cast<size_t>(-1);
        size_t current = kNone;
        std::string pending;
        bool hung = false;
        bool abandoned = false;
        bool heard = false;
        for (;;) {
            pollfd p[2] = {{progress, POLLIN, 0}, {stopFd, POLLIN, 0}};
            const int ready = ::poll(p, stopFd >= 0 ? 2 : 1, heard ? kTrialTimeoutMs : kChildStartMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                hung = true;
                break;
            }
            if (stopFd >= 0 && p[1].revents != 0) {
                abandoned = true;
                break;
            }
            char buffer[256];
            const ssize_t n = ::read(progress, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            heard = true;
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const char tag = pending[0];
                const size_t index = std::stoul(pending.substr(1, end - 1));
                if (index >= items.size())
                    continue;
                if (tag == 'S') {
                    current = index;
                } else if (tag == 'N') {
                    next = index + 1;
                } else {
                    settle(index, tag == 'O' ? QString() : kRefusesToStart);
                    current = kNone;
                    next = index + 1;
                }
            }
        }
        ::close(progress);
        // Its channel closed or silent, the child has nothing more to tell: it ends with whatever it
        // started (a plug-in that closed the channel and hangs, or left a process holding it, among
        // them), so the wait for it is short.
        endChildGroup(pid);
        if (abandoned)
            break;
        if (current != kNone) {
            settle(current, hung ? kHangs : kEndsTheProcess);
            next = current + 1;
        } else if (next < items.size() && !known[next]) {
            // The child ended before it started the next one: nothing more to learn from it.
            break;
        }
    }
}

// The trials shared among a few children that run side by side, each on every n-th plug-in (a
// thread of this process waits on each): a first listing of hundreds of plug-ins takes a share
// of the time it would take them in turn. found may be called from any of those threads.
void runTrialsInParallel(const std::vector<TrialItem>& items, int stopFd, const TrialFound& found)
{
    const size_t children = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kTrialChildren);
    if (children == 1 || items.size() <= 2 * children) {
        runTrials(items, stopFd, found);
        return;
    }
    std::vector<std::vector<TrialItem>> slices(children);
    for (size_t i = 0; i < items.size(); ++i)
        slices[i % children].push_back(items[i]);
    std::vector<std::thread> waiters;
    for (size_t k = 0; k < children; ++k)
        waiters.emplace_back([&, k] {
            runTrials(slices[k], stopFd,
                      [&, k](size_t i, const QString& reason) { found(i * children + k, reason); });
        });
    for (std::thread& t : waiters)
        t.join();
}

// What each item's trial found (nothing for one not tried: the trials were abandoned, or no
// child could be made): what was known, else the cache, else a trial. progress gets the number
// of trials ended and to run. The cache file is then written anew: from the items alone when
// they are all the plug-ins the host could offer, else with the other entries of the file that
// hold. Touches no lilv world of this process: it may run on any thread.
std::vector<std::optional<QString>> settleTrials(const std::vector<TrialItem>& items,
                                                 bool everyPlugin,
                                                 int stopFd,
                                                 const std::function<void(size_t, size_t)>& progress)
{
    std::vector<std::optional<QString>> reasons(items.size());
    std::vector<TrialItem> toTry;
    std::vector<size_t> where;
    TrialCache cache;
    bool cacheRead = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].known) {
            reasons[i] = items[i].known;
            continue;
        }
        if (!cacheRead) {
            cache = readTrialCache();
            cacheRead = true;
        }
        if (const auto it = cache.find(items[i].uri);
            it != cache.end() && !items[i].key.isEmpty() && it->second.first == items[i].key) {
            reasons[i] = it->second.second;
            continue;
        }
        toTry.push_back(items[i]);
        where.push_back(i);
    }
    if (!cacheRead)
        return reasons;
    if (progress)
        progress(0, toTry.size());
    std::mutex mutex;
    size_t ended = 0;
    runTrialsInParallel(toTry, stopFd, [&](size_t k, const QString& reason) {
        const std::lock_guard<std::mutex> lock(mutex);
        reasons[where[k]] = reason;
        if (progress)
            progress(++ended, toTry.size());
    });
    if (everyPlugin)
        cache.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (reasons[i] && !items[i].key.isEmpty())
            cache[items[i].uri] = {items[i].key, *reasons[i]};
    writeTrialCache(cache);
    return reasons;
}

// Marks the items found earlier in this run and gives each its library key. Takes the world's
// lock for the trials of the run only.
void prepareItems(std::vector<TrialItem>& items)
{
    {
        const std::lock_guard<std::mutex> lock(lilvLock());
        const World& w = world();
        for (TrialItem& item : items)
            if (const auto it = w.trials.find(item.uri); it != w.trials.end())
                item.known = it->second;
    }
    for (TrialItem& item : items)
        item.key = libraryKey(item.library);
}

// Why the items cannot be offered (empty for those that can), each found kept for the run;
// kNotTried for one not tried. Takes the world's lock.
std::vector<QString> keepTrials(const std::vector<TrialItem>& items,
                                const std::vector<std::optional<QString>>& found)
{
    const std::lock_guard<std::mutex> lock(lilvLock());
    World& w = world();
    std::vector<QString> reasons(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        reasons[i] = found[i].value_or(kNotTried);
        if (found[i])
            w.trials[items[i].uri] = *found[i];
    }
    return reasons;
}

// Why the plug-ins cannot be offered (empty for those that can), from the trials of this run,
// the cache, or new trials made while the caller waits; everyPlugin as for settleTrials(). The
// caller holds no lock: the trials' wait holds none either.
std::vector<QString> trialReasons(std::vector<TrialItem>& items, bool everyPlugin)
{
    prepareItems(items);
    return keepTrials(items, settleTrials(items, everyPlugin, -1, {}));
}

TrialItem trialItem(const LilvPlugin* plugin, const PortPlan& plan, const std::vector<Control>& controls)
{
    TrialItem item;
    item.plugin = plugin;
    item.uri = QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
    item.name = takeText(lilv_plugin_get_name(plugin));
    item.library = libraryPath(plugin);
    item.plan = plan;
    for (const Control& c : controls)
        item.defaults.emplace_back(c.port, c.defaultValue);
    return item;
}

// The plug-ins of the search path whose ports and features the host can take, to be tried; none
// when stop() answered true first. Loading the world and checking hundreds of plug-ins takes
// seconds on a cold disk, so it is done once a run, on a listing's thread: the lock is taken for
// one plug-in at a time, and whoever needs the world meanwhile (the interface thread loading a
// plug-in, the control's worker) waits for one check, not for all.
std::optional<std::vector<TrialItem>> hostableItems(const std::function<bool()>& stop)
{
    static const std::vector<TrialItem>* surveyed = nullptr;  // under the lock, never freed
    std::unique_lock<std::mutex> lock(lilvLock());
    if (surveyed != nullptr)
        return *surveyed;
    if (stop && stop())
        return std::nullopt;
    World& w = world();
    std::vector<TrialItem> hostable;
    const LilvPlugins* all = lilv_world_get_all_plugins(w.world);
    LILV_FOREACH(plugins, i, all)
    {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        PortPlan plan;
        std::vector<Control> controls;
        if (refusalOf(w, p, plan, controls, kTrialRate).isEmpty())
            hostable.push_back(trialItem(p, plan, controls));
        lock.unlock();
        if (stop && stop())
            return std::nullopt;
        lock.lock();
        // Another listing ended the survey meanwhile.
        if (surveyed != nullptr)
            return *surveyed;
    }
    surveyed = new std::vector<TrialItem>(hostable);
    return hostable;
}

// The folders of the bundles the run's world left out, for they hold a dynamic manifest.
QStringList leftOutBundles()
{
    const std::lock_guard<std::mutex> lock(lilvLock());
    return world().leftOut;
}

// The offered ones of the items, (name, URI) sorted by name. Reads no lilv world.
std::vector<std::pair<QString, QString>> offered(const std::vector<TrialItem>& items,
                                                 const std::vector<QString>& reasons)
{
    std::vector<std::pair<QString, QString>> list;
    for (size_t i = 0; i < items.size(); ++i)
        if (reasons[i].isEmpty())
            list.emplace_back(items[i].name, items[i].uri);
    std::sort(list.begin(), list.end());
    return list;
}

class Lv2Plugin : public Plugin {
public:
    Lv2Plugin(World& w, const LilvPlugin* plugin, double rate)
        : w_(w), uri_(lilv_node_as_uri(lilv_plugin_get_uri(plugin))), rate_(rate)
    {
        LilvNodes* presets = lilv_plugin_get_related(plugin, w.preset);
        std::vector<std::pair<QString, const LilvNode*>> found;
        LILV_FOREACH(nodes, i, presets)
        {
            const LilvNode* p = lilv_nodes_get(presets, i);
            lilv_world_load_resource(w.world, p);
            QString label = takeText(lilv_world_get(w.world, p, w.label, nullptr));
            if (label.isEmpty())
                label = QString::fromUtf8(lilv_node_as_uri(p));
            found.emplace_back(label, p);
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [label, node] : found) {
            programs << label;
            presetNodes_.push_back(lilv_node_duplicate(node));
        }
        lilv_nodes_free(presets);
    }
    ~Lv2Plugin() override
    {
        for (LilvNode* n : presetNodes_)
            lilv_node_free(n);
    }

    bool selectProgram(int program) override
    {
        if (program < 0 || program >= static_cast<int>(presetNodes_.size()))
            return false;
        const std::lock_guard<std::mutex> lock(lilvLock());
        LilvState* state = lilv_state_new_from_world(w_.world, w_.urids.map(), presetNodes_[program]);
        if (state == nullptr)
            return false;
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
                static_cast<Lv2Plugin*>(self)->setPortValue(symbol, value, size, type);
            },
            this);
        lilv_state_free(state);
        return true;
    }

    Processor processor() const override
    {
        // The values in Hz with the bounds in force at the rate they were set for: a sound of
        // another rate keeps them within the bounds of its own.
        struct Value {
            uint32_t port;
            float value;
            float fractionMinimum;  // of the rate, for a control of the sampleRate property
            float fractionMaximum;
            bool sampleRate;
        };
        std::vector<Value> set;
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto r = static_cast<float>(rate_);
            set.push_back({controls[i].port, values[i], controls[i].minimum / r, controls[i].maximum / r,
                           controls[i].sampleRate});
        }
        return [uri = uri_, set](int64_t frames, int rate, const StereoSource& source, const StereoSink& sink,
                                 const std::atomic<bool>& cancel, const std::function<void(int)>& progress,
                                 QString& why) -> int32_t {
            std::vector<std::pair<uint32_t, float>> controlValues;
            for (const Value& v : set) {
                const auto r = static_cast<float>(rate);
                controlValues.emplace_back(
                    v.port, v.sampleRate ? std::clamp(v.value, v.fractionMinimum * r, v.fractionMaximum * r)
                                         : v.value);
            }
            return renderInChild(uri, rate, controlValues,
                                 static_cast<uint64_t>(std::max<int64_t>(frames, 0)), source, sink, cancel,
                                 progress, why);
        };
    }

private:
    void setPortValue(const char* symbol, const void* value, uint32_t size, uint32_t type)
    {
        float v = 0.0f;
        if (type == w_.urids.id(LV2_ATOM__Float) && size == sizeof(float))
            v = *static_cast<const float*>(value);
        else if (type == w_.urids.id(LV2_ATOM__Double) && size == sizeof(double))
            v = static_cast<float>(*static_cast<const double*>(value));
        else if (type == w_.urids.id(LV2_ATOM__Int) && size == sizeof(int32_t))
            v = static_cast<float>(*static_cast<const int32_t*>(value));
        else
            return;
        const QString s = QString::fromUtf8(symbol);
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].symbol == s && std::isfinite(v))
                values[i] = std::clamp(v, controls[i].minimum, controls[i].maximum);
    }

    World& w_;
    std::string uri_;
    double rate_;  // the rate the controls' bounds in Hz are for
    std::vector<LilvNode*> presetNodes_;
};

// The built-in equaliser: five peaking bands, gains in dB.
class Equalizer : public Plugin {
public:
    static constexpr double kFrequencies[5] = {100, 300, 1000, 3000, 10000};
    Equalizer()
    {
        name = QStringLiteral("KarmaFX Equalizer");
        vendor = QStringLiteral("KX7");
        version = 100;
        static const char* const names[5] = {"100 Hz", "300 Hz", "1 kHz", "3 kHz", "10 kHz"};
        for (uint32_t i = 0; i < 5; ++i) {
            Control c;
            c.symbol = QStringLiteral("band%1").arg(i + 1);
            c.name = QString::fromLatin1(names[i]);
            c.minimum = -12.0f;
            c.maximum = 12.0f;
            c.port = i;
            controls.push_back(c);
        }
        values.assign(5, 0.0f);
        programs = QStringList{QStringLiteral("Neutre"), QStringLiteral("Basses"), QStringLiteral("Voix"),
                               QStringLiteral("Brillance")};
    }
    bool selectProgram(int program) override
    {
        static const float table[4][5] = {
            {0, 0, 0, 0, 0}, {6, 3, 0, 0, 0}, {-3, 0, 3, 2, 0}, {0, 0, 0, 3, 6}};
        if (program < 0 || program >= 4)
            return false;
        values.assign(table[program], table[program] + 5);
        return true;
    }
    Processor processor() const override
    {
        const std::vector<float> gains = values;
        return [gains](int64_t frames, int rate, const StereoSource& source, const StereoSink& sink,
                       const std::atomic<bool>& cancel, const std::function<void(int)>& progress,
                       QString&) -> int32_t {
            std::vector<Biquad> chain;
            for (size_t c = 0; c < 2; ++c)
                for (size_t b = 0; b < gains.size(); ++b)
                    if (kFrequencies[b] < rate / 2.0)
                        chain.push_back(Biquad::peaking(rate, kFrequencies[b], 1.0, gains[b]));
            const size_t perChannel = chain.size() / 2;
            constexpr int64_t kStretch = 1 << 16;
            std::vector<float> stereo(static_cast<size_t>(std::min(frames, kStretch)) * 2);
            for (int64_t at = 0; at < frames; at += kStretch) {
                if (cancel)
                    return 0;
                const int64_t n = std::min(kStretch, frames - at);
                source(at, n, stereo.data());
                for (int64_t f = 0; f < n; ++f)
                    for (size_t c = 0; c < 2; ++c) {
                        float v = stereo[f * 2 + c];
                        for (size_t k = 0; k < perChannel; ++k)
                            v = chain[c * perChannel + k].run(v);
                        stereo[f * 2 + c] = v;
                    }
                if (!sink(at, n, stereo.data()))
                    return -100;
                progress(static_cast<int>((at + n) * 100 / frames));
            }
            return 0;
        };
    }
};

// The generic panel: its rows of controls in a scroll area whose natural size is that of the
// rows, so that a window gives it all the room it needs when it can and scroll bars when the
// screen is too small for a plug-in of many controls.
class PanelArea : public QScrollArea {
public:
    PanelArea()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    QSize sizeHint() const override
    {
        const QSize rows = widget() != nullptr ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return rows + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override
    {
        // Room for a row and the scroll bars, however many the rows.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return QSize(4 * bar, 3 * bar);
    }
};

}  // namespace

Biquad Biquad::peaking(double rate, double frequency, double q, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * frequency / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    Biquad b;
    b.b0 = (1.0 + alpha * a) / a0;
    b.b1 = -2.0 * std::cos(w0) / a0;
    b.b2 = (1.0 - alpha * a) / a0;
    b.a1 = b.b1;
    b.a2 = (1.0 - alpha / a) / a0;
    return b;
}

Biquad Biquad::lowShelf(double rate, double frequency, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * frequency / rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);  // shelf slope 1
    const double sa = 2.0 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) + (a - 1) * cw + sa;
    Biquad b;
    b.b0 = a * ((a + 1) - (a - 1) * cw + sa) / a0;
    b.b1 = 2 * a * ((a - 1) - (a + 1) * cw) / a0;
    b.b2 = a * ((a + 1) - (a - 1) * cw - sa) / a0;
    b.a1 = -2 * ((a - 1) + (a + 1) * cw) / a0;
    b.a2 = ((a + 1) + (a - 1) * cw - sa) / a0;
    return b;
}

std::vector<std::pair<QString, QString>> installed()
{
    std::vector<TrialItem> hostable = hostableItems({}).value_or(std::vector<TrialItem>());
    return offered(hostable, trialReasons(hostable, true));
}

namespace {

// A listing's thread outlives its listing by the end of the lilv step it is in (the world's load,
// one plug-in's check) and the kill of its trials: the listing does not wait for it, so that
// closing the list never holds the interface thread. Such threads are joined as the application
// ends (or, without one, as the program does), before anything they use goes.
struct Leftovers {
    std::mutex mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<const std::atomic<bool>>>> threads;
};

Leftovers& leftovers()
{
    static auto* l = new Leftovers;
    return *l;
}

void joinLeftovers()
{
    std::vector<std::pair<std::thread, std::shared_ptr<const std::atomic<bool>>>> threads;
    {
        const std::lock_guard<std::mutex> lock(leftovers().mutex);
        threads.swap(leftovers().threads);
    }
    for (auto& [t, ended] : threads)
        t.join();
}

// Keeps the thread to join later; joins at once those that have ended.
void leave(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended)
{
    static const struct AtExit {
        ~AtExit() { joinLeftovers(); }
    } atExit;
    std::vector<std::thread> toJoin;
    {
        const std::lock_guard<std::mutex> lock(leftovers().mutex);
        auto& threads = leftovers().threads;
        threads.emplace_back(std::move(thread), std::move(ended));
        for (auto it = threads.begin(); it != threads.end();) {
            if (*it->second) {
                toJoin.push_back(std::move(it->first));
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : toJoin)
        t.join();
    if (QCoreApplication::instance() != nullptr) {
        qRemovePostRoutine(joinLeftovers);
        qAddPostRoutine(joinLeftovers);
    }
}

}  // namespace

// The listing's state its thread shares: the stop pipe (closed when both are done with it), and
// whether the listing still wants to hear (alive, written on the context's thread under posting,
// so that the thread never posts to a context that is going).
struct Listing::Run {
    std::mutex posting;
    bool alive = true;
    int stop[2] = {-1, -1};
    std::thread watcher;
    QMetaObject::Connection contextGone;
    // Set by the thread as it ends: joining it then costs nothing.
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    ~Run()
    {
        for (int fd : stop)
            if (fd >= 0)
                ::close(fd);
    }
    // Runs f on the context's thread, queued, while the listing lives.
    void post(QObject* context, std::function<void()> f, const std::shared_ptr<Run>& self)
    {
        const std::lock_guard<std::mutex> lock(posting);
        if (!alive)
            return;
        QMetaObject::invokeMethod(
            context,
            [self, f = std::move(f)] {
                if (self->alive)
                    f();
            },
            Qt::QueuedConnection);
    }
};

Listing::Listing(QObject* context, Progress progress, Done done, LeftOut leftOut)
    : run_(std::make_shared<Run>())
{
    // Nothing of lilv here: the world's load and the plug-ins' checks are the thread's.
    if (::pipe2(run_->stop, O_CLOEXEC) != 0)
        run_->stop[0] = run_->stop[1] = -1;
    const std::shared_ptr<Run> run = run_;
    // A context that goes first (its window closed under the listing) is never posted to again.
    run_->contextGone = QObject::connect(context, &QObject::destroyed, [run] {
        const std::lock_guard<std::mutex> lock(run->posting);
        run->alive = false;
    });
    run_->watcher = std::thread(
        [run, context, progress = std::move(progress), done = std::move(done), leftOut = std::move(leftOut)] {
            const auto stop = [&run] { return stopped(run->stop[0]); };
            if (std::optional<std::vector<TrialItem>> items = hostableItems(stop)) {
                prepareItems(*items);
                const auto toTell = [&](size_t tried, size_t total) {
                    run->post(
                        context,
                        [progress, tried, total] {
                            if (progress)
                                progress(static_cast<int>(tried), static_cast<int>(total));
                        },
                        run);
                };
                const std::vector<std::optional<QString>> found =
                    settleTrials(*items, true, run->stop[0], toTell);
                std::vector<std::pair<QString, QString>> list = offered(*items, keepTrials(*items, found));
                // The world is made by now; its left-out bundles never change.
                if (QStringList bundles = leftOutBundles(); !bundles.isEmpty() && leftOut && !stop())
                    run->post(
                        context, [leftOut, bundles = std::move(bundles)] { leftOut(bundles); }, run);
                if (!stop())
                    run->post(
                        context,
                        [done, list = std::move(list)] {
                            if (done)
                                done(list);
                        },
                        run);
            }
            *run->ended = true;
        });
}

Listing::~Listing()
{
    {
        const std::lock_guard<std::mutex> lock(run_->posting);
        run_->alive = false;
    }
    QObject::disconnect(run_->contextGone);
    if (run_->stop[1] >= 0) {
        const char stop = 0;
        while (::write(run_->stop[1], &stop, 1) < 0 && errno == EINTR) {
        }
    }
    if (run_->watcher.joinable())
        leave(std::move(run_->watcher), run_->ended);
}

std::unique_ptr<Plugin> loadLv2(const QString& nameOrUri, int rate, Refusal* refusal)
{
    Refusal why;
    std::unique_ptr<Plugin> loaded = [&]() -> std::unique_ptr<Plugin> {
        why.name = nameOrUri;
        if (nameOrUri.isEmpty()) {
            why.reason = QStringLiteral("aucun effet n'est nommé");
            return nullptr;
        }
        // Held while the world is read, not while the trial runs; a listing's thread surveying
        // the plug-ins lets it in between two of them.
        std::unique_lock<std::mutex> lock(lilvLock());
        World& w = world();
        const LilvPlugins* all = lilv_world_get_all_plugins(w.world);
        const LilvPlugin* chosen = nullptr;
        LILV_FOREACH(plugins, i, all)
        {
            const LilvPlugin* p = lilv_plugins_get(all, i);
            if (QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(p))) == nameOrUri) {
                chosen = p;
                break;
            }
            if (chosen == nullptr && takeText(lilv_plugin_get_name(p)) == nameOrUri)
                chosen = p;
        }
        if (chosen == nullptr) {
            why.reason = QStringLiteral("il n'est pas installé");
            return nullptr;
        }
        why.name = takeText(lilv_plugin_get_name(chosen));
        if (why.name.isEmpty())
            why.name = nameOrUri;
        std::vector<Control> controls;
        PortPlan plan;
        why.reason = refusalOf(w, chosen, plan, controls, rate > 0 ? rate : kTrialRate);
        if (!why.reason.isEmpty())
            return nullptr;
        // Tried out of process first: one that fails there would fail, or end the program, here.
        std::vector<TrialItem> trial{trialItem(chosen, plan, controls)};
        lock.unlock();
        why.reason = trialReasons(trial, false).front();
        if (!why.reason.isEmpty())
            return nullptr;
        lock.lock();
        auto plugin = std::make_unique<Lv2Plugin>(w, chosen, rate > 0 ? rate : kTrialRate);
        plugin->name = why.name;
        plugin->vendor = takeText(lilv_plugin_get_author_name(chosen));
        const LilvNode* uri = lilv_plugin_get_uri(chosen);
        plugin->version = takeInt(lilv_world_get(w.world, uri, w.minorVersion, nullptr)) * 100 +
                          takeInt(lilv_world_get(w.world, uri, w.microVersion, nullptr));
        plugin->controls = std::move(controls);
        for (const Control& c : plugin->controls)
            plugin->values.push_back(c.defaultValue);
        return plugin;
    }();
    if (refusal != nullptr)
        *refusal = loaded ? Refusal{} : why;
    return loaded;
}

std::unique_ptr<Plugin> makeEqualizer()
{
    return std::make_unique<Equalizer>();
}

namespace {

// A control's value as the panel shows it: a frequency in whole Hz (a fraction of one below 100).
QString shownValue(const Control& c, float v)
{
    if (!c.sampleRate)
        return QString::number(v, 'g', 4);
    const QString hz = std::fabs(v) >= 100.0f ? QString::number(std::lround(v)) : QString::number(v, 'g', 3);
    return hz + QStringLiteral(" Hz");
}

}  // namespace

QWidget* makePanel(Plugin& plugin)
{
    auto* panel = new PanelArea;
    panel->setObjectName(QStringLiteral("PanneauPlugIn"));
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("ControlesPlugIn"));
    auto* grid = new QGridLayout(rows);
    constexpr int kSteps = 1000;
    for (size_t i = 0; i < plugin.controls.size(); ++i) {
        const Control& c = plugin.controls[i];
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(c.name, rows), row, 0);
        float* value = &plugin.values[i];
        if (c.toggled) {
            auto* box = new QCheckBox(rows);
            box->setObjectName(c.symbol);
            box->setChecked(*value > 0.0f);
            QObject::connect(box, &QCheckBox::toggled, panel,
                             [value](bool on) { *value = on ? 1.0f : 0.0f; });
            grid->addWidget(box, row, 1);
        } else if (c.integer) {
            auto* spin = new QSpinBox(rows);
            spin->setObjectName(c.symbol);
            spin->setRange(static_cast<int>(std::ceil(c.minimum)), static_cast<int>(std::floor(c.maximum)));
            if (c.sampleRate)
                spin->setSuffix(QStringLiteral(" Hz"));
            spin->setValue(static_cast<int>(std::lround(*value)));
            QObject::connect(spin, &QSpinBox::valueChanged, panel,
                             [value](int v) { *value = static_cast<float>(v); });
            grid->addWidget(spin, row, 1);
        } else {
            auto* slider = new QSlider(Qt::Horizontal, rows);
            slider->setObjectName(c.symbol);
            slider->setRange(0, kSteps);
            slider->setMinimumWidth(200);
            auto* shown = new QLabel(rows);
            shown->setObjectName(c.symbol + QStringLiteral("_valeur"));
            const float lo = c.minimum;
            const float span = c.maximum - c.minimum;
            auto show = [shown, value, c] { shown->setText(shownValue(c, *value)); };
            slider->setValue(span > 0 ? static_cast<int>(std::lround((*value - lo) / span * kSteps)) : 0);
            show();
            QObject::connect(slider, &QSlider::valueChanged, panel, [value, lo, span, show](int v) {
                *value = lo + span * static_cast<float>(v) / kSteps;
                show();
            });
            grid->addWidget(slider, row, 1);
            grid->addWidget(shown, row, 2);
        }
    }
    panel->setWidget(rows);
    panel->resize(panel->sizeHint());
    return panel;
}

void refreshPanel(QWidget* panel, const Plugin& plugin)
{
    if (panel == nullptr)
        return;
    for (size_t i = 0; i < plugin.controls.size(); ++i) {
        const Control& c = plugin.controls[i];
        const float v = plugin.values[i];
        if (auto* box = panel->findChild<QCheckBox*>(c.symbol)) {
            const QSignalBlocker quiet(box);
            box->setChecked(v > 0.0f);
        } else if (auto* spin = panel->findChild<QSpinBox*>(c.symbol)) {
            const QSignalBlocker quiet(spin);
            spin->setValue(static_cast<int>(std::lround(v)));
        } else if (auto* slider = panel->findChild<QSlider*>(c.symbol)) {
            const QSignalBlocker quiet(slider);
            const float span = c.maximum - c.minimum;
            slider->setValue(
                span > 0 ? static_cast<int>(std::lround((v - c.minimum) / span * slider->maximum())) : 0);
            if (auto* shown = panel->findChild<QLabel*>(c.symbol + QStringLiteral("_valeur")))
                shown->setText(shownValue(c, v));
        }
    }
}

}  // namespace soundeditor::plugins
