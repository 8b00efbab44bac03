#include "engine/DelayVoice.h"
#include "engine/FastMath.h"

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
    scratch.assign (std::max<std::size_t> (maxBlock, 1), 0.0);
    writeIndex = 0;
    lfoPhase = 0.0;
    delayMs = kStartingDelayMs;
}

double DelayVoice::readInterpolated (double position) const noexcept
{
    const std::size_t size = delayBuffer.size();
    const std::size_t i0 = ((std::size_t) position) % size;
    const double f = position - std::floor (position);

    const double pm1 = delayBuffer[(i0 + size - 1) % size];
    const double p0 = delayBuffer[i0];
    const double p1 = delayBuffer[i0 + 1 == size ? 0 : i0 + 1];
    const double p2 = delayBuffer[(i0 + 2) % size];

    // Four-point, third-order Hermite (Catmull-Rom).
    const double c1 = 0.5 * (p1 - pm1);
    const double c2 = pm1 - 2.5 * p0 + 2.0 * p1 - 0.5 * p2;
    const double c3 = 0.5 * (p2 - pm1) + 1.5 * (p0 - p1);
    return ((c3 * f + c2) * f + c1) * f + p0;
}

void DelayVoice::processVoice (const double* dry, double* wet, std::size_t numSamples, const VoiceSettings& settings) noexcept
{
    double* const stored = scratch.data();

    // Band-limit the scaled dry signal: two recursive sections, run back to back.
    {
        Biquad a = preLowpassA, b = preLowpassB;
        for (std::size_t i = 0; i < numSamples; ++i)
            stored[i] = b.process (a.process (dry[i] * kInputScale));
        preLowpassA = a;
        preLowpassB = b;
    }

    // Soft saturation of what goes into the ring; it depends on nothing but its input.
    for (std::size_t i = 0; i < numSamples; ++i)
        stored[i] = kSaturation * fastTanh (stored[i] / kSaturation);

    // The LFO's delay curve, written into wet[] ahead of the ring pass.
    const double phaseStep = settings.lfoHz / rate;
    double phase = lfoPhase;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        phase += phaseStep;
        if (phase >= 1.0)
            phase -= 1.0;
        wet[i] = 4.0 * std::abs (phase - 0.5) - 1.0; // +1 at phase 0, -1 at phase 0.5
    }
    lfoPhase = phase;

    if (settings.sineShape)
        for (std::size_t i = 0; i < numSamples; ++i)
            wet[i] = fastSin (wet[i] * 3.14159265358979323846 * 0.5);

    // Write, glide the delay towards the LFO's target, and read back, sample by sample.
    const std::size_t size = delayBuffer.size();
    const double ringSize = (double) size;
    double delay = delayMs;
    std::size_t w = writeIndex;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        delayBuffer[w] = stored[i];
        const double target = (wet[i] + 1.0) * settings.sweepMs + kShortestDelayMs;
        delay += (target - delay) * kDelayGlide;
        wet[i] = readInterpolated ((double) w - delay * 0.001 * rate + ringSize);
        w = (w + 1 == size) ? 0 : w + 1;
    }
    delayMs = delay;
    writeIndex = w;

    // Band-limit again and undo the input scale.
    Biquad a = postLowpassA, b = postLowpassB;
    for (std::size_t i = 0; i < numSamples; ++i)
        wet[i] = b.process (a.process (wet[i])) / kInputScale;
    postLowpassA = a;
    postLowpassB = b;
}

} // namespace qx5
