#include "engine/DelayVoice.h"
#include "engine/FastMath.h"
#include "engine/Vectorised.h"

#include <algorithm>
#include <cmath>

namespace qx5
{

void DelayVoice::prepareVoice (double sampleRate, std::size_t maxBlock)
{
    rate = sampleRate;
    preLowpassA.setLowpass (kPreCutoffHz, kLowpassQA, rate);
    preLowpassB.setLowpass (kPreCutoffHz, kLowpassQB, rate);
    postLowpassA.setLowpass (kPostCutoffHz, kLowpassQA, rate);
    postLowpassB.setLowpass (kPostCutoffHz, kLowpassQB, rate);
    for (auto* section : { &preLowpassA, &preLowpassB, &postLowpassA, &postLowpassB })
        section->reset();

    delayBuffer.assign ((std::size_t) (kRingSeconds * rate) + kRingPadding, 0.0);
    for (auto* buffer : { &saturated, &scratch })
        buffer->assign (std::max<std::size_t> (maxBlock, 1), 0.0);
    firstTaps.assign (std::max<std::size_t> (maxBlock, 1), 0);
    writeIndex = 0;
    lfoPhase = 0.0;
    delayMs = kStartingDelayMs;

    // The glide never takes the delay below the shortest, and a read reaches two samples past the
    // delayed position; one more sample covers the rounding of the glide.
    constexpr std::size_t kNewestTapAhead = 3;
    const auto shortestDelay = (std::size_t) (kShortestDelayMs * 0.001 * rate);
    longestRun = shortestDelay > kNewestTapAhead + 1 ? shortestDelay - kNewestTapAhead : 1;
}

void DelayVoice::readRun (double* delayed, std::size_t numSamples, const VoiceSettings& settings) noexcept
{
    runVectorised ([&] () QX5_VECTORISED_BODY {
        // Every step but the glide works on each sample alone, in loops that the compiler vectorises;
        // delayed[] holds each step's result for the next.
        const int n = (int) numSamples;

        // The LFO, from its phase at the start of the run, so that the samples do not wait on each
        // other.
        const double startPhase = lfoPhase, phaseStep = settings.lfoHz / rate;
        const auto phaseAt = [startPhase, phaseStep] (int i) {
            const double phase = startPhase + (double) (i + 1) * phaseStep;
            return phase - (double) (std::int32_t) phase; // the whole cycles off; the phase is positive
        };
        // The LFO's shape sets the target the delay glides towards.
        const auto glideInputs = [&] (auto sineShape) {
            for (int i = 0; i < n; ++i)
            {
                double lfo = 4.0 * std::abs (phaseAt (i) - 0.5) - 1.0; // +1 at phase 0, -1 at phase 0.5
                if constexpr (decltype (sineShape)::value)
                    lfo = fastSin (lfo * kPi * 0.5);
                delayed[i] = ((lfo + 1.0) * settings.sweepMs + kShortestDelayMs) * kDelayGlide;
            }
        };
        if (settings.sineShape)
            glideInputs (std::true_type {});
        else
            glideInputs (std::false_type {});
        if (n > 0)
            lfoPhase = phaseAt (n - 1);

        delayMs = onePole (delayed, numSamples, 1.0 - kDelayGlide, delayMs);

        // The read position of each sample, measured back from the slot it is stored in.
        const std::size_t size = delayBuffer.size();
        const double ringSize = (double) size;
        const double samplesPerMs = 0.001 * rate;
        const int firstSlot = (int) writeIndex, slots = (int) size;
        for (int i = 0; i < n; ++i)
        {
            const int slot = firstSlot + i < slots ? firstSlot + i : firstSlot + i - slots;
            delayed[i] = (double) slot - delayed[i] * samplesPerMs + ringSize;
        }

        readInterpolated (delayed, numSamples);
    });
}

void DelayVoice::readInterpolated (double* positions, std::size_t numSamples) noexcept
{
    // In pieces that fit the scratch space.
    for (std::size_t start = 0; start < numSamples; start += firstTaps.size())
        readInterpolatedPiece (positions + start, std::min (firstTaps.size(), numSamples - start));
}

void DelayVoice::readInterpolatedPiece (double* positions, std::size_t numSamples) noexcept
{
    runVectorised ([&] () QX5_VECTORISED_BODY {
        // First, for every position, the slot of its oldest tap and the fraction, in a loop of their
        // own that the compiler vectorises, so that the reads below find their addresses in memory
        // instead of waiting on conversions. -1 marks a position whose taps wrap around the ring's end.
        const auto size = (std::int32_t) delayBuffer.size();
        const int n = (int) numSamples;
        for (int i = 0; i < n; ++i)
        {
            const auto whole = (std::int32_t) positions[i]; // positions are positive
            scratch[(std::size_t) i] = positions[i] - (double) whole;
            const std::int32_t slot = whole >= size ? whole - size : whole;
            firstTaps[(std::size_t) i] = slot >= 1 && slot + 2 < size ? slot - 1 : -1;
        }

        // Then four positions at a time: each one's four taps are neighbours, read in one load and
        // turned into a vector per tap.
        using Four = LanesOf<4>::Doubles;
        const double* const ring = delayBuffer.data();
        std::size_t i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            const std::int32_t* const first = firstTaps.data() + i;
            if ((first[0] | first[1] | first[2] | first[3]) < 0)
            {
                for (std::size_t k = i; k < i + 4; ++k)
                    positions[k] = readInterpolated (positions[k]);
                continue;
            }
            Four row0, row1, row2, row3, f;
            __builtin_memcpy (&row0, ring + first[0], sizeof (Four));
            __builtin_memcpy (&row1, ring + first[1], sizeof (Four));
            __builtin_memcpy (&row2, ring + first[2], sizeof (Four));
            __builtin_memcpy (&row3, ring + first[3], sizeof (Four));
            __builtin_memcpy (&f, scratch.data() + i, sizeof f);
            const Four evens01 = __builtin_shufflevector (row0, row1, 0, 4, 2, 6);
            const Four odds01 = __builtin_shufflevector (row0, row1, 1, 5, 3, 7);
            const Four evens23 = __builtin_shufflevector (row2, row3, 0, 4, 2, 6);
            const Four odds23 = __builtin_shufflevector (row2, row3, 1, 5, 3, 7);
            Four y;
            hermite (__builtin_shufflevector (evens01, evens23, 0, 1, 4, 5), __builtin_shufflevector (odds01, odds23, 0, 1, 4, 5),
                     __builtin_shufflevector (evens01, evens23, 2, 3, 6, 7), __builtin_shufflevector (odds01, odds23, 2, 3, 6, 7), f, y);
            __builtin_memcpy (positions + i, &y, sizeof y);
        }
        for (; i < numSamples; ++i)
            positions[i] = readInterpolated (positions[i]);
    });
}

void DelayVoice::storeRun (const double* bandLimited, std::size_t numSamples) noexcept
{
    runVectorised ([&] () QX5_VECTORISED_BODY {
        // Soft saturation of what goes into the ring; it depends on nothing but its input.
        for (std::size_t i = 0; i < numSamples; ++i)
            saturated[i] = bandLimited[i] * (1.0 / kSaturation);
        fastTanh (saturated.data(), saturated.data(), scratch.data(), numSamples);

        const std::size_t size = delayBuffer.size();
        const std::size_t beforeEnd = std::min (numSamples, size - writeIndex);
        for (std::size_t i = 0; i < beforeEnd; ++i)
            delayBuffer[writeIndex + i] = saturated[i] * kSaturation;
        for (std::size_t i = beforeEnd; i < numSamples; ++i)
            delayBuffer[i - beforeEnd] = saturated[i] * kSaturation;
        writeIndex = (writeIndex + numSamples) % size;
    });
}

void DelayVoice::processVoice (const double* bandLimited, double* wet, std::size_t numSamples, const VoiceSettings& settings) noexcept
{
    for (std::size_t start = 0; start < numSamples; start += longestRun)
    {
        const std::size_t n = std::min (longestRun, numSamples - start);
        storeRun (bandLimited + start, n); // first, as wet may be the same memory
        double* const out = wet + start;
        readRun (out, n, settings);

        BiquadLanes<2> post ({ &postLowpassA, &postLowpassB }, { 1.0, 1.0 });
        for (std::size_t s = 0; s < n + 1; ++s)
        {
            post.stepPartly (s < n ? out[s] : 0.0, (std::ptrdiff_t) s, (std::ptrdiff_t) n);
            if (s >= 1)
                out[s - 1] = post.output (1) * (1.0 / kInputScale);
        }
        post.storeState ({ &postLowpassA, &postLowpassB });
    }
}

} // namespace qx5
