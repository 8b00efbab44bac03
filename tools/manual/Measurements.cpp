#include "Measurements.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qx5::manual
{

namespace
{
    // The sweep is read once per block: 32 samples are 2/3 ms, fine enough for the fastest
    // vibrato's 86 ms cycle.
    constexpr int kSweepBlock = 32;
    // The delay glides from where the plug-in starts it to the sweep within a few milliseconds; the
    // plots leave that out.
    constexpr double kGlideSeconds = 0.005;

    // Sines at -40 dB keep the soft clipper in its straight part at any Level, so the response is
    // the filters' alone; each is given time for the filters and the 30 ms ramps to settle, then
    // measured over whole cycles and at least this long.
    constexpr float kSineAmplitude = 0.01f;
    constexpr double kSettleSeconds = 0.1, kMeasureSeconds = 0.2;
    constexpr double kLowestHz = 20.0, kHighestHz = 20000.0;
    constexpr int kPointsPerDecade = 20;
    constexpr int kResponseBlock = 512;

    std::unique_ptr<VelmorEnsembleProcessor> preparedProcessor (int blockSize)
    {
        auto processor = std::make_unique<VelmorEnsembleProcessor>();
        processor->prepareToPlay (kMeasuringRate, blockSize);
        return processor;
    }
}

Points delaySweep (const ParameterValues& values, double seconds)
{
    const auto processor = preparedProcessor (kSweepBlock);
    juce::AudioBuffer<float> silence (2, kSweepBlock);
    Points sweep;

    for (int block = 1; block * kSweepBlock <= (int) (seconds * kMeasuringRate); ++block)
    {
        silence.clear();
        processor->processBlockWith (silence, values);
        const auto time = block * kSweepBlock / kMeasuringRate;
        if (time >= kGlideSeconds)
            sweep.push_back ({ time, processor->engine.voice.delayMs });
    }
    return sweep;
}

Points frequencyResponse (const ParameterValues& values, int outputChannel)
{
    const auto processor = preparedProcessor (kResponseBlock);
    juce::AudioBuffer<float> block (2, kResponseBlock);
    Points response;

    const int numPoints = (int) std::lround (std::log10 (kHighestHz / kLowestHz) * kPointsPerDecade) + 1;
    for (int point = 0; point < numPoints; ++point)
    {
        const double hz = kLowestHz * std::pow (10.0, point / (double) kPointsPerDecade);
        const double cycles = std::ceil (kMeasureSeconds * hz);
        const auto settle = (juce::int64) (kSettleSeconds * kMeasuringRate);
        const auto total = settle + (juce::int64) std::lround (cycles * kMeasuringRate / hz);

        double outputEnergy = 0.0, inputEnergy = 0.0;
        for (juce::int64 start = 0; start < total; start += kResponseBlock)
        {
            const int length = (int) std::min<juce::int64> (kResponseBlock, total - start);
            block.setSize (2, length, false, false, true);
            for (int i = 0; i < length; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * hz * (double) (start + i) / kMeasuringRate;
                const auto sample = kSineAmplitude * (float) std::sin (phase);
                block.setSample (0, i, sample);
                block.setSample (1, i, sample);
                if (start + i >= settle)
                    inputEnergy += (double) sample * sample;
            }
            processor->processBlockWith (block, values);

            for (int i = std::max<int> (0, (int) (settle - start)); i < length; ++i)
            {
                const double out = block.getSample (outputChannel, i);
                outputEnergy += out * out;
            }
        }
        response.push_back ({ hz, 10.0 * std::log10 (outputEnergy / inputEnergy) });
    }
    return response;
}

} // namespace qx5::manual
