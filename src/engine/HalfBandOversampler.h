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

    // The framework's oversampler sets filter memories within +-1e-8 to zero at the end of each of
    // its calls, so this must come wherever the framework's calls would end: after each host block
    // that has been up- and down-sampled, however many pieces it was run in.
    void endOfBlock() noexcept;

private:
    // Left and right side by side in the lanes of one register (the other two lanes idle). Each
    // lane does exactly the scalar arithmetic, so the results are the same.
    using Stereo = float __attribute__ ((vector_size (4 * sizeof (float))));

    // One path of a polyphase filter: cascaded first-order all-pass sections, run as the
    // framework's stage runs them. The framework's design has at most four per path; with a fixed
    // capacity the compiler keeps a whole cascade in registers.
    template <typename Sample>
    struct Cascade
    {
        static constexpr std::size_t kCapacity = 4;
        std::array<Sample, kCapacity> coefficients {}, memories {};
        std::size_t sections = 0;

        Sample run (Sample x) noexcept
        {
            for (std::size_t n = 0; n < kCapacity; ++n)
            {
                if (n < sections)
                {
                    const Sample y = coefficients[n] * x + memories[n];
                    memories[n] = x - coefficients[n] * y;
                    x = y;
                }
            }
            return x;
        }
    };

    // The direct and the delayed path of one half-band filter, from the framework's designer.
    static void design (Cascade<float>& direct, Cascade<float>& delayed, float transitionWidth, float stopbandDb);

    Cascade<float> upDirect, upDelayed;
    Cascade<Stereo> downDirect, downDelayed;
    Stereo downDelayedOutput {};       // the delayed path's output, held for one host sample
    Stereo compensationInput {};       // the compensation's previous input and output
    Stereo compensationOutput {};
    float compensationCoefficient = 0.0f; // of the first-order Thiran all-pass
};

} // namespace qx5
