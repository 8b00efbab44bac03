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
    constexpr double kSecondsPerRun = 2.0;
    constexpr int kRuns = 9;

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

    using Process = std::function<void (juce::AudioBuffer<float>&)>;

    // One timed pass of kSecondsPerRun of audio; returns its real-time factor.
    double timedPass (double rate, const juce::AudioBuffer<float>& input, const Process& processBlock)
    {
        juce::AudioBuffer<float> block (2, kBlockSize);
        const int blocks = (int) (kSecondsPerRun * rate / kBlockSize);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            const int offset = (b % 64) * kBlockSize;
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, offset, kBlockSize);
            processBlock (block);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return blocks * kBlockSize / rate / elapsed.count();
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    struct Figures { double engine, baseline, ratio; };

    // The machine is shared and noisy, so the two are timed in alternation and the ratio is the
    // median of the per-pair ratios.
    Figures compare (double rate, const Process& engine, const Process& baseline)
    {
        const auto input = makeInput (rate);
        std::vector<double> engineFactors, baselineFactors, ratios;
        for (int run = 0; run < kRuns; ++run)
        {
            engineFactors.push_back (timedPass (rate, input, engine));
            if (baseline)
            {
                baselineFactors.push_back (timedPass (rate, input, baseline));
                ratios.push_back (engineFactors.back() / baselineFactors.back());
            }
        }
        if (! baseline)
            return { median (engineFactors), 0.0, 0.0 };
        return { median (engineFactors), median (baselineFactors), median (ratios) };
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("real-time factor (seconds of stereo audio per second of one core), %d-sample blocks, median of %d alternating runs\n",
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
            const Process engine = [&] (auto& block) {
                if (s.bypassed)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);
            };

            qx5::ReferenceChain reference;
            reference.prepare (rate, kBlockSize);
            qx5::ParameterValues values;
            values.mode = s.mode;
            values.output = s.output;
            const Process baseline = [&] (auto& block) { reference.process (block, 2, values); };

            const auto figures = compare (rate, engine, s.bypassed ? Process {} : baseline);
            if (s.bypassed)
                std::printf ("%-8.0f %-8s %10.0f %10s %7s\n", rate, s.name, figures.engine, "-", "-");
            else
                std::printf ("%-8.0f %-8s %10.1f %10.1f %6.2fx\n", rate, s.name, figures.engine, figures.baseline, figures.ratio);
        }
    }
    return 0;
}
