#include "engine/HalfBandOversampler.h"

// Compiled like the framework, for the baseline processor and without the engine's
// processor-specific clones: a fused multiply-add rounds once where the framework rounds twice,
// and the output would no longer be the framework's to the bit.

namespace qx5
{

namespace
{
    // The framework's first oversampling stage at maximum quality: half its usual transition
    // widths, and stop bands of -90 dB up and -75 dB down.
    constexpr float kUpTransitionWidth = 0.10f * 0.5f, kUpStopbandDb = -90.0f;
    constexpr float kDownTransitionWidth = 0.12f * 0.5f, kDownStopbandDb = -75.0f;
}

std::unique_ptr<juce::dsp::Oversampling<float>> HalfBandOversampler::makeFrameworkOversampler()
{
    constexpr std::size_t channels = 2, stages = 1;
    constexpr bool maximumQuality = true, integerLatency = true;
    return std::make_unique<juce::dsp::Oversampling<float>> (
        channels, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, maximumQuality, integerLatency);
}

template <std::size_t kDirect, std::size_t kDelayed>
void HalfBandOversampler::design (std::array<float, kDirect>& direct, std::array<float, kDelayed>& delayed, float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // The delayed path starts with a plain one-sample delay, which the stage runs as the held
    // output of that path; its all-pass sections follow. A design of another length is never
    // overrun; the tests' comparison with the framework's oversampler shows it.
    const auto fill = [] (auto& coefficients, const auto& path, int first) {
        coefficients = {};
        const auto sections = (std::size_t) (path.size() - first);
        jassert (sections == coefficients.size());
        for (std::size_t n = 0; n < std::min (sections, coefficients.size()); ++n)
            coefficients[n] = path.getObjectPointer (first + (int) n)->coefficients[0];
    };
    fill (direct, structure.directPath, 0);
    fill (delayed, structure.delayedPath, 1);
}

int HalfBandOversampler::prepare()
{
    std::array<float, kUpDirectSections> upDirect;
    std::array<float, kUpDelayedSections> upDelayed;
    design (upDirect, upDelayed, kUpTransitionWidth, kUpStopbandDb);
    upDirectFirst = {};
    upDirectFirst.coefficients[0] = upDirect[0];
    upPaths = {};
    for (std::size_t n = 0; n < kUpDelayedSections; ++n)
        upPaths.coefficients[n] = Lanes { upDirect[n + 1], upDelayed[n], 0.0f, 0.0f };

    std::array<float, kDownSections> downDirect, downDelayed;
    design (downDirect, downDelayed, kDownTransitionWidth, kDownStopbandDb);
    downPaths = {};
    for (std::size_t n = 0; n < kDownSections; ++n)
        downPaths.coefficients[n] = Lanes { downDirect[n], downDirect[n], downDelayed[n], downDelayed[n] };
    downDelayedOutput = compensationInput = compensationOutput = Lanes {};

    // The compensating delay is the difference between the framework oversampler's latency with
    // and without its integer-latency compensation.
    auto framework = makeFrameworkOversampler();
    framework->initProcessing (1);
    const float latency = framework->getLatencyInSamples();
    framework->setUsingIntegerLatency (false);
    const float fractionalDelay = latency - framework->getLatencyInSamples();

    // The framework's Thiran delay line set to that delay answers an impulse with its all-pass
    // coefficient: the delay lies between 0.618 and 1.618 samples, all of it in the all-pass.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> line (2);
    line.prepare ({ 44100.0, 1, 1 });
    line.setDelay (fractionalDelay);
    line.pushSample (0, 1.0f);
    compensationCoefficient = line.popSample (0);

    return juce::roundToInt (latency);
}

void HalfBandOversampler::upsample (const float* in, double* out, std::size_t numSamples) noexcept
{
    downsampleAndUpsample (nullptr, nullptr, nullptr, nullptr, 0, in, out, numSamples);
}

void HalfBandOversampler::downsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numSamples) noexcept
{
    downsampleAndUpsample (left, right, outLeft, outRight, numSamples, nullptr, nullptr, 0);
}

void HalfBandOversampler::downsampleAndUpsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numDown,
                                                 const float* in, double* out, std::size_t numUp) noexcept
{
    // Locals, which the compiler keeps in registers.
    auto upFirst = upDirectFirst;
    auto upBoth = upPaths;
    auto downBoth = downPaths;
    Lanes held = downDelayedOutput, lastInput = compensationInput, lastOutput = compensationOutput;
    const Lanes coefficient = Lanes {} + compensationCoefficient;

    const auto up = [&] (std::size_t i) {
        const float x = in[i];
        const Lanes paths = upBoth.run (Lanes { upFirst.run (x), x, 0.0f, 0.0f });
        out[2 * i] = paths[0];
        out[2 * i + 1] = paths[1];
    };

    const auto down = [&] (std::size_t i) {
        const Lanes paths = downBoth.run (Lanes { left[2 * i], right[2 * i], left[2 * i + 1], right[2 * i + 1] });
        const Lanes halfBand = (held + paths) * 0.5f;
        held = __builtin_shufflevector (paths, paths, 2, 3, 2, 3);

        // The first-order Thiran all-pass that makes the latency a whole number of samples.
        const Lanes compensated = lastInput + coefficient * (halfBand - lastOutput);
        lastInput = halfBand;
        lastOutput = compensated;
        outLeft[i] = compensated[0];
        outRight[i] = compensated[1];
    };

    // Each filter waits on its own feedback from one sample to the next; side by side in one loop
    // the two waits overlap.
    const std::size_t both = std::min (numDown, numUp);
    for (std::size_t i = 0; i < both; ++i)
    {
        down (i);
        up (i);
    }
    for (std::size_t i = both; i < numDown; ++i)
        down (i);
    for (std::size_t i = both; i < numUp; ++i)
        up (i);

    upDirectFirst = upFirst;
    upPaths = upBoth;
    downPaths = downBoth;
    downDelayedOutput = held;
    compensationInput = lastInput;
    compensationOutput = lastOutput;
}

void HalfBandOversampler::endOfBlock() noexcept
{
    for (auto& memory : upDirectFirst.memories)
        juce::dsp::util::snapToZero (memory);

    const auto snapLanes = [] (auto& memories) {
        for (auto& memory : memories)
            for (int lane = 0; lane < 4; ++lane)
            {
                float value = memory[lane];
                juce::dsp::util::snapToZero (value);
                memory[lane] = value;
            }
    };
    snapLanes (upPaths.memories);
    snapLanes (downPaths.memories);
}

} // namespace qx5
