// The LV2 plug-in as hosts see it: listed by the reference tools, instantiated by its URI from the
// built bundle, sounding like qx5-render, and keeping its state. This binary loads the plug-in
// through lilv and does not link the framework itself.

#include "BuiltPaths.h"
#include "FloatWav.h"
#include "Lv2Host.h"
#include "RunProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

namespace fs = std::filesystem;
using qx5::lv2host::Plugin;
using qx5::lv2host::World;

namespace
{
    const std::string kUri = QX5_LV2_URI;
    const std::string lv2Folder = builtPath ("QX5_LV2_FOLDER", QX5_LV2_FOLDER);
    const std::string renderer = builtPath ("QX5_RENDER", QX5_RENDER);
    constexpr int kRendererBlockSize = 512; // qx5-render's block length; the modulation steps with the block grid

    std::string parameterUri (const char* id) { return kUri + ":" + id; }

    // A folder of its own for each test, removed afterwards.
    struct ScratchFolder
    {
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
    FloatAudio testSignal (int numChannels, double sampleRate, double seconds)
    {
        FloatAudio audio;
        audio.sampleRate = sampleRate;
        audio.channels.assign ((size_t) numChannels, std::vector<float> ((size_t) (seconds * sampleRate)));
        uint32_t noise = 12345;
        for (size_t c = 0; c < audio.channels.size(); ++c)
        {
            for (size_t i = 0; i < audio.length(); ++i)
            {
                const double t = (double) i / sampleRate;
                noise = noise * 1664525u + 1013904223u;
                audio.channels[c][i] = (float) (0.25 * std::sin (2.0 * M_PI * (220.0 + 110.0 * (double) c) * t)
                                                + 0.15 * std::sin (2.0 * M_PI * 1375.0 * t)
                                                + 0.02 * ((double) (noise >> 8) / (double) (1u << 24) - 0.5));
            }
        }
        return audio;
    }

    // Runs the audio through the plug-in in blocks, duplicating a mono input to both of its inputs,
    // and on over the reported latency's worth of silence; returns every output sample.
    FloatAudio runThrough (Plugin& plugin, const FloatAudio& input, int blockSize)
    {
        const size_t total = input.length() + (size_t) blockSize; // enough for any latency up to a block
        std::vector<float> silence ((size_t) blockSize, 0.0f);
        FloatAudio output;
        output.sampleRate = input.sampleRate;
        output.channels.assign ((size_t) plugin.numAudioOutputs(), std::vector<float> (total));

        for (size_t start = 0; start < total; start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, total - start);
            std::vector<std::vector<float>> blockInputs ((size_t) plugin.numAudioInputs(), silence);
            for (size_t c = 0; c < blockInputs.size(); ++c)
            {
                const auto& source = input.channels[std::min (c, input.channels.size() - 1)];
                for (size_t i = 0; i < (size_t) n && start + i < source.size(); ++i)
                    blockInputs[c][i] = source[start + i];
            }

            std::vector<const float*> ins;
            for (const auto& channel : blockInputs)
                ins.push_back (channel.data());
            std::vector<float*> outs;
            for (auto& channel : output.channels)
                outs.push_back (channel.data() + start);

            plugin.run (ins, outs, n);
        }
        return output;
    }
}

TEST (Lv2Info, ListsThePluginWithItsPortsAndItsLatencyPort)
{
    const auto result = runProcess ({ QX5_LV2INFO, kUri }, {}, { { "LV2_PATH", lv2Folder } });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto& text = result.out;

    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Name:\s+QX-5\n)"))) << text;
    EXPECT_NE (text.find ("QX-5.lv2/libQX-5.so"), std::string::npos) << "the binary is not the built bundle's:\n" << text;
    for (const auto* feature : { "buf-size#boundedBlockLength", "options#options", "urid#map" })
        EXPECT_NE (text.find (std::string ("http://lv2plug.in/ns/ext/") + feature), std::string::npos) << feature;
    EXPECT_TRUE (std::regex_search (text, std::regex (R"(Extension Data:\s+http://lv2plug.in/ns/ext/state#interface)")));

    // Each port's paragraph, by symbol.
    std::map<std::string, std::string> ports;
    const std::regex portBlock (R"(\n\tPort (\d+):\n((?:\t\t.*\n?)+))");
    for (std::sregex_iterator it (text.begin(), text.end(), portBlock), end; it != end; ++it)
    {
        std::smatch symbol;
        const std::string body = (*it)[2];
        if (std::regex_search (body, symbol, std::regex (R"(Symbol:\s+(\S+))")))
            ports[symbol[1]] = "Port " + (*it)[1].str() + "\n" + body;
    }

    const std::string lv2 = "http://lv2plug.in/ns/lv2core#";
    struct Expected { const char* symbol; std::vector<std::string> lines; };
    const Expected expected[] = {
        { "audio_in_1", { lv2 + "AudioPort", lv2 + "InputPort" } },
        { "audio_in_2", { lv2 + "AudioPort", lv2 + "InputPort" } },
        { "audio_out_1", { lv2 + "AudioPort", lv2 + "OutputPort" } },
        { "audio_out_2", { lv2 + "AudioPort", lv2 + "OutputPort" } },
        { "latency", { lv2 + "ControlPort", lv2 + "OutputPort", "Designation: " + lv2 + "latency", lv2 + "reportsLatency" } },
    };
    for (const auto& port : expected)
    {
        ASSERT_TRUE (ports.count (port.symbol)) << "no port " << port.symbol << " in:\n" << text;
        for (const auto& line : port.lines)
            EXPECT_NE (ports[port.symbol].find (line), std::string::npos) << port.symbol << " lacks " << line;
    }

    std::smatch latency;
    ASSERT_TRUE (std::regex_search (text, latency, std::regex (R"(Has latency:\s+yes, reported by port (\d+))")));
    EXPECT_EQ (ports["latency"].rfind ("Port " + latency[1].str() + "\n", 0), 0u);
}

TEST (Lv2Host, SoundsLikeTheRendererOnTheSameFile)
{
    struct Setting { const char* parameterId; const char* flag; const char* text; float value; };
    struct Case { const char* what; int numChannels; double sampleRate; std::vector<Setting> settings; };
    const Case cases[] = {
        { "defaults, stereo file at 44.1 kHz", 2, 44100.0, {} },
        { "every control moved, stereo file at 48 kHz", 2, 48000.0,
          { { "mode", "--mode", "vibrato", 1.0f }, { "input", "--input", "low", 1.0f }, { "output", "--output", "mono", 1.0f },
            { "rate", "--rate", "0.85", 0.85f }, { "depth", "--depth", "0.9", 0.9f }, { "intensity", "--intensity", "0.25", 0.25f },
            { "level", "--level", "0.8", 0.8f } } },
        { "effect off, mono file at 96 kHz", 1, 96000.0, { { "on", "--effect", "off", 0.0f }, { "level", "--level", "0.3", 0.3f } } },
    };

    World world (lv2Folder);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder folder;
        const auto input = testSignal (c.numChannels, c.sampleRate, 0.6);
        writeFloatWav (folder / "in.wav", input);

        std::vector<std::string> command { renderer, folder / "in.wav", "-o", folder / "out.wav", "--bit-depth", "32" };
        Plugin plugin (world, kUri, c.sampleRate, kRendererBlockSize);
        for (const auto& setting : c.settings)
        {
            command.insert (command.end(), { setting.flag, setting.text });
            plugin.setProperty (parameterUri (setting.parameterId), setting.value);
        }

        const auto rendered = runProcess (command);
        ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
        const auto expected = readFloatWav (folder / "out.wav");
        ASSERT_EQ (expected.channels.size(), 2u);
        ASSERT_EQ (expected.length(), input.length());

        const auto hosted = runThrough (plugin, input, kRendererBlockSize);
        const auto latency = plugin.latency();
        ASSERT_TRUE (latency.has_value());
        ASSERT_GT (*latency, 0.0f);
        ASSERT_EQ (*latency, std::round (*latency)) << "the latency port must hold whole samples";

        const auto offset = (size_t) *latency;
        float largestDifference = 0.0f, peak = 0.0f;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            for (size_t i = 0; i < expected.length(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (hosted.channels[channel][i + offset] - expected.channels[channel][i]));
                peak = std::max (peak, std::abs (expected.channels[channel][i]));
            }
        }
        EXPECT_GT (peak, 0.05f) << "the comparison needs sound to compare";
        EXPECT_LE (largestDifference, 1.0e-6f);
    }
}

TEST (Lv2Host, StateRestoredIntoASecondInstanceGivesBackEveryParameter)
{
    // Every parameter away from its default, so that each one's return shows.
    const std::map<std::string, float> values {
        { "level", 0.8f }, { "intensity", 0.3f }, { "depth", 0.9f }, { "rate", 0.15f },
        { "mode", 1.0f }, { "input", 1.0f }, { "output", 1.0f }, { "on", 0.0f },
    };
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    const auto signal = testSignal (2, kRate, 0.2);

    World world (lv2Folder);
    Plugin original (world, kUri, kRate, kBlock);
    for (const auto& [id, value] : values)
        original.setProperty (parameterUri (id.c_str()), value);

    const auto originalSound = runThrough (original, signal, kBlock);
    const auto saved = original.saveState();
    EXPECT_NE (saved.find (kUri), std::string::npos) << saved;

    Plugin restored (world, kUri, kRate, kBlock);
    restored.restoreState (saved);
    const auto restoredSound = runThrough (restored, signal, kBlock);

    // The restored instance announces each parameter's value to the host...
    for (const auto& [id, value] : values)
    {
        const auto announced = restored.announcedProperties().find (parameterUri (id.c_str()));
        ASSERT_NE (announced, restored.announcedProperties().end()) << id << " was not given back";
        EXPECT_FLOAT_EQ (announced->second, value) << id;
    }

    // ...saves the same state in turn, and sounds the same as the original.
    EXPECT_EQ (restored.saveState(), saved);
    EXPECT_EQ (restoredSound.channels, originalSound.channels);
}
