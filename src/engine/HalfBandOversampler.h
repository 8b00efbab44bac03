#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <memory>

namespace qx5
{

// The engine's 2x oversampler: the framework's half-band polyphase IIR stage at maximum quality
// with its integer-latency compensation (juce::dsp::Oversampling<float> with one stage, built for
// integer latency), written out for the engine's one case: the left channel up, both channels down.
// Its coefficients come from the framework's filter designer and its compensation from the
// framework's own oversampler and delay line, and it does the framework's arithmetic in the
// framework's order and precision, so its output equals the framework's to the last bit for any
// input and any block lengths. What it leaves out is the framework's generic machinery: the loops
// over channels, the intermediate buffer and the sample-by-sample generic delay line; its filter
// memories stay in registers for a whole run of samples, and both channels go down side by side.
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

    // Both at once: down-samples one piece of the chain's output (numDown host samples) and
    // up-samples the next piece of the host's input (numUp host samples) in one loop, so that the
    // two recursions run side by side. The result is the same as downsample followed by upsample.
    void downsampleAndUpsample (const float* left, const float* right, float* outLeft, float* outRight, std::size_t numDown,
                                const float* in, double* out, std::size_t numUp) noexcept;

    // The framework's oversampler sets filter memories within +-1e-8 to zero at the end of each of
    // its calls, so this must come wherever the framework's calls would end: after each host block
    // that has been up- and down-sampled, however many pieces it was run in.
    void endOfBlock() noexcept;

private:
    // Four single-precision lanes of one register. Each lane does exactly the scalar arithmetic,
    // so the results are the same.
    using Lanes = float __attribute__ ((vector_size (4 * sizeof (float))));

    // One path of a polyphase filter, or several side by side in lanes: cascaded first-order
    // all-pass sections, run as the framework's stage runs them. The number of sections is fixed,
    // so that the compiler unrolls the cascade and keeps its memories in registers from one sample
    // to the next.
    template <typename Sample, std::size_t kSections>
    struct Cascade
    {
        std::array<Sample, kSections> coefficients {}, memories {};

        Sample run (Sample x) noexcept
        {
            for (std::size_t n = 0; n < kSections; ++n)
            {
                const Sample y = coefficients[n] * x + memories[n];
                memories[n] = x - coefficients[n] * y;
                x = y;
            }
            return x;
        }
    };

    // The framework's designs at the transition widths and stop bands of its maximum quality have
    // these many all-pass sections in the direct and the delayed path (not counting the delayed
    // path's plain one-sample delay); prepare checks them, and the tests' comparison with the
    // framework's oversampler would fail on any other.
    static constexpr std::size_t kUpDirectSections = 4, kUpDelayedSections = 3;
    static constexpr std::size_t kDownSections = 3; // in each path

    // The direct and the delayed path of one half-band filter, from the framework's designer.
    template <std::size_t kDirect, std::size_t kDelayed>
    static void design (std::array<float, kDirect>& direct, std::array<float, kDelayed>& delayed, float transitionWidth, float stopbandDb);

    // Up: the direct path's first section on its own, then its other sections beside the delayed
    // path's in lanes 0 and 1. Down: the direct path for left and right in lanes 0 and 1, the
    // delayed path in lanes 2 and 3.
    static_assert (kUpDirectSections == kUpDelayedSections + 1);
    Cascade<float, 1> upDirectFirst;
    Cascade<Lanes, kUpDelayedSections> upPaths;
    Cascade<Lanes, kDownSections> downPaths;
    Lanes downDelayedOutput {};       // the delayed path's output, held for one host sample, in lanes 0 and 1
    Lanes compensationInput {};       // the compensation's previous input and output, left and right
    Lanes compensationOutput {};
    float compensationCoefficient = 0.0f; // of the first-order Thiran all-pass
};

} // namespace qx5
