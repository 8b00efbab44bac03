// Prints how many seconds of stereo audio one core processes per second (the real-time factor) at
// three rates and at live (32, 64) and studio (512) block lengths: for the engine, for the same
// engine running the framework's oversampler in place of its own, and for the plain reference
// chain.
#include "PluginProcessor.h"
#include "ReferenceChain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
    // 512 must stay first, because the "of 512" column divides by contender 0, which is the engine
    // at this first length.
    constexpr int kBlockSizes[] = { 512, 64, 32 };
    // 32768 samples, which every block length divides evenly, so the input is replayed in whole
    // blocks.
    constexpr int kInputLength = 512 * 64;
    constexpr double kSecondsPerRun = 2.0;
    // An odd count, so the median is the exact middle run.
    constexpr int kRuns = 9;

    // mode and output are normalised parameter values; bypassed routes blocks to
    // processBlockBypassed.
    struct Setting { const char* name; float mode, output; bool bypassed; };
    const Setting kSettings[] = {
        { "Chorus", 0.0f, 0.0f, false },
        { "Vibrato", 1.0f, 0.0f, false },
        { "Mono", 0.0f, 1.0f, false },
        { "bypass", 0.0f, 0.0f, true },
    };

    // Returns a steady input with a 220 Hz tone on the left and a 330 Hz tone on the right, both
    // at half scale.
    juce::AudioBuffer<float> makeInput (double rate)
    {
        juce::AudioBuffer<float> input (2, kInputLength);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            input.setSample (0, i, 0.5f * (float) std::sin (i * 2.0 * 3.14159265 * 220.0 / rate));
            input.setSample (1, i, 0.5f * (float) std::sin (i * 2.0 * 3.14159265 * 330.0 / rate));
        }
        return input;
    }

    using Process = std::function<void (juce::AudioBuffer<float>&)>;

    // One timed pass of kSecondsPerRun of audio; returns its real-time factor.
    double timedPass (double rate, int blockSize, const juce::AudioBuffer<float>& input, const Process& processBlock)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        // Truncates the count, e.g. 2 × 44100 / 512 = 172 blocks, which is 88064 samples.
        const int blocks = (int) (kSecondsPerRun * rate / blockSize);
        const int blocksInInput = kInputLength / blockSize;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            const int offset = (b % blocksInInput) * blockSize;
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input, c, offset, blockSize);
            // Each block is a fresh copy, because processing happens in place and would otherwise
            // feed on its own output.
            processBlock (block);
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Uses the audio actually processed (172 × 512 / 44100 ≈ 1.997 s), not the nominal two
        // seconds.
        return blocks * blockSize / rate / elapsed.count();
    }

    // Takes values[size / 2], which is the middle value for odd counts and the upper middle one
    // for even counts.
    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    struct Contender { int blockSize; Process process; };

    // The machine is shared and noisy, so all contenders of a setting, at every block length, are
    // timed in turn, run after run. A contender's figure is the median of its runs, and a ratio
    // between two contenders the median of their per-run ratios.
    class Timings
    {
    public:
        // One factor list per contender. Runs form the outer loop, so every contender is timed
        // once before any is timed again.
        Timings (double rate, const std::vector<Contender>& contenders) : factors (contenders.size())
        {
            const auto input = makeInput (rate);
            for (int run = 0; run < kRuns; ++run)
                for (size_t c = 0; c < contenders.size(); ++c)
                    factors[c].push_back (timedPass (rate, contenders[c].blockSize, input, contenders[c].process));
        }

        double factor (size_t c) const { return median (factors[c]); }

        // Pairs the two contenders run by run, so a slow spell affects both sides of each ratio.
        double ratio (size_t a, size_t b) const
        {
            std::vector<double> ratios;
            for (int run = 0; run < kRuns; ++run)
                ratios.push_back (factors[a][(size_t) run] / factors[b][(size_t) run]);
            return median (ratios);
        }

    private:
        std::vector<std::vector<double>> factors;
    };
}

int main()
{
    // Keeps the framework initialised for all of main, before any processor is built.
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("real-time factor (seconds of stereo audio per second of one core), median of %d alternating runs\n", kRuns);
    std::printf ("  engine:    the plug-in as it runs, with its own oversampler\n"
                 "  framework: the same engine with the framework's oversampler; gain = engine / framework\n"
                 "  reference: the plain reference chain; vs ref = engine / reference\n"
                 "  of 512:    the engine's speed as a share of its speed at 512-sample blocks, timed alongside\n");
    std::printf ("%-8s %-8s %6s %10s %10s %7s %10s %8s %7s\n",
                 "rate", "setting", "block", "engine", "framework", "gain", "reference", "vs ref", "of 512");

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& s : kSettings)
        {
            // Per block length: the engine, then (but for the bypass, where only the engine's is of
            // interest) the engine with the framework's oversampler and the reference chain.
            const size_t perBlockSize = s.bypassed ? 1 : 3;
            // The lambdas capture processors, references, midi and values by reference. The
            // objects are heap-held so they keep their addresses as the vectors grow, and
            // everything outlives the Timings below.
            std::vector<std::unique_ptr<VelmorEnsembleProcessor>> processors;
            std::vector<std::unique_ptr<qx5::ReferenceChain>> references;
            std::vector<Contender> contenders;
            juce::MidiBuffer midi;
            // Only the reference chain reads these; the processors take mode and output through
            // their parameters instead.
            qx5::ParameterValues values;
            values.mode = s.mode;
            values.output = s.output;

            for (int blockSize : kBlockSizes)
            {
                for (auto oversampler : { qx5::EnsembleEngine::Oversampler::halfBand, qx5::EnsembleEngine::Oversampler::framework })
                {
                    if (s.bypassed && oversampler == qx5::EnsembleEngine::Oversampler::framework)
                        continue;
                    auto& p = *processors.emplace_back (std::make_unique<VelmorEnsembleProcessor>());
                    // Normalised values; for these two-choice parameters, 0 and 1 select the first
                    // and second entries.
                    p.parameters.getParameter ("mode")->setValueNotifyingHost (s.mode);
                    p.parameters.getParameter ("output")->setValueNotifyingHost (s.output);
                    p.prepareToPlay (rate, blockSize);
                    // prepareToPlay has already prepared the engine with its default, and only the
                    // framework contender is prepared again with the other oversampler.
                    if (oversampler == qx5::EnsembleEngine::Oversampler::framework)
                        p.engine.prepare (rate, blockSize, oversampler);
                    contenders.push_back ({ blockSize, [&midi, &s, &p] (auto& block) {
                        if (s.bypassed)
                            p.processBlockBypassed (block, midi);
                        else
                            p.processBlock (block, midi);
                    } });
                }

                if (s.bypassed)
                    continue;
                auto& reference = *references.emplace_back (std::make_unique<qx5::ReferenceChain>());
                reference.prepare (rate, blockSize);
                // Declares two input channels, so the reference averages the stereo test tones.
                contenders.push_back ({ blockSize, [&reference, &values] (auto& block) { reference.process (block, 2, values); } });
            }

            // All timing happens in this constructor.
            const Timings timings (rate, contenders);
            for (size_t b = 0; b < std::size (kBlockSizes); ++b)
            {
                if (s.bypassed)
                {
                    std::printf ("%-8.0f %-8s %6d %10.0f\n", rate, s.name, kBlockSizes[b], timings.factor (b * perBlockSize));
                    continue;
                }
                const size_t engine = b * perBlockSize, framework = engine + 1, reference = engine + 2;
                // The last column is 100% on the 512 row by construction.
                std::printf ("%-8.0f %-8s %6d %10.1f %10.1f %6.2fx %10.1f %7.2fx %6.0f%%\n", rate, s.name, kBlockSizes[b],
                             timings.factor (engine), timings.factor (framework), timings.ratio (engine, framework),
                             timings.factor (reference), timings.ratio (engine, reference), 100.0 * timings.ratio (engine, 0));
            }
        }
    }
    return 0;
}
