#include "engine/HalfBandOversampler.h"

// This file is compiled for the baseline processor only, like the framework itself: a fused
// multiply-add rounds once where the framework rounds twice, and the output would no longer be the
// framework's to the bit.

namespace qx5
{

namespace
{
    // The framework's first oversampling stage at maximum quality: half its usual transition
    // widths, and stop bands of -90 dB up and -75 dB down.
    constexpr float kUpTransitionWidth = 0.10f * 0.5f, kUpStopbandDb = -90.0f;
    constexpr float kDownTransitionWidth = 0.12f * 0.5f, kDownStopbandDb = -75.0f;

    // One first-order all-pass section, as the framework's polyphase stage runs it.
    inline float allpass (float coefficient, float& memory, float input) noexcept
    {
        const float output = coefficient * input + memory;
        memory = input - coefficient * output;
        return output;
    }

    inline float runSections (const float* coefficients, float* memories, std::size_t from, std::size_t to, float input) noexcept
    {
        for (std::size_t n = from; n < to; ++n)
            input = allpass (coefficients[n], memories[n], input);
        return input;
    }
}

std::unique_ptr<juce::dsp::Oversampling<float>> HalfBandOversampler::makeFrameworkOversampler()
{
    constexpr std::size_t channels = 2, stages = 1;
    constexpr bool maximumQuality = true, integerLatency = true;
    return std::make_unique<juce::dsp::Oversampling<float>> (
        channels, stages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, maximumQuality, integerLatency);
}

void HalfBandOversampler::designCascade (Cascade& cascade, float transitionWidth, float stopbandDb)
{
    // The designer's delayed path starts with the plain one-sample delay, which the stage runs as
    // the held output of the delayed path; its all-pass sections follow.
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    cascade.coefficients.clear();
    for (const auto* section : structure.directPath)
        cascade.coefficients.push_back (section->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        cascade.coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    cascade.directSections = (std::size_t) structure.directPath.size();
}

int HalfBandOversampler::prepare()
{
    designCascade (up, kUpTransitionWidth, kUpStopbandDb);
    designCascade (down, kDownTransitionWidth, kDownStopbandDb);
    upMemories.assign (up.coefficients.size(), 0.0f);
    for (auto& channel : downChannels)
    {
        channel = {};
        channel.memories.assign (down.coefficients.size(), 0.0f);
    }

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
    const float* const coefficients = up.coefficients.data();
    float* const memories = upMemories.data();
    const std::size_t direct = up.directSections, all = up.coefficients.size();

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const float x = in[i];
        out[2 * i] = runSections (coefficients, memories, 0, direct, x);
        out[2 * i + 1] = runSections (coefficients, memories, direct, all, x);
    }
}

float HalfBandOversampler::downsampleOne (DownChannel& channel, float even, float odd) const noexcept
{
    const float* const coefficients = down.coefficients.data();
    float* const memories = channel.memories.data();

    const float direct = runSections (coefficients, memories, 0, down.directSections, even);
    const float halfBand = (channel.delayedPath + direct) * 0.5f;
    channel.delayedPath = runSections (coefficients, memories, down.directSections, down.coefficients.size(), odd);

    // The first-order Thiran all-pass that makes the latency a whole number of samples.
    const float compensated = channel.lastInput + compensationCoefficient * (halfBand - channel.lastOutput);
    channel.lastInput = halfBand;
    channel.lastOutput = compensated;
    return compensated;
}

void HalfBandOversampler::downsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numSamples) noexcept
{
    // Both channels in one loop: their recursions are independent and overlap in the processor.
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        outLeft[i] = downsampleOne (downChannels[0], left[2 * i], left[2 * i + 1]);
        outRight[i] = downsampleOne (downChannels[1], right[2 * i], right[2 * i + 1]);
    }
}

void HalfBandOversampler::endOfBlock() noexcept
{
    for (auto& memory : upMemories)
        juce::dsp::util::snapToZero (memory);
    for (auto& channel : downChannels)
        for (auto& memory : channel.memories)
            juce::dsp::util::snapToZero (memory);
}

} // namespace qx5
