// Every mono plug-in of the system's packages (swh-lv2, x42-plugins and whatever else the machine
// holds in /usr/lib/lv2) applied by the editor to a stereo sound, one instance per channel in its
// render process: the result is, bit for bit, what the same plug-in renders through lilv in a
// process of its own, with the same control values, blocks and latency compensation, both
// instances made in a fresh process (an allocator handing out fresh memory, as a process at its
// start does). Some of these plug-ins (swh-lv2's DC offset remover among them) never set the state
// their activation was meant to clear: a second instance made from memory the process used before
// would start its channel from whatever that memory held.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/PluginHost.h"
#include "support/Attente.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;

namespace {

constexpr const char* kSystemLv2 = "/usr/lib/lv2";
constexpr uint32_t kBlock = 256;

QByteArray floatsBytes(const std::vector<float>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()),
                      static_cast<qsizetype>(v.size() * sizeof(float)));
}

std::vector<float> bytesFloats(const QByteArray& bytes)
{
    std::vector<float> v(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(float));
    return v;
}

// The interleaved samples of a float WAV file's data chunk.
std::vector<float> wavSamples(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.constData() + at + 4, 4);
        if (bytes.mid(at, 4) == "data")
            return bytesFloats(bytes.mid(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return {};
}

// The URIs of the plug-ins of the world with one audio input and one audio output, read from their
// descriptions (no plug-in code runs).
QStringList monoPlugins()
{
    LilvWorld* world = lilv_world_new();
    LilvNode* no = lilv_new_bool(world, false);
    lilv_world_set_option(world, LILV_OPTION_DYN_MANIFEST, no);
    lilv_node_free(no);
    lilv_world_load_all(world);
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(world, LV2_CORE__OutputPort);
    QStringList uris;
    const LilvPlugins* all = lilv_world_get_all_plugins(world);
    LILV_FOREACH(plugins, i, all)
    {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        if (lilv_plugin_get_num_ports_of_class(p, audio, input, nullptr) == 1 &&
            lilv_plugin_get_num_ports_of_class(p, audio, output, nullptr) == 1)
            uris << QString::fromUtf8(lilv_node_as_uri(lilv_plugin_get_uri(p)));
    }
    lilv_node_free(output);
    lilv_node_free(input);
    lilv_node_free(audio);
    lilv_world_free(world);
    return uris;
}

// The in-process render of the reference process: the mono plug-in of uri over the interleaved
// stereo input at rate, an instance per channel, both made and activated before the first run, in
// blocks of kBlock frames (the last one padded with silence), the control inputs at the values
// given by port, the latency the first instance reports after its first run compensated (that many
// frames of silence fed past the end, and the first that many frames dropped). Empty when the
// plug-in makes no instance.
std::vector<float> renderInProcess(const std::string& uri,
                                   int rate,
                                   const std::vector<float>& input,
                                   const std::map<uint32_t, float>& values)
{
    // Everything the world holds goes with it, on every return: the process's leak checker counts
    // what is left.
    const std::unique_ptr<LilvWorld, void (*)(LilvWorld*)> owner(lilv_world_new(), lilv_world_free);
    LilvWorld* world = owner.get();
    std::vector<std::unique_ptr<LilvNode, void (*)(LilvNode*)>> nodes;
    const auto node = [&](const char* u) {
        nodes.emplace_back(lilv_new_uri(world, u), lilv_node_free);
        return nodes.back().get();
    };
    LilvNode* no = lilv_new_bool(world, false);
    lilv_world_set_option(world, LILV_OPTION_DYN_MANIFEST, no);
    lilv_node_free(no);
    lilv_world_load_all(world);
    LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    lilv_node_free(uriNode);
    if (plugin == nullptr)
        return {};
    static std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char* u) {
                         return ids.emplace(u, static_cast<LV2_URID>(ids.size() + 1)).first->second;
                     }};
    const int32_t block = kBlock;
    const float sampleRate = static_cast<float>(rate);
    const auto id = [&](const char* u) { return map.map(nullptr, u); };
    const LV2_URID atomInt = id(LV2_ATOM__Int);
    LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt, &block},
        {LV2_OPTIONS_INSTANCE, 0, id(LV2_PARAMETERS__sampleRate), sizeof(float), id(LV2_ATOM__Float),
         &sampleRate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
    LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature fixed{LV2_BUF_SIZE__fixedBlockLength, nullptr};
    LV2_Feature powerOf2{LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
    const LV2_Feature* features[] = {&mapFeature, &bounded, &fixed, &powerOf2, &optionsFeature, nullptr};
    const LV2_URID sequence = id(LV2_ATOM__Sequence);
    const LV2_URID chunk = id(LV2_ATOM__Chunk);

    LilvNode* audio = node(LV2_CORE__AudioPort);
    LilvNode* control = node(LV2_CORE__ControlPort);
    LilvNode* atom = node(LV2_ATOM__AtomPort);
    LilvNode* inputClass = node(LV2_CORE__InputPort);
    LilvNode* minimumSize = node(LV2_RESIZE_PORT__minimumSize);
    LilvNode* reportsLatency = node(LV2_CORE__reportsLatency);
    LilvNode* latencyDesignation = node(LV2_CORE__latency);
    LilvNode* outputClass = node(LV2_CORE__OutputPort);
    const LilvPort* designated = lilv_plugin_get_port_by_designation(plugin, outputClass, latencyDesignation);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());

    struct Run {
        LilvInstance* instance = nullptr;
        std::vector<float> in = std::vector<float>(kBlock), out = std::vector<float>(kBlock);
        std::vector<float> controls, controlsOut;
        std::vector<std::vector<float>> silent;
        std::vector<std::vector<uint64_t>> atomsIn, atomsOut;
        float* latency = nullptr;
    };
    Run runs[2];
    for (Run& r : runs) {
        r.instance = lilv_plugin_instantiate(plugin, rate, features);
        if (r.instance == nullptr) {
            if (&r != &runs[0])
                lilv_instance_free(runs[0].instance);
            return {};
        }
        r.controls.resize(ports);
        r.controlsOut.resize(ports);
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool in = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audio)) {
                lilv_instance_connect_port(r.instance, i, in ? r.in.data() : r.out.data());
            } else if (lilv_port_is_a(plugin, port, control) && in) {
                const auto v = values.find(i);
                r.controls[i] = v != values.end() ? v->second : defaults[i];
                lilv_instance_connect_port(r.instance, i, &r.controls[i]);
            } else if (lilv_port_is_a(plugin, port, control)) {
                lilv_instance_connect_port(r.instance, i, &r.controlsOut[i]);
                if (r.latency == nullptr &&
                    (lilv_port_has_property(plugin, port, reportsLatency) || designated == port))
                    r.latency = &r.controlsOut[i];
            } else if (lilv_port_is_a(plugin, port, atom)) {
                uint32_t size = 8192;
                LilvNodes* sizes = lilv_port_get_value(plugin, port, minimumSize);
                LILV_FOREACH(nodes, k, sizes)
                {
                    const LilvNode* v = lilv_nodes_get(sizes, k);
                    if (lilv_node_is_int(v) && lilv_node_as_int(v) > 0)
                        size = std::max(size, static_cast<uint32_t>(lilv_node_as_int(v)));
                }
                lilv_nodes_free(sizes);
                auto& buffers = in ? r.atomsIn : r.atomsOut;
                buffers.emplace_back((size + 7) / 8);
                lilv_instance_connect_port(r.instance, i, buffers.back().data());
            } else {
                r.silent.emplace_back(kBlock, 0.0f);
                lilv_instance_connect_port(r.instance, i, r.silent.back().data());
            }
        }
        lilv_instance_activate(r.instance);
    }
    const uint64_t frames = input.size() / 2;
    std::vector<float> output(input.size());
    uint64_t latency = 0;
    uint64_t total = frames;
    for (uint64_t done = 0; done < total; done += kBlock) {
        for (size_t c = 0; c < 2; ++c) {
            Run& r = runs[c];
            for (uint32_t f = 0; f < kBlock; ++f)
                r.in[f] = done + f < frames ? input[(done + f) * 2 + c] : 0.0f;
            for (auto& b : r.atomsIn) {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(b.data());
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequence;
                seq->body.unit = 0;
                seq->body.pad = 0;
            }
            for (auto& b : r.atomsOut) {
                auto* a = reinterpret_cast<LV2_Atom*>(b.data());
                a->size = static_cast<uint32_t>(b.size() * 8 - sizeof(LV2_Atom));
                a->type = chunk;
            }
            lilv_instance_run(r.instance, kBlock);
        }
        if (done == 0 && runs[0].latency != nullptr && std::isfinite(*runs[0].latency) &&
            *runs[0].latency >= 0.5f && *runs[0].latency <= 60.0f * rate) {
            latency = static_cast<uint64_t>(std::lround(*runs[0].latency));
            total = frames + latency;
        }
        for (uint64_t j = std::max(done, latency) - latency; j + latency < std::min(done + kBlock, total);
             ++j)
            for (size_t c = 0; c < 2; ++c)
                output[j * 2 + c] = runs[c].out[j + latency - done];
    }
    for (Run& r : runs) {
        lilv_instance_deactivate(r.instance);
        lilv_instance_free(r.instance);
    }
    return output;
}

}  // namespace

// The reference process the test below starts for each plug-in (with an allocator that hands out
// zeroed memory): the in-process render of the plug-in named by KX7_REFERENCE_URI at
// KX7_REFERENCE_RATE over the stereo floats of entree.f32 of the folder KX7_REFERENCE_DOSSIER,
// the control values of valeurs.txt ("<port> <value>" lines), into sortie.f32.
TEST(RenduMono, DISABLED_Reference)
{
    const QString folder = qEnvironmentVariable("KX7_REFERENCE_DOSSIER");
    QFile in(folder + QStringLiteral("/entree.f32"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile valuesFile(folder + QStringLiteral("/valeurs.txt"));
    ASSERT_TRUE(valuesFile.open(QIODevice::ReadOnly));
    std::map<uint32_t, float> values;
    for (const QByteArray& line : valuesFile.readAll().split('\n'))
        if (const QList<QByteArray> fields = line.split(' '); fields.size() == 2)
            values[fields[0].toUInt()] = fields[1].toFloat();
    const std::vector<float> output = renderInProcess(qEnvironmentVariable("KX7_REFERENCE_URI").toStdString(),
                                                      qEnvironmentVariableIntValue("KX7_REFERENCE_RATE"),
                                                      bytesFloats(in.readAll()), values);
    ASSERT_FALSE(output.empty()) << "no instance";
    QFile out(folder + QStringLiteral("/sortie.f32"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(floatsBytes(output));
}

TEST(RenduMono, EveryMonoPluginOnAStereoSoundAppliesAsAnInProcessRender)
{
    if (!QDir(QString::fromLatin1(kSystemLv2)).exists(QStringLiteral("dc_remove-swh.lv2")))
        GTEST_SKIP() << "swh-lv2 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("LV2_PATH", kSystemLv2);
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
    const QStringList mono = monoPlugins();
    ASSERT_TRUE(mono.contains(QStringLiteral("http://plugin.org.uk/swh-plugins/dcRemove")));

    ActiveSoundEditor e;
    EventLog log{e};
    soundeditor::SoundEffects& fx = e.Effects;
    // What the program offers of them: those it cannot host (features, ports) or that failed their
    // trial are not applied.
    QStringList offered;
    for (const auto& [name, uri] : fx.VstInstalled())
        if (mono.contains(uri))
            offered << uri;
    ASSERT_GT(offered.size(), 40);

    // Two channels unlike each other, each with an offset (the editor's own run of swh-lv2's DC
    // offset remover at 44.1 kHz is Frm_Main_Editor_PlugInMono_x11_test's).
    for (const int rate : {48000}) {
        SCOPED_TRACE(rate);
        const QString sound = dir.filePath(QStringLiteral("stereo%1.wav").arg(rate));
        ASSERT_TRUE(
            makeMedia(sound,
                      QStringLiteral("aevalsrc=exprs='0.1+0.3*sin(2*PI*440*t)|-0.05+0.2*sin(2*PI*660*t)'"
                                     ":s=%1:d=0.5")
                          .arg(rate),
                      {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
        const std::vector<float> input = wavSamples(sound);
        ASSERT_EQ(input.size(), static_cast<size_t>(rate));
        QFile entree(dir.filePath(QStringLiteral("entree.f32")));
        ASSERT_TRUE(entree.open(QIODevice::WriteOnly));
        entree.write(floatsBytes(input));
        entree.close();
        QStringList differ;
        for (const QString& uri : offered) {
            SCOPED_TRACE(uri.toStdString());
            // The values the program gives the plug-in at this rate.
            const auto described = soundeditor::plugins::loadLv2(uri, rate);
            ASSERT_NE(described, nullptr);
            QByteArray values;
            for (size_t i = 0; i < described->controls.size(); ++i)
                values += QByteArray::number(described->controls[i].port) + ' ' +
                          QByteArray::number(described->values[i], 'g', 9) + '\n';
            QFile valeurs(dir.filePath(QStringLiteral("valeurs.txt")));
            ASSERT_TRUE(valeurs.open(QIODevice::WriteOnly));
            valeurs.write(values);
            valeurs.close();
            QFile::remove(dir.filePath(QStringLiteral("sortie.f32")));
            QProcess reference;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KX7_REFERENCE_DOSSIER"), dir.path());
            env.insert(QStringLiteral("KX7_REFERENCE_URI"), uri);
            env.insert(QStringLiteral("KX7_REFERENCE_RATE"), QString::number(rate));
            env.insert(QStringLiteral("GLIBC_TUNABLES"),
                       QStringLiteral("glibc.malloc.perturb=255:glibc.malloc.tcache_count=0"));
            // On the address-checked build: its allocator zeroes what it hands out as well, and
            // the plug-ins run inside this process, several never freeing what they take (in
            // blocks the leak checker cannot trace to them): their leaks are no finding of ours.
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":malloc_fill_byte=0:max_malloc_fill_size=2147483647:detect_leaks=0"));
            reference.setProcessEnvironment(env);
            reference.setProcessChannelMode(QProcess::MergedChannels);
            reference.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_also_run_disabled_tests"),
                             QStringLiteral("--gtest_filter=RenduMono.DISABLED_Reference")});
            ASSERT_TRUE(reference.waitForFinished(borne(60000)));
            ASSERT_EQ(reference.exitCode(), 0) << reference.readAll().toStdString();
            QFile sortie(dir.filePath(QStringLiteral("sortie.f32")));
            ASSERT_TRUE(sortie.open(QIODevice::ReadOnly));
            const std::vector<float> expected = bytesFloats(sortie.readAll());
            ASSERT_EQ(expected.size(), input.size());

            ASSERT_EQ(loadAndWait(e, log, sound), 1);
            const int32_t id = fx.VstLoad(uri);
            ASSERT_GT(id, 0) << fx.VstLoadRefusal().second.toStdString();
            log.events.clear();
            ASSERT_EQ(fx.VstApply(0, -1, id), 0);
            ASSERT_TRUE(log.waitFor("SoundEditDone", 60000));
            fx.VstFree(id);
            const bool sane = std::all_of(expected.begin(), expected.end(), [](float v) {
                return std::isfinite(v) && std::fabs(v) <= 1000.0f;
            });
            // A result no sound can hold is refused, as the in-process render would give it.
            const QString done = log.withoutProgress().filter("SoundEditDone").value(0);
            if (!sane) {
                EXPECT_EQ(done, QStringLiteral("SoundEditDone(9,0)"));
                continue;
            }
            if (done != QStringLiteral("SoundEditDone(9,1)")) {
                differ << uri + QStringLiteral(" (not applied: ") + fx.VstApplyRefusal().second + ')';
                continue;
            }
            e.ExportSettings.Format = 1;
            e.ExportSettings.Wav.SampleFormat = 4;
            const QString exported = dir.filePath(QStringLiteral("applique.wav"));
            int exports = 0;
            const auto c =
                QObject::connect(&e, &ActiveSoundEditor::SoundExportDone, [&](int32_t) { ++exports; });
            ASSERT_EQ(e.ExportToFile(0, 0, 0, 0, -1, exported), 0);
            ASSERT_TRUE(attendre([&] { return exports > 0; }, 30000));
            QObject::disconnect(c);
            const std::vector<float> applied = wavSamples(exported);
            ASSERT_EQ(applied.size(), expected.size());
            size_t first = applied.size();
            for (size_t i = 0; i < applied.size() && first == applied.size(); ++i)
                if (std::memcmp(&applied[i], &expected[i], sizeof(float)) != 0)
                    first = i;
            if (first < applied.size())
                differ << QStringLiteral("%1 (frame %2, channel %3: %4 instead of %5)")
                              .arg(uri)
                              .arg(first / 2)
                              .arg(first % 2)
                              .arg(applied[first])
                              .arg(expected[first]);
        }
        EXPECT_TRUE(differ.isEmpty()) << differ.join(QLatin1Char('\n')).toStdString();
    }
}
