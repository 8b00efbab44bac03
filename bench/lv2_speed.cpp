// Times QX-5's LV2 against the choruses a Linux user might pick instead (Calf's Multi Chorus and
// Guitarix's stereo chorus) through the same lilv host, at the same sample rate, block length and
// amount of audio, and prints their real-time factors. Runs alternate between QX-5 and one peer, so
// slow spells of a shared machine fall on both; the figure to read is the median of the per-pair
// ratios (above 1: QX-5 is the faster).

#include "Lv2Host.h"
#include "lv2/Lv2Ports.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSizes[] = { 64, 512 }; // a low-latency setting and a common default
    constexpr double kSeconds = 20.0;
    constexpr int kPairs = 9;

    struct Peer { const char* name; const char* uri; };
    const Peer kPeers[] = {
        { "Calf Multi Chorus", "http://calf.sourceforge.net/plugins/MultiChorus" },
        { "Guitarix chorus", "http://guitarix.sourceforge.net/plugins/gx_chorus_stereo#_chorus_stereo" },
    };
    constexpr const char* kSystemFolders = "/usr/local/lib/lv2:/usr/lib/lv2";

    using Channels = std::vector<std::vector<float>>;

    Channels makeSignal (int length)
    {
        Channels signal (2, std::vector<float> ((size_t) length));
        uint32_t noise = 1;
        for (int i = 0; i < length; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const double t = i / kSampleRate;
            signal[0][(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 220.0 * t) + 0.05 * ((noise >> 8) / 16777216.0 - 0.5));
            signal[1][(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 330.0 * t) + 0.05 * ((noise >> 12) / 1048576.0 - 0.5));
        }
        return signal;
    }

    // Seconds of audio processed per second of wall-clock time.
    double realTimeFactor (qx5::lv2host::Plugin& plugin, const Channels& signal, int blockSize)
    {
        const int length = (int) signal[0].size();
        Channels output (2, std::vector<float> ((size_t) blockSize));
        const std::vector<float*> outs { output[0].data(), output[1].data() };

        const auto start = std::chrono::steady_clock::now();
        for (int position = 0; position + blockSize <= length; position += blockSize)
            plugin.run ({ signal[0].data() + position, signal[1].data() + position }, outs, blockSize);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        return (length / kSampleRate) / elapsed.count();
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
    }

    // One peer at one block length: both plug-ins instantiated for it, warmed up, then timed in
    // alternation.
    void comparePlugins (qx5::lv2host::World& world, const Peer& peer, const Channels& signal, int blockSize)
    {
        qx5::lv2host::Plugin qx5 (world, qx5::lv2::kPluginUri, kSampleRate, blockSize);
        qx5::lv2host::Plugin other (world, peer.uri, kSampleRate, blockSize);

        const auto warmUp = makeSignal (blockSize * 64);
        realTimeFactor (qx5, warmUp, blockSize);
        realTimeFactor (other, warmUp, blockSize);

        std::printf ("\n%s, %g Hz, %d-sample blocks, %g s of stereo audio per run, %d alternating pairs\n", peer.name, kSampleRate,
                     blockSize, kSeconds, kPairs);
        std::printf ("%6s %14s %14s %10s\n", "pair", "QX-5 (x RT)", "peer (x RT)", "ratio");

        std::vector<double> ours, theirs, ratios;
        for (int pair = 0; pair < kPairs; ++pair)
        {
            // Who goes first alternates too, so neither always meets a warm or a cold machine.
            double a = 0.0, b = 0.0;
            if (pair % 2 == 0)
            {
                a = realTimeFactor (qx5, signal, blockSize);
                b = realTimeFactor (other, signal, blockSize);
            }
            else
            {
                b = realTimeFactor (other, signal, blockSize);
                a = realTimeFactor (qx5, signal, blockSize);
            }

            ours.push_back (a);
            theirs.push_back (b);
            ratios.push_back (a / b);
            std::printf ("%6d %14.1f %14.1f %10.3f\n", pair + 1, a, b, a / b);
        }

        std::printf ("%d-sample blocks: median real-time factor QX-5 %.1f, %s %.1f\n", blockSize, median (ours), peer.name, median (theirs));
        std::printf ("%d-sample blocks: median of per-pair ratios (QX-5 / %s): %.3f\n", blockSize, peer.name, median (ratios));
    }
}

int main()
{
    try
    {
        qx5::lv2host::World world (std::string (QX5_LV2_FOLDER) + ":" + kSystemFolders);
        {
            qx5::lv2host::Plugin qx5 (world, qx5::lv2::kPluginUri, kSampleRate, kBlockSizes[0]);
            std::printf ("QX-5 from %s\n", qx5.bundleUri().c_str());
            for (const auto& peer : kPeers)
                std::printf ("%s from %s\n", peer.name, qx5::lv2host::Plugin (world, peer.uri, kSampleRate, kBlockSizes[0]).bundleUri().c_str());
        }

        const auto signal = makeSignal ((int) (kSeconds * kSampleRate));
        for (const int blockSize : kBlockSizes)
            for (const auto& peer : kPeers)
                comparePlugins (world, peer, signal, blockSize);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "qx5_lv2_bench: %s\n", error.what());
        return 1;
    }
}
