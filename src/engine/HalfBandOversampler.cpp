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

void HalfBandOversampler::design (Cascade<float>& direct, Cascade<float>& delayed, float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // The delayed path starts with a plain one-sample delay, which the stage runs as the held
    // output of that path; its all-pass sections follow. A design longer than the capacity would be
    // cut short, never overrun it; the tests' comparison with the framework's oversampler shows it.
    const auto fill = [] (Cascade<float>& cascade, const auto& path, int first) {
        cascade = {};
        jassert (path.size() - first <= (int) Cascade<float>::kCapacity);
        for (int i = first; i < path.size() && cascade.sections < Cascade<float>::kCapacity; ++i)
            cascade.coefficients[cascade.sections++] = path.getObjectPointer (i)->coefficients[0];
    };
    fill (direct, structure.directPath, 0);
    fill (delayed, structure.delayedPath, 1);
}

int HalfBandOversampler::prepare()
{
    design (upDirect, upDelayed, kUpTransitionWidth, kUpStopbandDb);

    // Both channels go down through the same filter, so each coefficient fills both lanes.
    Cascade<float> direct, delayed;
    design (direct, delayed, kDownTransitionWidth, kDownStopbandDb);
    for (auto [wide, narrow] : { std::pair { &downDirect, &direct }, std::pair { &downDelayed, &delayed } })
    {
        *wide = {};
        wide->sections = narrow->sections;
        for (std::size_t n = 0; n < narrow->sections; ++n)
            wide->coefficients[n] = Stereo {} + narrow->coefficients[n];
    }
    downDelayedOutput = compensationInput = compensationOutput = Stereo {};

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
    auto direct = upDirect, delayed = upDelayed; // locals, which the compiler keeps in registers
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const float x = in[i];
        out[2 * i] = direct.run (x);
        out[2 * i + 1] = delayed.run (x);
    }
    upDirect = direct;
    upDelayed = delayed;
}

void HalfBandOversampler::downsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numSamples) noexcept
{
    auto direct = downDirect, delayed = downDelayed;
    Stereo held = downDelayedOutput, lastInput = compensationInput, lastOutput = compensationOutput;
    const Stereo coefficient = Stereo {} + compensationCoefficient;

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const Stereo even { left[2 * i], right[2 * i], 0.0f, 0.0f };
        const Stereo odd { left[2 * i + 1], right[2 * i + 1], 0.0f, 0.0f };
        const Stereo halfBand = (held + direct.run (even)) * 0.5f;
        held = delayed.run (odd);

        // The first-order Thiran all-pass that makes the latency a whole number of samples.
        const Stereo compensated = lastInput + coefficient * (halfBand - lastOutput);
        lastInput = halfBand;
        lastOutput = compensated;
        outLeft[i] = compensated[0];
        outRight[i] = compensated[1];
    }

    downDirect = direct;
    downDelayed = delayed;
    downDelayedOutput = held;
    compensationInput = lastInput;
    compensationOutput = lastOutput;
}

void HalfBandOversampler::endOfBlock() noexcept
{
    for (auto* cascade : { &upDirect, &upDelayed })
        for (auto& memory : cascade->memories)
            juce::dsp::util::snapToZero (memory);
    for (auto* cascade : { &downDirect, &downDelayed })
        for (auto& memory : cascade->memories)
            for (int lane = 0; lane < 2; ++lane)
            {
                float value = memory[lane];
                juce::dsp::util::snapToZero (value);
                memory[lane] = value;
            }
}

} // namespace qx5
