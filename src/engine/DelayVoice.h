#pragma once

#include "engine/Filters.h"

#include <cstddef>
#include <vector>

namespace qx5
{

// What the delay voice needs to know for one block.
struct VoiceSettings
{
    double lfoHz = 1.0;    // LFO frequency in hertz
    double sweepMs = 0.4;  // half the delay swing in milliseconds
    bool sineShape = false; // sine LFO (vibrato) or triangle (chorus)
};

// The modulated delay voice: band-limit and scale the dry signal, saturate it softly, write it into
// a short ring, read it back at a delay swept by the LFO between 3 ms and at most 7 ms through a
// four-point Hermite interpolation, band-limit again and scale back up.
struct DelayVoice
{
    static constexpr double kInputScale = 0.35;
    static constexpr double kSaturation = 3.0;
    static constexpr double kShortestDelayMs = 3.0;
    static constexpr double kDelayGlide = 0.01;
    static constexpr double kStartingDelayMs = 4.0;
    static constexpr double kRingSeconds = 0.02;
    static constexpr std::size_t kRingPadding = 8;
    static constexpr double kPreCutoffHz = 5800.0;
    static constexpr double kPostCutoffHz = 5200.0;
    // Two sections with these Q values make a fourth-order, nearly Butterworth low-pass.
    static constexpr double kLowpassQA = 0.54;
    static constexpr double kLowpassQB = 1.31;

    Biquad preLowpassA, preLowpassB, postLowpassA, postLowpassB;
    std::vector<double> delayBuffer;
    std::size_t writeIndex = 0;
    double lfoPhase = 0.0;
    double delayMs = kStartingDelayMs;
    double rate = 44100.0;

    // Designs the filters for the given (oversampled) rate, sizes and clears the ring and restarts
    // the LFO and the delay glide. Sizes the scratch space for blocks of up to maxBlock samples.
    void prepareVoice (double sampleRate, std::size_t maxBlock);

    // Turns numSamples dry samples into wet ones (before the mode's wet gain). Both pointers may be
    // the same; numSamples must not exceed the maxBlock given to prepareVoice.
    void processVoice (const double* dry, double* wet, std::size_t numSamples, const VoiceSettings& settings) noexcept;

    // The ring read at a fractional position in samples, 0 <= position < 2 * ring size.
    double readInterpolated (double position) const noexcept;

private:
    std::vector<double> scratch;
};

} // namespace qx5
