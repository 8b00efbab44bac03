#pragma once

#include "engine/Filters.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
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

    // The longest run of samples whose reads all land on samples stored before the run: even at
    // the shortest delay, the newest tap of the run's last sample lies behind its first sample,
    // and the ring is long enough that the run's own samples never overwrite a tap it reads. So a
    // run can be read in full and stored in full, in either order.
    std::size_t longestRun = 1;

    // Designs the filters for the given (oversampled) rate, sizes and clears the ring and restarts
    // the LFO and the delay glide. Sizes the scratch space for runs of up to maxBlock samples.
    void prepareVoice (double sampleRate, std::size_t maxBlock);

    // The voice runs in three parts. The first scales and band-limits one dry sample through the
    // two pre low-passes; the engine runs them in the same loop as its own dry-path sections.
    static double bandLimit (Biquad& first, Biquad& second, double dry) noexcept
    {
        return second.process (first.process (dry * kInputScale));
    }

    // The second reads the ring for the next numSamples samples (at most longestRun): it advances
    // the LFO and the delay glide and writes the interpolated samples, to be passed through the two
    // post low-passes, to delayed.
    void readRun (double* delayed, std::size_t numSamples, const VoiceSettings& settings) noexcept;

    // The third saturates the same run's band-limited samples and stores them in the ring.
    void storeRun (const double* bandLimited, std::size_t numSamples) noexcept;

    // The whole voice for a block of band-limited samples: wet ones out (before the mode's wet
    // gain). Both pointers may be the same; numSamples must not exceed the maxBlock given to
    // prepareVoice. The engine runs the same parts with the post low-passes in its own loop.
    void processVoice (const double* bandLimited, double* wet, std::size_t numSamples, const VoiceSettings& settings) noexcept;

    // The ring read at a fractional position in samples, 0 <= position < 2 * ring size.
    double readInterpolated (double position) const noexcept
    {
        // The position lies below twice the ring's size, so a single conditional subtraction
        // wraps an index; away from the ring's ends the four taps are simply neighbours.
        const std::size_t size = delayBuffer.size();
        const auto wrap = [size] (std::size_t index) { return index >= size ? index - size : index; };
        const std::size_t i0 = wrap ((std::size_t) (std::int64_t) position); // signed: one instruction
        const double f = position - std::floor (position);

        double pm1, p0, p1, p2;
        if (i0 >= 1 && i0 + 2 < size)
        {
            const double* taps = delayBuffer.data() + i0 - 1;
            pm1 = taps[0];
            p0 = taps[1];
            p1 = taps[2];
            p2 = taps[3];
        }
        else
        {
            pm1 = delayBuffer[wrap (i0 + size - 1)];
            p0 = delayBuffer[i0];
            p1 = delayBuffer[wrap (i0 + 1)];
            p2 = delayBuffer[wrap (i0 + 2)];
        }

        double y;
        hermite (pm1, p0, p1, p2, f, y);
        return y;
    }

    // The ring read at numSamples positions, in place; the same values as readInterpolated, four
    // positions at a time.
    void readInterpolated (double* positions, std::size_t numSamples) noexcept;

    // Four-point, third-order Hermite (Catmull-Rom) between p0 and p1, for one position or for a
    // vector of them (handed back through y, as a vector return would differ between processors).
    template <typename Samples>
    static void hermite (const Samples& pm1, const Samples& p0, const Samples& p1, const Samples& p2, const Samples& f, Samples& y) noexcept
    {
        const Samples c1 = 0.5 * (p1 - pm1);
        const Samples c2 = pm1 - 2.5 * p0 + 2.0 * p1 - 0.5 * p2;
        const Samples c3 = 0.5 * (p2 - pm1) + 1.5 * (p0 - p1);
        y = ((c3 * f + c2) * f + c1) * f + p0;
    }

private:
    // At most as many positions as the scratch space holds.
    void readInterpolatedPiece (double* positions, std::size_t numSamples) noexcept;

    std::vector<double> saturated, scratch;
    std::vector<std::int32_t> firstTaps;
};

} // namespace qx5
