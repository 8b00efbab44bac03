#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace qx5
{

// The engine's 2x oversampler: the framework's half-band polyphase IIR stage at maximum quality
// with its integer-latency compensation (juce::dsp::Oversampling<float> with one stage, built for
// integer latency), written out for the engine's one case: the left channel up, both channels down.
// Its coefficients come from the framework's filter designer and its compensation from the
// framework's own oversampler and delay line, and it does the framework's arithmetic in the
// framework's order and precision, so its output equals the framework's to the last bit for any
// input and any block lengths. What it leaves out is the framework's generic machinery: the loops
// over channels, the intermediate buffer and the sample-by-sample generic delay line.
class HalfBandOversampler
{
public:
    // The framework's oversampler in the configuration this one reproduces.
    static std::unique_ptr<juce::dsp::Oversampling<float>> makeFrameworkOversampler();

    // Designs the filters and clears every memory; returns the latency in host samples, the
    // framework oversampler's own figure. Allocates; call it while processing is stopped.
    int prepare();

    // Up-samples numSamples host samples into 2 * numSamples samples. They are the framework's
    // single-precision values, handed over in double precision for the engine's chain.
    void upsample (const float* in, double* out, std::size_t numSamples) noexcept;

    // Down-samples 2 * numSamples samples of each channel into numSamples host samples, through
    // the latency compensation.
    void downsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numSamples) noexcept;

    // The framework's oversampler sets filter memories within +-1e-8 to zero at the end of each of
    // its calls, so this must come wherever the framework's calls would end: after each host block
    // that has been up- and down-sampled, however many pieces it was run in.
    void endOfBlock() noexcept;

private:
    // The cascaded first-order all-pass sections of one polyphase filter: the direct path's
    // sections come first, then the delayed path's, as the framework stores them.
    struct Cascade
    {
        std::vector<float> coefficients;
        std::size_t directSections = 0;
    };

    // Everything one down-sampled channel carries from sample to sample.
    struct DownChannel
    {
        std::vector<float> memories;   // one per all-pass section
        float delayedPath = 0.0f;      // the delayed path's output, held for one host sample
        float lastInput = 0.0f;        // the compensation's previous input and output
        float lastOutput = 0.0f;
    };

    static void designCascade (Cascade&, float transitionWidth, float stopbandDb);
    float downsampleOne (DownChannel&, float even, float odd) const noexcept;

    Cascade up, down;
    std::vector<float> upMemories;
    DownChannel downChannels[2];
    float compensationCoefficient = 0.0f; // of the first-order Thiran all-pass
};

} // namespace qx5
