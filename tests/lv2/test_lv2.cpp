// The LV2 plug-in as hosts see it: described as hosts expect, instantiated by its URI from the
// built bundle with or without the usual features, sounding like qx5-render, following its
// control ports, keeping sessions and presets, and accepted by the reference tools. This binary
// loads the plug-in through lilv and does not link the framework itself.

#include "AllocationCounter.h"
#include "BuiltPaths.h"
#include "FactoryPresets.h"
#include "FloatWav.h"
#include "HostThreads.h"
#include "Lv2Host.h"
#include "RunProcess.h"
#include "lv2/Lv2Ports.h"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using qx5::lv2host::Features;
using qx5::lv2host::Node;
using qx5::lv2host::Plugin;
using qx5::lv2host::World;

namespace
{
    const std::string kUri = qx5::lv2::kPluginUri;
    const std::string lv2Folder = builtPath ("QX5_LV2_FOLDER", QX5_LV2_FOLDER);
    const std::string renderer = builtPath ("QX5_RENDER", QX5_RENDER);
    // The latency the plug-in must report on its latency port, in samples. It is also the offset
    // at which hosted output is compared with the renderer's.
    constexpr int kLatency = 4;
    // runThrough appends this many zeros to the input, so the delayed end of the sound also comes
    // out.
    constexpr size_t kTailPadding = 64; // silence run after the input, more than the latency

    // The eight control inputs as hosts must see them, in port order.
    struct ExpectedControl
    {
        const char* symbol;
        const char* name;
        float defaultValue;
        // Labels are listed in order of value, so the label of value 0 comes first.
        std::vector<std::string> labels; // the switches' value texts, by value
        // Set only for "on", which is declared lv2:toggled; the other switches are enumerations.
        bool toggled = false;
    };
    // Entry i is parameter i, whose port index comes from portForParameter(i).
    const ExpectedControl kControls[] = {
        { "level", "Level", 0.5f, {} },
        { "intensity", "Intensity", 0.6f, {} },
        { "depth", "Depth", 0.5f, {} },
        { "rate", "Rate", 0.5f, {} },
        { "mode", "Modo", 0.0f, { "Chorus", "Vibrato" } },
        { "input", "Input", 0.0f, { "High", "Low" } },
        { "output", "Uscita", 0.0f, { "Stereo", "Mono" } },
        { "on", "Effect", 1.0f, { "Off", "On" }, true },
    };

    // A folder of its own for each test, removed afterwards.
    struct ScratchFolder
    {
        // The process id together with the per-process counter keeps names distinct between
        // concurrent test processes and between folders within one process.
        ScratchFolder() : path (fs::temp_directory_path() / ("qx5-lv2-" + std::to_string (::getpid()) + "-" + std::to_string (counter++)))
        {
            fs::create_directories (path);
        }
        ~ScratchFolder() { fs::remove_all (path); }
        std::string operator/ (const std::string& name) const { return (path / name).string(); }

        fs::path path;
        static inline int counter = 0;
    };

    // Two different chords with a little noise, so that left and right differ and every part of
    // the chain has something to do.
    FloatAudio testSignal (double sampleRate, double seconds)
    {
        FloatAudio audio;
        audio.sampleRate = sampleRate;
        audio.channels.assign (2, std::vector<float> ((size_t) (seconds * sampleRate)));
        // The fixed seed gives the same noise in every run. The state carries on from the left
        // channel into the right, so the two channels get different noise.
        uint32_t noise = 12345;
        for (size_t c = 0; c < audio.channels.size(); ++c)
        {
            for (size_t i = 0; i < audio.length(); ++i)
            {
                const double t = (double) i / sampleRate;
                // One linear congruential step; unsigned arithmetic wraps modulo 2^32.
                noise = noise * 1664525u + 1013904223u;
                // Left plays 220 Hz, right 330 Hz, and both add 1375 Hz. The top 24 bits of the
                // noise state scaled by 2^-24 lie in [0, 1); centred and scaled by 0.02 they stay
                // within ±0.01. The peak is therefore at most 0.25 + 0.15 + 0.01 = 0.41.
                audio.channels[c][i] = (float) (0.25 * std::sin (2.0 * M_PI * (220.0 + 110.0 * (double) c) * t)
                                                + 0.15 * std::sin (2.0 * M_PI * 1375.0 * t)
                                                + 0.02 * ((double) (noise >> 8) / (double) (1u << 24) - 0.5));
            }
        }
        return audio;
    }

    // Runs the audio through the plug-in in blocks, and on over some silence; returns every output
    // sample. Before each block, beforeBlock (if given) may change the controls.
    FloatAudio runThrough (Plugin& plugin, const FloatAudio& input, int blockSize,
                           const std::function<void (size_t blockIndex)>& beforeBlock = {})
    {
        const size_t total = input.length() + kTailPadding;
        // The padded copy leaves the caller's input untouched.
        FloatAudio padded = input, output;
        for (auto& channel : padded.channels)
            channel.resize (total, 0.0f);
        output.sampleRate = input.sampleRate;
        // The output is always stereo, matching the plug-in's two audio outputs; run throws on any
        // other count.
        output.channels.assign (2, std::vector<float> (total));

        for (size_t start = 0, block = 0; start < total; start += (size_t) blockSize, ++block)
        {
            if (beforeBlock)
                beforeBlock (block);
            // The last block is shorter. For example, 0.3 s at 44100 Hz is 13230 samples; plus 64
            // makes 13294, which is 25 blocks of 512 and one of 494.
            const int n = (int) std::min ((size_t) blockSize, total - start);
            plugin.run ({ padded.channels[0].data() + start, padded.channels[1].data() + start },
                        { output.channels[0].data() + start, output.channels[1].data() + start }, n);
        }
        return output;
    }

    bool allFinite (const FloatAudio& audio)
    {
        for (const auto& channel : audio.channels)
            for (const float x : channel)
                if (! std::isfinite (x))
                    return false;
        return true;
    }
}

TEST (Lv2Description, GivesClassIdentityAndEveryPortAsHostsExpectThem)
{
    World world (lv2Folder);
    auto* lilv = world.lilv();
    const auto* plugin = world.findPlugin (kUri);
    ASSERT_NE (plugin, nullptr);
    const auto* pluginNode = lilv_plugin_get_uri (plugin);

    Node name (lilv_plugin_get_name (plugin)), author (lilv_plugin_get_author_name (plugin));
    EXPECT_STREQ (lilv_node_as_string (name), "QX-5");
    ASSERT_NE (author.node, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "Velmor Tarvesini");

    Node rdfType (world.uri (LILV_NS_RDF "type")), chorusClass (world.uri (LV2_CORE__ChorusPlugin));
    // Asks the world directly whether the triple "plugin rdf:type ChorusPlugin" is present.
    EXPECT_TRUE (lilv_world_ask (lilv, pluginNode, rdfType, chorusClass));

    // The minor and micro versions in the description must equal the build's version macros.
    const std::pair<const char*, int> versions[] = { { LV2_CORE__minorVersion, QX5_VERSION_MINOR }, { LV2_CORE__microVersion, QX5_VERSION_MICRO } };
    for (const auto& [predicate, expected] : versions)
    {
        Node key (world.uri (predicate)), value (lilv_world_get (lilv, pluginNode, key, nullptr));
        ASSERT_TRUE (value.node != nullptr && lilv_node_is_int (value)) << predicate;
        EXPECT_EQ (lilv_node_as_int (value), expected) << predicate;
    }
    // The licence and the description text only need to be present.
    for (const auto* predicate : { "http://usefulinc.com/ns/doap#license", LILV_NS_RDFS "comment" })
    {
        Node key (world.uri (predicate)), value (lilv_world_get (lilv, pluginNode, key, nullptr));
        EXPECT_NE (value.node, nullptr) << predicate;
    }

    // It runs in any host: nothing required, the usual extras used when offered.
    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    // No required features, so even a host that offers none may load the plug-in.
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);
    LilvNodes* optional = lilv_plugin_get_optional_features (plugin);
    for (const auto* feature : { LV2_CORE__hardRTCapable, "http://lv2plug.in/ns/ext/options#options",
                                 "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", "http://lv2plug.in/ns/ext/urid#map" })
    {
        Node node (world.uri (feature));
        EXPECT_TRUE (lilv_nodes_contains (optional, node)) << feature;
    }
    lilv_nodes_free (optional);

    ASSERT_EQ (lilv_plugin_get_num_ports (plugin), (uint32_t) qx5::lv2::kNumPorts);
    Node audio (world.uri (LV2_CORE__AudioPort)), control (world.uri (LV2_CORE__ControlPort)), input (world.uri (LV2_CORE__InputPort)),
        output (world.uri (LV2_CORE__OutputPort)), integer (world.uri (LV2_CORE__integer)), enumeration (world.uri (LV2_CORE__enumeration)),
        toggled (world.uri (LV2_CORE__toggled)), reportsLatency (world.uri (LV2_CORE__reportsLatency)),
        enabledDesignation (world.uri (LV2_CORE__enabled));
    const auto port = [plugin] (uint32_t index) { return lilv_plugin_get_port_by_index (plugin, index); };

    for (const uint32_t index : { qx5::lv2::kInLeft, qx5::lv2::kInRight, qx5::lv2::kOutLeft, qx5::lv2::kOutRight })
    {
        EXPECT_TRUE (lilv_port_is_a (plugin, port (index), audio)) << index;
        // Audio ports with an index below kOutLeft are the inputs, the rest the outputs.
        EXPECT_TRUE (lilv_port_is_a (plugin, port (index), index < qx5::lv2::kOutLeft ? input : output)) << index;
    }

    for (uint32_t i = 0; i < qx5::lv2::kNumParameters; ++i)
    {
        const auto& wanted = kControls[i];
        SCOPED_TRACE (wanted.symbol);
        const auto* p = port (qx5::lv2::portForParameter (i));
        EXPECT_TRUE (lilv_port_is_a (plugin, p, control) && lilv_port_is_a (plugin, p, input));
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, p)), wanted.symbol);
        Node portName (lilv_port_get_name (plugin, p));
        EXPECT_STREQ (lilv_node_as_string (portName), wanted.name);

        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, p, &def, &min, &max);
        Node d (def), lo (min), hi (max);
        // The three results are owned by Nodes before the assertion can return, so they are
        // released either way.
        ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr);
        EXPECT_FLOAT_EQ (lilv_node_as_float (d), wanted.defaultValue);
        EXPECT_EQ (lilv_node_as_float (lo), 0.0f);
        EXPECT_EQ (lilv_node_as_float (hi), 1.0f);

        const bool isSwitch = ! wanted.labels.empty();
        EXPECT_EQ (lilv_port_has_property (plugin, p, integer), isSwitch);
        // Only switches that are not toggled are declared enumerations.
        EXPECT_EQ (lilv_port_has_property (plugin, p, enumeration), isSwitch && ! wanted.toggled);
        EXPECT_EQ (lilv_port_has_property (plugin, p, toggled), wanted.toggled);

        // std::map sorts the scale points by value, so the labels come out in the same value order
        // as ExpectedControl's.
        std::map<float, std::string> points;
        LilvScalePoints* scalePoints = lilv_port_get_scale_points (plugin, p);
        LILV_FOREACH (scale_points, it, scalePoints)
        {
            const auto* point = lilv_scale_points_get (scalePoints, it);
            points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
        }
        lilv_scale_points_free (scalePoints);
        std::vector<std::string> labels;
        for (const auto& [value, label] : points)
            labels.push_back (label);
        EXPECT_EQ (labels, wanted.labels);
        if (isSwitch)
            EXPECT_EQ (points.begin()->first, 0.0f);
    }

    // The host's bypass, the latency report and the peak light's level.
    const auto* enabled = lilv_plugin_get_port_by_designation (plugin, input, enabledDesignation);
    ASSERT_NE (enabled, nullptr);
    EXPECT_EQ (lilv_port_get_index (plugin, enabled), (uint32_t) qx5::lv2::kEnabled);
    EXPECT_TRUE (lilv_port_has_property (plugin, enabled, toggled));
    float enabledDefault = 0.0f;
    {
        LilvNode* def = nullptr;
        lilv_port_get_range (plugin, enabled, &def, nullptr, nullptr);
        Node d (def);
        ASSERT_NE (def, nullptr);
        enabledDefault = lilv_node_as_float (d);
    }
    EXPECT_EQ (enabledDefault, 1.0f);

    ASSERT_TRUE (lilv_plugin_has_latency (plugin));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin), (uint32_t) qx5::lv2::kLatency);
    EXPECT_TRUE (lilv_port_is_a (plugin, port (qx5::lv2::kLatency), output));
    EXPECT_TRUE (lilv_port_has_property (plugin, port (qx5::lv2::kLatency), reportsLatency));

    const auto* peak = port (qx5::lv2::kPeak);
    EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (plugin, peak)), "peak");
    EXPECT_TRUE (lilv_port_is_a (plugin, peak, control) && lilv_port_is_a (plugin, peak, output));

    // The one UI, an X11 UI whose binary is in the bundle.
    LilvUIs* uis = lilv_plugin_get_uis (plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    Node uiUri (world.uri (qx5::lv2::kUiUri)), x11 (world.uri ("http://lv2plug.in/ns/extensions/ui#X11UI"));
    const auto* ui = lilv_uis_get_by_uri (uis, uiUri);
    ASSERT_NE (ui, nullptr);
    EXPECT_TRUE (lilv_ui_is_a (ui, x11));
    // Turns the UI binary's file URI into a path, which is freed with lilv_free.
    char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    EXPECT_TRUE (fs::exists (binary)) << binary;
    lilv_free (binary);
    lilv_uis_free (uis);
}

TEST (Lv2Host, SoundsLikeTheRendererAtEveryRateAndBlockLength)
{
    // Each setting says the same thing twice: as a port symbol and value for the host, and as a
    // flag and text for the renderer.
    struct Setting { const char* symbol; const char* flag; const char* text; float value; };
    struct Case { const char* what; std::vector<Setting> settings; };
    const Case cases[] = {
        { "defaults", {} },
        { "every control moved",
          { { "mode", "--mode", "vibrato", 1.0f }, { "input", "--input", "low", 1.0f }, { "output", "--output", "mono", 1.0f },
            { "rate", "--rate", "0.85", 0.85f }, { "depth", "--depth", "0.9", 0.9f }, { "intensity", "--intensity", "0.25", 0.25f },
            { "level", "--level", "0.8", 0.8f } } },
        { "effect off", { { "on", "--effect", "off", 0.0f }, { "level", "--level", "0.3", 0.3f } } },
    };
    // Hosts that announce the block length, one that announces nothing, and blocks longer than
    // announced or than the plug-in's own default, which it runs in pieces.
    struct Blocks { int length; Features features; int announced; };
    // 5000 runs against an announced 512, and 6000 runs with nothing announced. Both lengths are
    // longer than what the plug-in was told, or than its own default.
    const Blocks blockings[] = {
        { 1, Features::usual, 1 }, { 64, Features::usual, 64 }, { 512, Features::none, 0 },
        { 5000, Features::usual, 512 }, { 6000, Features::none, 0 },
    };

    World world (lv2Folder);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        ScratchFolder folder;
        const auto input = testSignal (rate, 0.3);
        writeFloatWav (folder / "in.wav", input);

        for (const auto& c : cases)
        {
            // The renderer writes 32-bit float samples, so the comparison can be tight.
            std::vector<std::string> command { renderer, folder / "in.wav", "-o", folder / "out.wav", "--bit-depth", "32" };
            for (const auto& setting : c.settings)
                command.insert (command.end(), { setting.flag, setting.text });
            const auto rendered = runProcess (command);
            ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
            const auto expected = readFloatWav (folder / "out.wav");
            ASSERT_EQ (expected.length(), input.length());
            ASSERT_GT (peakOf (expected), 0.05f) << "the comparison needs sound to compare";

            for (const auto& blocks : blockings)
            {
                SCOPED_TRACE (std::string (c.what) + " at " + std::to_string ((int) rate) + " Hz in blocks of "
                              + std::to_string (blocks.length) + (blocks.features == Features::none ? ", no features" : ""));
                // A new instance for each blocking, so no state carries over from a previous run.
                Plugin plugin (world, kUri, rate, blocks.announced, blocks.features);
                for (const auto& setting : c.settings)
                    plugin.control (setting.symbol) = setting.value;

                const auto hosted = runThrough (plugin, input, blocks.length);
                EXPECT_EQ (plugin.control ("latency"), (float) kLatency);
                // largestDifference is given the latency as the offset between the hosted and the
                // rendered sound.
                EXPECT_LE (largestDifference (hosted, expected, kLatency), 1.0e-6f);
            }
        }
    }
}

TEST (Lv2Host, ControlChangesTakeEffectFromTheNextBlock)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 64;
    constexpr size_t kChangeBlock = 20;
    const auto input = testSignal (kRate, 0.1);
    World world (lv2Folder);

    for (const auto& [symbol, value] : std::vector<std::pair<std::string, float>> {
             { "level", 0.9f }, { "intensity", 0.1f }, { "mode", 1.0f }, { "input", 1.0f }, { "output", 1.0f }, { "on", 0.0f } })
    {
        SCOPED_TRACE (symbol);
        // Two instances start from the same defaults, so their outputs must match exactly until
        // the change.
        Plugin unchanged (world, kUri, kRate, kBlock), changed (world, kUri, kRate, kBlock);
        const auto before = runThrough (unchanged, input, kBlock);
        // beforeBlock runs before block 20 is processed, so the new value applies from sample 20 ×
        // 64 = 1280 on.
        const auto after = runThrough (changed, input, kBlock, [&] (size_t block) {
            if (block == kChangeBlock)
                changed.control (symbol) = value;
        });

        const size_t changeAt = kChangeBlock * kBlock;
        bool sameBefore = true, differsInBlock = false;
        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < changeAt; ++i)
                sameBefore = sameBefore && before.channels[c][i] == after.channels[c][i];
            // Only the first block after the change is checked, to show the value acts at once.
            for (size_t i = changeAt; i < changeAt + kBlock; ++i)
                differsInBlock = differsInBlock || before.channels[c][i] != after.channels[c][i];
        }
        EXPECT_TRUE (sameBefore);
        EXPECT_TRUE (differsInBlock) << "the block after the change sounds as before";
    }
}

TEST (Lv2Host, EnabledPortOffGivesTheDrySoundDelayedByTheReportedLatency)
{
    constexpr double kRate = 44100.0;
    const auto input = testSignal (kRate, 0.05);
    World world (lv2Folder);

    for (const int block : { 1, 100 })
    {
        SCOPED_TRACE (block);
        Plugin plugin (world, kUri, kRate, block);
        // The bypass is switched through the enabled port; "on" is left at its default.
        plugin.control ("enabled") = 0.0f;
        plugin.control ("level") = 1.0f; // the effect's settings play no part
        const auto output = runThrough (plugin, input, block);

        EXPECT_EQ (plugin.control ("latency"), (float) kLatency);
        for (size_t c = 0; c < 2; ++c)
        {
            // The first kLatency output samples are the delay line's initial zeros.
            for (size_t i = 0; i < (size_t) kLatency; ++i)
                ASSERT_EQ (output.channels[c][i], 0.0f);
            for (size_t i = 0; i < input.length(); ++i)
                ASSERT_EQ (output.channels[c][i + kLatency], input.channels[c][i]) << "channel " << c << " sample " << i;
        }
    }
}

TEST (Lv2Host, InPlaceBuffersAndUnconnectedAudioPortsAreHandledSafely)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    const auto input = testSignal (kRate, 0.05);
    // Trimmed to whole blocks. 0.05 s at 48000 Hz is 2400 samples, and 2400 − 2400 % 256 = 2304,
    // so 9 blocks.
    const size_t length = input.length() - input.length() % kBlock;
    World world (lv2Folder);

    // A host that hands the plug-in the same memory for input and output hears what one with
    // separate buffers hears.
    Plugin separate (world, kUri, kRate, kBlock), inPlace (world, kUri, kRate, kBlock);
    const auto expected = runThrough (separate, input, kBlock);
    // The copy is overwritten block by block, as the plug-in writes its output over its input.
    auto shared = input;
    for (size_t start = 0; start < length; start += kBlock)
    {
        float* left = shared.channels[0].data() + start;
        float* right = shared.channels[1].data() + start;
        inPlace.run ({ left, right }, { left, right }, kBlock);
    }
    for (size_t c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (shared.channels[c].begin(), shared.channels[c].begin() + (long) length, expected.channels[c].begin()));

    // A missing input is silence; a missing output is skipped.
    Plugin unconnected (world, kUri, kRate, kBlock);
    std::vector<float> left (kBlock, 1.0f);
    // Both inputs are null, and so is the right output. left is filled with 1.0 first, so all
    // zeros prove it was written.
    unconnected.run ({ nullptr, nullptr }, { left.data(), nullptr }, kBlock);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.0f; }));
}

TEST (Lv2Host, PeakPortHoldsEachPeakForAThirtiethOfASecond)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 64;
    // 48000 / 30 = 1600 samples, and 1600 / 64 = 25 whole blocks.
    constexpr int kHoldBlocks = (int) (kRate / 30.0) / kBlock; // whole blocks within the hold
    constexpr float kLightThreshold = 7.0f;
    World world (lv2Folder);
    std::vector<float> loud (kBlock), silence (kBlock, 0.0f), left (kBlock), right (kBlock);
    // The same block of a 200 Hz sine at amplitude 0.8 is fed again and again.
    for (int i = 0; i < kBlock; ++i)
        loud[(size_t) i] = 0.8f * (float) std::sin (2.0 * M_PI * 200.0 * i / kRate);

    for (const float enabled : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (enabled == 1.0f ? "running" : "bypassed");
        Plugin plugin (world, kUri, kRate, kBlock);
        plugin.control ("level") = 1.0f;
        plugin.control ("input") = 1.0f; // the hottest drive: a loud block reaches the clip's bend
        plugin.control ("enabled") = enabled;
        const auto peak = [&] (const std::vector<float>& in) {
            plugin.run ({ in.data(), in.data() }, { left.data(), right.data() }, kBlock);
            return plugin.control ("peak");
        };

        // 40 blocks of 64 samples are 2560 samples, about 53 ms at 48000 Hz.
        for (int block = 0; block < 40; ++block) // past the drive's 30 ms glide
            peak (loud);
        const float loudPeak = peak (loud);
        if (enabled == 0.0f)
        {
            // When bypassed, the peak port reads 0, however loud the input.
            EXPECT_EQ (loudPeak, 0.0f);
            continue;
        }

        EXPECT_GT (loudPeak, kLightThreshold);
        EXPECT_LE (loudPeak, 11.0f);
        // After the loud block, the value holds exactly through 24 silent blocks (kHoldBlocks −
        // 1). Within 3 more it must have fallen below 0.1.
        for (int block = 0; block < kHoldBlocks - 1; ++block)
            ASSERT_EQ (peak (silence), loudPeak) << "released after " << block << " quiet blocks";
        float released = loudPeak;
        for (int block = 0; block < 3; ++block)
            released = peak (silence);
        EXPECT_LT (released, 0.1f);
    }
}

TEST (Lv2Host, NanAndOutOfRangeControlValuesActAsTheNearestValidOnes)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 128;
    const auto input = testSignal (kRate, 0.08);
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    World world (lv2Folder);

    for (uint32_t i = 0; i < qx5::lv2::kNumParameters; ++i)
    {
        const auto& wanted = kControls[i];
        const bool isSwitch = ! wanted.labels.empty();
        // What the host sends, and what it must sound like: NaN keeps the value the port had
        // (here its default), everything else is clamped and snapped to the grid.
        const std::pair<float, float> values[] = {
            { nan, wanted.defaultValue }, { -1.0f, 0.0f }, { 2.0f, 1.0f }, { infinity, 1.0f }, { -infinity, 0.0f },
            { 0.567f, isSwitch ? 1.0f : 0.57f }, { 0.3f, isSwitch ? 0.0f : 0.3f },
        };
        for (const auto& [sent, meant] : values)
        {
            SCOPED_TRACE (std::string (wanted.symbol) + " = " + std::to_string (sent));
            // A fresh pair for each value, so no earlier value lingers in either instance.
            Plugin odd (world, kUri, kRate, kBlock), valid (world, kUri, kRate, kBlock);
            odd.control (wanted.symbol) = sent;
            valid.control (wanted.symbol) = meant;
            const auto oddSound = runThrough (odd, input, kBlock);
            const auto validSound = runThrough (valid, input, kBlock);

            ASSERT_TRUE (allFinite (oddSound));
            EXPECT_GT (peakOf (oddSound), 0.01f);
            // Exact equality of every sample, not a tolerance.
            EXPECT_EQ (oddSound.channels, validSound.channels);
        }
    }

    // A NaN after a valid value keeps that value.
    Plugin glitching (world, kUri, kRate, kBlock), steady (world, kUri, kRate, kBlock);
    // The chained assignment sets both instances to the same value.
    glitching.control ("depth") = steady.control ("depth") = 0.8f;
    glitching.control ("mode") = steady.control ("mode") = 1.0f;
    const auto glitched = runThrough (glitching, input, kBlock, [&] (size_t block) {
        // depth turns NaN from block 3 on and stays so, yet the sound must match the steady
        // instance all the way through.
        if (block == 3)
            glitching.control ("depth") = nan;
    });
    EXPECT_EQ (glitched.channels, runThrough (steady, input, kBlock).channels);
}

TEST (Lv2Presets, EveryFactoryPresetIsListedWithItsLabelAndValuesAndLoadsIntoAnInstance)
{
    World world (lv2Folder);
    auto* lilv = world.lilv();
    const auto* plugin = world.findPlugin (kUri);
    ASSERT_NE (plugin, nullptr);
    Node presetClass (world.uri (LV2_PRESETS__Preset)), label (world.uri (LILV_NS_RDFS "label"));

    std::map<std::string, const LilvNode*> listed;
    // Collects the resources related to the plug-in that have the preset class.
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, it, presets)
    {
        const auto* preset = lilv_nodes_get (presets, it);
        // Loads the preset's own file into the world, so its label and port values can be queried.
        lilv_world_load_resource (lilv, preset);
        Node text (lilv_world_get (lilv, preset, label, nullptr));
        // A preset without a label is filed under the empty string.
        listed[text.node != nullptr ? lilv_node_as_string (text) : ""] = preset;
    }
    EXPECT_EQ (listed.size(), qx5::kFactoryPresets.size());

    Plugin instance (world, kUri, 48000.0, 256);
    for (const auto& preset : qx5::kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        ASSERT_TRUE (listed.count (preset.name)) << "not listed";
        LilvState* state = lilv_state_new_from_world (lilv, &world.urids.mapFeature, listed[preset.name]);
        ASSERT_NE (state, nullptr);

        std::map<std::string, float> values;
        // A captureless lambda converts to lilv's C callback; the map reaches it through the user
        // pointer. Only float-sized values are kept.
        lilv_state_emit_port_values (state, [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
            if (size == sizeof (float))
                (*static_cast<std::map<std::string, float>*> (user))[symbol] = *static_cast<const float*> (value);
        }, &values);

        // Each preset is loaded into the same instance, so every control must be overwritten each
        // time.
        instance.restoreState (state);
        lilv_state_free (state);

        ASSERT_EQ (values.size(), (size_t) qx5::lv2::kNumParameters);
        for (uint32_t i = 0; i < qx5::lv2::kNumParameters; ++i)
        {
            // kParameterFields holds pointers to members, so parameter i is read from the preset's
            // values.
            const float expected = preset.values.*qx5::kParameterFields[i];
            EXPECT_FLOAT_EQ (values[kControls[i].symbol], expected) << kControls[i].symbol;
            EXPECT_FLOAT_EQ (instance.control (kControls[i].symbol), expected) << kControls[i].symbol << " not loaded";
        }
    }
    lilv_nodes_free (presets);
}

TEST (Lv2Host, SessionStateRestoredIntoASecondInstanceGivesBackEveryControlAndTheSound)
{
    const std::map<std::string, float> values {
        { "level", 0.8f }, { "intensity", 0.3f }, { "depth", 0.9f }, { "rate", 0.15f },
        { "mode", 1.0f }, { "input", 1.0f }, { "output", 1.0f }, { "on", 0.0f },
    };
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    const auto signal = testSignal (kRate, 0.2);

    World world (lv2Folder);
    Plugin original (world, kUri, kRate, kBlock);
    for (const auto& [symbol, value] : values)
        original.control (symbol) = value;
    const auto originalSound = runThrough (original, signal, kBlock);
    const auto saved = original.saveState();

    Plugin restored (world, kUri, kRate, kBlock);
    restored.restoreState (saved);
    for (const auto& [symbol, value] : values)
        EXPECT_EQ (restored.control (symbol), value) << symbol;
    // Saving the restored instance must give the same text again.
    EXPECT_EQ (restored.saveState(), saved);
    // Exact equality: the restored controls give the same sound as the original's.
    EXPECT_EQ (runThrough (restored, signal, kBlock).channels, originalSound.channels);
}

TEST (Lv2Host, RunAllocatesNothingAndInstancesComeAndGoOnAnyThread)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    const auto input = testSignal (kRate, 0.05);
    std::vector<float> left (2 * kBlock), right (2 * kBlock);
    const std::vector<const float*> ins { input.channels[0].data(), input.channels[1].data() };
    const std::vector<float*> outs { left.data(), right.data() };
    World world (lv2Folder);

    // The allocation check runs only where the counter can count; the thread part runs always.
    if (ScopedAllocationCounter::available())
    {
        Plugin plugin (world, kUri, kRate, kBlock);
        float& level = plugin.control ("level");
        float& mode = plugin.control ("mode");
        float& enabled = plugin.control ("enabled");
        // The first block after activation runs before counting starts, so only later blocks are
        // counted.
        plugin.run (ins, outs, kBlock); // the first block after activation

        // Controls moving every block, the bypass coming and going, and a block longer than
        // announced.
        ScopedAllocationCounter counter;
        for (int block = 0; block < 20; ++block)
        {
            level = 0.05f * (float) block;
            mode = (float) (block % 2);
            enabled = block % 5 == 4 ? 0.0f : 1.0f;
            // Block 7 runs 512 samples, the rest 128. The output buffers hold 2 × kBlock samples,
            // and the 2400-sample input covers the longest block.
            plugin.run (ins, outs, block == 7 ? 2 * kBlock : kBlock / 2);
        }
        EXPECT_EQ (counter.count(), 0u);
    }

    // Hosts create and free instances on threads of their choosing, sometimes two at once, and
    // free them on another thread than the one that made them.
    for (int round = 0; round < 12; ++round)
    {
        // Each round, one instance runs while a second is created on another thread. The first is
        // then freed on a third thread while the main thread frees the second.
        auto first = std::make_unique<Plugin> (world, kUri, kRate, kBlock);
        std::unique_ptr<Plugin> second;
        std::thread maker ([&] { second = std::make_unique<Plugin> (world, kUri, kRate, kBlock); });
        first->run (ins, outs, kBlock);
        maker.join();
        second->run (ins, outs, kBlock);
        std::thread freer ([&] { first.reset(); });
        second.reset();
        freer.join();
    }
    Plugin last (world, kUri, kRate, kBlock);
    last.run (ins, outs, kBlock);
    // After all those rounds, a new instance still produces sound.
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.0f);
}

TEST (Lv2Tools, Lv2ValidateFindsNoErrorsInTheBundle)
{
    const std::string bundle = lv2Folder + "/" + qx5::lv2::kBundleName + "/";
    std::vector<std::string> command { QX5_LV2_VALIDATE };
    for (const auto& entry : fs::directory_iterator (bundle))
        if (entry.path().extension() == ".ttl")
            command.push_back (entry.path().string());
    // The validator's path plus at least three Turtle files.
    ASSERT_GE (command.size(), 4u) << "the manifest, the plug-in's and the presets' files";

    const auto result = runProcess (command);
    EXPECT_EQ (result.exitCode, 0) << result.out << result.err;
    // The validator's summary line must report no errors.
    EXPECT_NE ((result.out + result.err).find ("Found 0 errors"), std::string::npos) << result.out << result.err;
}

TEST (Lv2Tools, Lv2ApplyRunsItOnAFileLikeTheRenderer)
{
    ScratchFolder folder;
    const auto input = testSignal (44100.0, 0.4);
    writeFloatWav (folder / "in.wav", input);

    const auto applied = runProcess ({ QX5_LV2APPLY, "-i", folder / "in.wav", "-o", folder / "applied.wav",
                                       "-c", "mode", "1", "-c", "depth", "0.7", "-c", "output", "1", kUri },
                                     {}, { { "LV2_PATH", lv2Folder } });
    ASSERT_EQ (applied.exitCode, 0) << applied.out << applied.err;
    const auto rendered = runProcess ({ renderer, folder / "in.wav", "-o", folder / "rendered.wav", "--bit-depth", "32",
                                        "--mode", "vibrato", "--depth", "0.7", "--output", "mono" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;

    // lv2apply keeps the file's length and does not make up for the latency, so its output is the
    // renderer's, kLatency samples later.
    const auto hosted = readFloatWav (folder / "applied.wav");
    auto expected = readFloatWav (folder / "rendered.wav");
    ASSERT_EQ (hosted.length(), input.length());
    // The hosted file is delayed by the latency and keeps the input's length, so the rendered
    // sound's last kLatency samples have no counterpart.
    for (auto& channel : expected.channels)
        channel.resize (channel.size() - kLatency);
    EXPECT_GT (peakOf (expected), 0.05f);
    EXPECT_LE (largestDifference (hosted, expected, kLatency), 1.0e-6f);
}

namespace
{
    // The pedal's UI binary through its C interface, as a host opens it: in a window of its own,
    // on the host's UI thread.
    class UiBinary
    {
    public:
        // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps them out of the global
        // namespace.
        UiBinary() : handle (dlopen ((lv2Folder + "/" + qx5::lv2::kBundleName + "/" + qx5::lv2::kUiBinary).c_str(), RTLD_NOW | RTLD_LOCAL))
        {
            if (handle != nullptr)
                if (auto* entry = (const LV2UI_Descriptor* (*) (uint32_t)) dlsym (handle, "lv2ui_descriptor"))
                    descriptor = entry (0);
        }
        ~UiBinary()
        {
            if (handle != nullptr)
                dlclose (handle);
        }

        void* handle;
        const LV2UI_Descriptor* descriptor = nullptr;
    };

    // From a fresh activation, the sound of the known test signal with the controls as they are.
    // The blocks run first make the activation start from the controls' values, whatever they
    // were before.
    FloatAudio soundAfterReactivation (Plugin& plugin, int blockLength)
    {
        std::vector<float> silence ((size_t) blockLength), out ((size_t) blockLength);
        // The silent blocks let the instance take in the controls' current values before
        // reactivation.
        for (int block = 0; block < 4; ++block)
            plugin.run ({ silence.data(), silence.data() }, { out.data(), out.data() }, blockLength);
        plugin.reactivate();
        // The signal is made at 48000 Hz whatever rate the instance has.
        return runThrough (plugin, testSignal (48000.0, 0.5), blockLength);
    }
}

// A host's threads at once, within LV2's threading rules. The audio thread runs blocks of changing
// lengths, each with the control values the host holds at its start (control ports stay fixed
// while run() works); two automation threads change those values; a session thread loads the
// factory presets and saved sessions into them, and stops the audio thread to deactivate and
// activate the instance (instantiation functions never run beside any other of the instance); a
// lifecycle thread instantiates, activates, runs and frees further instances at other sample rates
// (the host keeps instantiation functions of all instances, and its own world, to one at a time);
// and the UI thread opens the pedal's UI, feeds it port values and idles it, and closes it again.
// Then the automation threads set their last values: the controls must end at exactly those, and
// the instance must sound for them as a fresh instance set to them does.
TEST (Lv2Host, AStormOfHostThreadsBesideRunEndsWithTheLastValuesSetAndTheirSound)
{
    using namespace hostthreads;
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512, kLongestBlock = 3 * kBlock;
    // The session, lifecycle and UI threads' rounds decide the storm's length; the automation
    // threads go on until they are done.
    constexpr std::chrono::seconds kTimeLimit { 120 };
    const Bounds sessionBounds { 400, kTimeLimit };
    const Bounds lifecycleBounds { 16, kTimeLimit };
    const Bounds uiBounds { 3, kTimeLimit };
    const Bounds automationBounds { 10000000, kTimeLimit };
    // Nine values: the eight parameters in kControls order, then "enabled".
    constexpr uint32_t kNumValues = qx5::lv2::kNumParameters + 1; // and "enabled", the host's bypass
    using Values = std::array<float, kNumValues>;
    // The order is that of kControls, with "enabled" last.
    const Values lastValues { 0.37f, 0.81f, 0.12f, 0.66f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f };
    const auto symbolOf = [] (uint32_t i) { return i < qx5::lv2::kNumParameters ? kControls[i].symbol : "enabled"; };

    World world (lv2Folder);
    std::mutex hostLock; // the host's world and every instantiation function, one at a time
    Plugin plugin (world, kUri, kRate, kBlock);

    // The values the host holds for the controls, which the audio thread copies into the ports.
    std::mutex valuesLock;
    Values values;
    std::array<float*, kNumValues> ports;
    for (uint32_t i = 0; i < kNumValues; ++i)
    {
        // Pointers straight to the port values; they stay valid for the plug-in's life.
        ports[i] = &plugin.control (symbolOf (i));
        values[i] = *ports[i];
    }
    const auto setValue = [&] (uint32_t i, float value)
    {
        const std::lock_guard<std::mutex> lock (valuesLock);
        values[i] = value;
    };
    const float& latency = plugin.control ("latency");
    // The session thread's first saved session, which it swaps with the current values.
    const Values firstSession = values; // the session the host opened

    // The audio thread. It never waits for the values: a block that finds them being changed keeps
    // the last ones.
    const auto input = testSignal (kRate, 0.1);
    std::vector<float> left (kLongestBlock), right (kLongestBlock);
    const std::vector<const float*> ins { input.channels[0].data(), input.channels[1].data() };
    const std::vector<float*> outs { left.data(), right.data() };
    std::atomic<bool> soundWasFinite { true }, latencyHeld { true };
    AudioThread audio ([&] (int index)
    {
        // try_lock keeps the audio thread from waiting. If another thread holds the values, this
        // block runs with the ports as they were.
        if (std::unique_lock<std::mutex> lock (valuesLock, std::try_to_lock); lock.owns_lock())
            for (uint32_t i = 0; i < kNumValues; ++i)
                *ports[i] = values[i];
        // The lengths vary from 1 to 1536. Index 0 gives 1, index 1 gives 98, and index 16 gives 1
        // + 1552 % 1536 = 17.
        const int length = 1 + (index * 97) % kLongestBlock;
        plugin.run (ins, outs, length);
        // The latency is checked after every block, including those run between reactivations.
        if (latency != (float) kLatency)
            latencyHeld = false;
        for (int i = 0; i < length; ++i)
            if (! std::isfinite (left[(size_t) i]) || ! std::isfinite (right[(size_t) i]))
                soundWasFinite = false;
    });

    std::atomic<bool> stormOver { false };
    const auto untilTheStormIsOver = [&] { return ! stormOver.load(); };

    const auto automate = [&] (std::vector<uint32_t> indices, unsigned seed)
    {
        std::minstd_rand random (seed);
        repeatWithin (automationBounds, [&] (int)
        {
            const auto i = indices[random() % indices.size()];
            const bool continuous = i < 4;
            // Indices below 4 get 0.00 to 1.00 in steps of 0.01. The rest, "enabled" included, get
            // 0 or 1.
            setValue (i, continuous ? (float) (random() % 101) / 100.0f : (float) (random() % 2));
            std::this_thread::yield();
        }, untilTheStormIsOver);
        // The last values are set only after the other writing threads have been joined. The two
        // automation threads own disjoint indices, so each value's final write is the one from
        // lastValues.
        while (! stormOver.load())
            std::this_thread::yield();
        for (const auto i : indices)
            setValue (i, lastValues[i]);
    };
    // knobs owns the four continuous controls and "enabled"; switches owns the four switches.
    std::thread knobs (automate, std::vector<uint32_t> { 0, 1, 2, 3, 8 }, 1u);
    std::thread switches (automate, std::vector<uint32_t> { 4, 5, 6, 7 }, 2u);

    // Presets and sessions as the host keeps them for a plug-in without a state extension of its
    // own: its port values.
    std::vector<LilvState*> presets;
    {
        Node presetClass (world.uri (LV2_PRESETS__Preset));
        LilvNodes* related = lilv_plugin_get_related (world.findPlugin (kUri), presetClass);
        LILV_FOREACH (nodes, it, related)
        {
            const auto* preset = lilv_nodes_get (related, it);
            lilv_world_load_resource (world.lilv(), preset);
            presets.push_back (lilv_state_new_from_world (world.lilv(), &world.urids.mapFeature, preset));
        }
        lilv_nodes_free (related);
    }
    ASSERT_EQ (presets.size(), qx5::kFactoryPresets.size());

    const auto setBySymbol = [&] (const char* symbol, float value)
    {
        for (uint32_t i = 0; i < kNumValues; ++i)
            if (std::strcmp (symbolOf (i), symbol) == 0)
                setValue (i, value);
    };
    using SetBySymbol = decltype (setBySymbol);

    // saved is this thread's copy, so swapping sessions changes nothing outside it except the
    // host's values.
    std::thread session ([&, saved = firstSession] () mutable
    {
        repeatWithin (sessionBounds, [&] (int round)
        {
            switch (round % 4)
            {
                case 0:
                {
                    const std::lock_guard<std::mutex> lock (hostLock);
                    // The callback cannot capture, so setBySymbol reaches it through the user
                    // pointer. The hostLock is held because the preset state belongs to the world.
                    lilv_state_emit_port_values (presets[(size_t) round % presets.size()], [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
                        if (size == sizeof (float))
                            (*static_cast<const SetBySymbol*> (user)) (symbol, *static_cast<const float*> (value));
                    }, const_cast<void*> (static_cast<const void*> (&setBySymbol)));
                    break;
                }
                case 1:
                {
                    Values current;
                    {
                        const std::lock_guard<std::mutex> lock (valuesLock);
                        current = values;
                        // Swaps the host's values with the saved session, as switching between two
                        // sessions does; the audio thread picks them up at its next block.
                        values = saved;
                    }
                    saved = current;
                    break;
                }
                case 2:
                {
                    // The audio thread is stopped first, since activation must not run beside
                    // run().
                    ASSERT_TRUE (audio.stop()) << "the audio thread hangs";
                    {
                        const std::lock_guard<std::mutex> lock (hostLock);
                        plugin.reactivate();
                    }
                    audio.restart();
                    break;
                }
                default:
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    break;
            }
        });
    });

    std::thread lifecycle ([&]
    {
        const double rates[] = { 44100.0, 96000.0, 22050.0, 192000.0 };
        std::vector<float> a (256), b (256);
        repeatWithin (lifecycleBounds, [&] (int round)
        {
            std::unique_ptr<Plugin> other;
            {
                const std::lock_guard<std::mutex> lock (hostLock);
                // Instantiation and freeing take hostLock; the runs in between do not. Rounds
                // alternate the feature lists and cycle through four rates.
                other = std::make_unique<Plugin> (world, kUri, rates[round % 4], 256, round % 2 == 0 ? Features::usual : Features::none);
            }
            for (int block = 0; block < 8; ++block)
                other->run ({ ins[0], ins[1] }, { a.data(), b.data() }, 256);
            const std::lock_guard<std::mutex> lock (hostLock);
            other.reset();
        });
    });

    // The UI thread needs a display; without one the storm goes on without it.
    UiBinary uiBinary;
    ASSERT_NE (uiBinary.descriptor, nullptr) << dlerror();
    std::thread ui ([&]
    {
        // No display: this thread ends at once, and the storm goes on without it.
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        const auto* descriptor = uiBinary.descriptor;
        const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        const LV2_Feature* const noFeatures[] = { nullptr };
        // The UI's writes to ports are ignored; only the host's values drive it.
        const auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
        repeatWithin (uiBounds, [&] (int)
        {
            LV2UI_Widget widget = nullptr;
            auto* handle = descriptor->instantiate (descriptor, kUri.c_str(), lv2Folder.c_str(), write, nullptr, &widget, noFeatures);
            ASSERT_NE (handle, nullptr);
            for (int tick = 0; tick < 20; ++tick)
            {
                Values shown;
                {
                    const std::lock_guard<std::mutex> lock (valuesLock);
                    shown = values;
                }
                for (uint32_t i = 0; i < qx5::lv2::kNumParameters; ++i)
                    descriptor->port_event (handle, qx5::lv2::portForParameter (i), sizeof (float), 0, &shown[i]);
                // The peak alternates between 0 and 8, switching the light on and off.
                const float peak = 8.0f * (float) (tick % 2);
                descriptor->port_event (handle, qx5::lv2::kPeak, sizeof (float), 0, &peak);
                idle->idle (handle);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            descriptor->cleanup (handle);
        });
    });

    // These three threads have bounded rounds; once they are done, the storm is over.
    for (auto* thread : { &session, &lifecycle, &ui })
        thread->join();
    stormOver = true;
    knobs.join();
    switches.join();
    // The last values reach the ports with the next block that finds them free.
    const int blocksSoFar = audio.blocksRun();
    const auto deadline = Clock::now() + kHangTime;
    // Waits for 20 more blocks, or until kHangTime has passed, so the last values can reach the
    // ports.
    while (audio.blocksRun() < blocksSoFar + 20 && Clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE (audio.finish()) << "the audio thread hangs";
    std::cout << "storm: " << audio.blocksRun() << " blocks\n";
    for (auto* preset : presets)
        lilv_state_free (preset);

    EXPECT_TRUE (soundWasFinite);
    EXPECT_TRUE (latencyHeld) << "a block reported another latency";
    EXPECT_EQ (audio.excessAllocations(), 0u) << "allocations on the audio thread";
    // Each port must hold exactly its last value, which only works if a later block found the lock
    // free.
    for (uint32_t i = 0; i < kNumValues; ++i)
        EXPECT_EQ (*ports[i], lastValues[i]) << symbolOf (i);

    Plugin fresh (world, kUri, kRate, kBlock);
    for (uint32_t i = 0; i < kNumValues; ++i)
        fresh.control (symbolOf (i)) = lastValues[i];
    // Both instances are reactivated before the comparison, so whatever the storm did to the
    // original's inner state is forgotten.
    const auto expected = soundAfterReactivation (fresh, kBlock);
    EXPECT_EQ (soundAfterReactivation (plugin, kBlock).channels, expected.channels)
        << "the sound differs from a fresh instance's with the last values";
    EXPECT_GT (peakOf (expected), 0.05f);
}
