// Prints how many seconds of stereo audio one core processes per second (the real-time factor), for
// the engine and for the plain reference chain, at three rates with 512-sample blocks.
#include "PluginProcessor.h"
#include "ReferenceChain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
    constexpr int kBlockSize = 512;
    constexpr double kSecondsPerRun = 4.0;
    constexpr int kRuns = 5;

    struct Setting { const char* name; float mode, output; bool bypassed; };
    const Setting kSettings[] = {
        { "Chorus", 0.0f, 0.0f, false },
        { "Vibrato", 1.0f, 0.0f, false },
        { "Mono", 0.0f, 1.0f, false },
        { "bypass", 0.0f, 0.0f, true },
    };

    juce::AudioBuffer<float> makeInput (double rate)
    {
        juce::AudioBuffer<float> input (2, kBlockSize * 64);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            input.setSample (0, i, 0.5f * (float) std::sin (i * 2.0 * 3.14159265 * 220.0 / rate));
            input.setSample (1, i, 0.5f * (float) std::sin (i * 2.0 * 3.14159265 * 330.0 / rate));
        }
        return input;
    }

    // Runs kRuns timed passes of kSecondsPerRun of audio and returns the median real-time factor.
    double realTimeFactor (double rate, const std::function<void (juce::AudioBuffer<float>&)>& processBlock)
    {
        const auto input = makeInput (rate);
        juce::AudioBuffer<float> block (2, kBlockSize);
        const int blocks = (int) (kSecondsPerRun * rate / kBlockSize);
        std::vector<double> factors;
        for (int run = 0; run < kRuns; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
            {
                const int offset = (b % 64) * kBlockSize;
                for (int c = 0; c < 2; ++c)
                    block.copyFrom (c, 0, input, c, offset, kBlockSize);
                processBlock (block);
            }
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            factors.push_back (blocks * kBlockSize / rate / elapsed.count());
        }
        std::sort (factors.begin(), factors.end());
        return factors[factors.size() / 2];
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("real-time factor (seconds of stereo audio per second of one core), %d-sample blocks, median of %d runs\n",
                 kBlockSize, kRuns);
    std::printf ("%-8s %-8s %10s %10s %7s\n", "rate", "setting", "engine", "baseline", "ratio");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& s : kSettings)
        {
            VelmorEnsembleProcessor processor;
            auto& params = processor.parameters;
            params.getParameter ("mode")->setValueNotifyingHost (s.mode);
            params.getParameter ("output")->setValueNotifyingHost (s.output);
            processor.prepareToPlay (rate, kBlockSize);
            juce::MidiBuffer midi;
            const double engine = realTimeFactor (rate, [&] (auto& block) {
                if (s.bypassed)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
            });

            if (s.bypassed)
            {
                std::printf ("%-8.0f %-8s %10.0f %10s %7s\n", rate, s.name, engine, "-", "-");
                continue;
            }

            qx5::ReferenceChain reference;
            reference.prepare (rate, kBlockSize);
            qx5::ParameterValues values;
            values.mode = s.mode;
            values.output = s.output;
            const double baseline = realTimeFactor (rate, [&] (auto& block) { reference.process (block, 2, values); });
            std::printf ("%-8.0f %-8s %10.1f %10.1f %6.2fx\n", rate, s.name, engine, baseline, engine / baseline);
        }
    }
    return 0;
}
