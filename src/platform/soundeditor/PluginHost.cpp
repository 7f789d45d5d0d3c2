// LV2 hosting through lilv, the built-in equaliser and the generic control panel.
#include "platform/soundeditor/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

namespace soundeditor::plugins {

namespace {

constexpr uint32_t kBlock = 1024;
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

// One lilv world for the run, made on first use from the search path in force then.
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

    World()
    {
        world = lilv_world_new();
        lilv_world_load_all(world);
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
    std::vector<uint32_t> unconnected;  // optional ports of other kinds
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

PortPlan planPorts(World& w, const LilvPlugin* plugin, std::vector<Control>& controls)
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
            c.minimum = std::isfinite(mins[i]) ? mins[i] : 0.0f;
            c.maximum = std::isfinite(maxs[i]) ? maxs[i] : (c.toggled ? 1.0f : c.minimum + 1.0f);
            if (c.maximum < c.minimum)
                std::swap(c.maximum, c.minimum);
            c.defaultValue = std::isfinite(defs[i]) ? std::clamp(defs[i], c.minimum, c.maximum) : c.minimum;
            controls.push_back(c);
        } else if (lilv_port_is_a(plugin, port, w.controlPort) && out) {
            plan.controlOut.push_back(i);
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
            plan.unconnected.push_back(i);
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
    const size_t ins = plan.audioIn.size();
    if (plan.refusal.isEmpty() && !((ins == 2 || ins == 1) && plan.audioOut.size() == ins))
        plan.refusal = QStringLiteral(
                           "il a %1 entrée(s) et %2 sortie(s) audio: seuls les effets mono (1 et 1) "
                           "ou stéréo (2 et 2) s'appliquent")
                           .arg(ins)
                           .arg(plan.audioOut.size());
    return plan;
}

// The first feature the plug-in requires and the host does not give, as its URI; empty when none.
QString missingFeature(const LilvPlugin* plugin)
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    QString missing;
    LILV_FOREACH(nodes, i, required)
    {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(required, i));
        if (missing.isEmpty() && std::string(uri) != LV2_URID__map)
            missing = QString::fromUtf8(uri);
    }
    lilv_nodes_free(required);
    return missing;
}

// Why this host cannot run the plug-in, for the user; empty when it can.
QString refusalOf(World& w, const LilvPlugin* plugin, PortPlan& plan, std::vector<Control>& controls)
{
    const QString feature = missingFeature(plugin);
    if (!feature.isEmpty())
        return QStringLiteral("il demande une fonction que ce programme n'offre pas (%1)").arg(feature);
    plan = planPorts(w, plugin, controls);
    return plan.refusal;
}

class Lv2Plugin : public Plugin {
public:
    Lv2Plugin(World& w, const LilvPlugin* plugin, PortPlan plan)
        : w_(w), plugin_(plugin), plan_(std::move(plan))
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
        World* w = &w_;
        const LilvPlugin* plugin = plugin_;
        PortPlan plan = plan_;
        std::vector<std::pair<uint32_t, float>> controlValues;
        for (size_t i = 0; i < controls.size(); ++i)
            controlValues.emplace_back(controls[i].port, values[i]);
        // Mapped here: the worker then maps nothing.
        struct {
            LV2_URID sequence;
            LV2_URID chunk;
        } atomIds{w_.urids.id(LV2_ATOM__Sequence), w_.urids.id(LV2_ATOM__Chunk)};
        return [w, plugin, plan, controlValues, atomIds](
                   std::vector<float>& stereo, int rate, const std::atomic<bool>& cancel,
                   const std::function<void(int)>& progress) -> int32_t {
            const size_t frames = stereo.size() / 2;
            // A mono plug-in runs once per channel, each run with an instance of its own.
            const size_t runs = plan.audioIn.size() == 1 ? 2 : 1;
            const size_t width = plan.audioIn.size();
            for (size_t run = 0; run < runs; ++run) {
                LilvInstance* inst = lilv_plugin_instantiate(plugin, rate, w->features);
                if (inst == nullptr)
                    return -100;
                std::vector<float> controlsIn(controlValues.size());
                for (size_t i = 0; i < controlValues.size(); ++i) {
                    controlsIn[i] = controlValues[i].second;
                    lilv_instance_connect_port(inst, controlValues[i].first, &controlsIn[i]);
                }
                std::vector<float> controlsOut(plan.controlOut.size());
                for (size_t i = 0; i < plan.controlOut.size(); ++i)
                    lilv_instance_connect_port(inst, plan.controlOut[i], &controlsOut[i]);
                for (uint32_t p : plan.unconnected)
                    lilv_instance_connect_port(inst, p, nullptr);
                // Message buffers, 8-byte aligned as atoms are.
                std::vector<std::vector<uint64_t>> atomsIn;
                std::vector<std::vector<uint64_t>> atomsOut;
                for (const auto& [p, size] : plan.atomIn) {
                    atomsIn.emplace_back((size + 7) / 8);
                    lilv_instance_connect_port(inst, p, atomsIn.back().data());
                }
                for (const auto& [p, size] : plan.atomOut) {
                    atomsOut.emplace_back((size + 7) / 8);
                    lilv_instance_connect_port(inst, p, atomsOut.back().data());
                }
                // Before each run: the inputs an empty sequence, the outputs their whole room.
                auto preparerMessages = [&] {
                    for (auto& b : atomsIn) {
                        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(b.data());
                        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                        seq->atom.type = atomIds.sequence;
                        seq->body.unit = 0;
                        seq->body.pad = 0;
                    }
                    for (auto& b : atomsOut) {
                        auto* atom = reinterpret_cast<LV2_Atom*>(b.data());
                        atom->size = static_cast<uint32_t>(b.size() * 8 - sizeof(LV2_Atom));
                        atom->type = atomIds.chunk;
                    }
                };
                std::vector<std::vector<float>> in(width, std::vector<float>(kBlock));
                std::vector<std::vector<float>> out(width, std::vector<float>(kBlock));
                for (size_t c = 0; c < width; ++c) {
                    lilv_instance_connect_port(inst, plan.audioIn[c], in[c].data());
                    lilv_instance_connect_port(inst, plan.audioOut[c], out[c].data());
                }
                lilv_instance_activate(inst);
                for (size_t done = 0; done < frames && !cancel; done += kBlock) {
                    const auto n = static_cast<uint32_t>(std::min<size_t>(kBlock, frames - done));
                    for (uint32_t f = 0; f < n; ++f)
                        for (size_t c = 0; c < width; ++c)
                            in[c][f] = stereo[(done + f) * 2 + (runs == 2 ? run : c)];
                    preparerMessages();
                    lilv_instance_run(inst, n);
                    for (uint32_t f = 0; f < n; ++f)
                        for (size_t c = 0; c < width; ++c)
                            stereo[(done + f) * 2 + (runs == 2 ? run : c)] = out[c][f];
                    progress(static_cast<int>((run * frames + done + n) * 100 / (runs * frames)));
                }
                lilv_instance_deactivate(inst);
                lilv_instance_free(inst);
            }
            return 0;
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
    const LilvPlugin* plugin_;
    PortPlan plan_;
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
        return [gains](std::vector<float>& stereo, int rate, const std::atomic<bool>& cancel,
                       const std::function<void(int)>& progress) -> int32_t {
            std::vector<Biquad> chain;
            for (size_t c = 0; c < 2; ++c)
                for (size_t b = 0; b < gains.size(); ++b)
                    if (kFrequencies[b] < rate / 2.0)
                        chain.push_back(Biquad::peaking(rate, kFrequencies[b], 1.0, gains[b]));
            const size_t perChannel = chain.size() / 2;
            const size_t frames = stereo.size() / 2;
            for (size_t f = 0; f < frames; ++f) {
                for (size_t c = 0; c < 2; ++c) {
                    float v = stereo[f * 2 + c];
                    for (size_t k = 0; k < perChannel; ++k)
                        v = chain[c * perChannel + k].run(v);
                    stereo[f * 2 + c] = v;
                }
                if ((f & 0xFFFF) == 0) {
                    if (cancel)
                        return 0;
                    progress(static_cast<int>(f * 100 / frames));
                }
            }
            return 0;
        };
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
    World& w = world();
    std::vector<std::pair<QString, QString>> list;
    const LilvPlugins* all = lilv_world_get_all_plugins(w.world);
    LILV_FOREACH(plugins, i, all)
    {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        PortPlan plan;
        std::vector<Control> controls;
        if (!refusalOf(w, p, plan, controls).isEmpty())
            continue;
        list.emplace_back(takeText(lilv_plugin_get_name(p)),
                          QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(p))));
    }
    std::sort(list.begin(), list.end());
    return list;
}

std::unique_ptr<Plugin> loadLv2(const QString& nameOrUri, Refusal* refusal)
{
    Refusal why;
    std::unique_ptr<Plugin> loaded = [&]() -> std::unique_ptr<Plugin> {
        why.name = nameOrUri;
        if (nameOrUri.isEmpty()) {
            why.reason = QStringLiteral("aucun effet n'est nommé");
            return nullptr;
        }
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
        why.reason = refusalOf(w, chosen, plan, controls);
        if (!why.reason.isEmpty())
            return nullptr;
        // A plug-in that cannot make an instance here would fail at every application.
        LilvInstance* essai = lilv_plugin_instantiate(chosen, 48000.0, w.features);
        if (essai == nullptr) {
            why.reason = QStringLiteral("il refuse de démarrer");
            return nullptr;
        }
        lilv_instance_free(essai);
        auto plugin = std::make_unique<Lv2Plugin>(w, chosen, std::move(plan));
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

QWidget* makePanel(Plugin& plugin)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanneauPlugIn"));
    auto* grid = new QGridLayout(panel);
    constexpr int kSteps = 1000;
    for (size_t i = 0; i < plugin.controls.size(); ++i) {
        const Control& c = plugin.controls[i];
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(c.name, panel), row, 0);
        float* value = &plugin.values[i];
        if (c.toggled) {
            auto* box = new QCheckBox(panel);
            box->setObjectName(c.symbol);
            box->setChecked(*value > 0.0f);
            QObject::connect(box, &QCheckBox::toggled, panel,
                             [value](bool on) { *value = on ? 1.0f : 0.0f; });
            grid->addWidget(box, row, 1);
        } else if (c.integer) {
            auto* spin = new QSpinBox(panel);
            spin->setObjectName(c.symbol);
            spin->setRange(static_cast<int>(std::ceil(c.minimum)), static_cast<int>(std::floor(c.maximum)));
            spin->setValue(static_cast<int>(std::lround(*value)));
            QObject::connect(spin, &QSpinBox::valueChanged, panel,
                             [value](int v) { *value = static_cast<float>(v); });
            grid->addWidget(spin, row, 1);
        } else {
            auto* slider = new QSlider(Qt::Horizontal, panel);
            slider->setObjectName(c.symbol);
            slider->setRange(0, kSteps);
            slider->setMinimumWidth(200);
            auto* shown = new QLabel(panel);
            shown->setObjectName(c.symbol + QStringLiteral("_valeur"));
            const float lo = c.minimum;
            const float span = c.maximum - c.minimum;
            auto show = [shown, value] { shown->setText(QString::number(*value, 'g', 4)); };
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
    panel->adjustSize();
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
                shown->setText(QString::number(v, 'g', 4));
        }
    }
}

}  // namespace soundeditor::plugins
