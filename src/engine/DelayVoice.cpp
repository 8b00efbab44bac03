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

QX5_VECTORISED void DelayVoice::processVoice (const double* bandLimited, double* wet, std::size_t numSamples, const VoiceSettings& settings) noexcept
{
    double* const stored = scratch.data();

    // Soft saturation of what goes into the ring; it depends on nothing but its input.
    for (std::size_t i = 0; i < numSamples; ++i)
        stored[i] = bandLimited[i] * (1.0 / kSaturation);
    fastTanh (stored, stored, wet, numSamples);
    for (std::size_t i = 0; i < numSamples; ++i)
        stored[i] *= kSaturation;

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
            wet[i] = fastSin (wet[i] * kPi * 0.5);

    // Write, glide the delay towards the LFO's target, read back, band-limit again and undo the
    // input scale, sample by sample: the recursions of the glide and of the two sections overlap.
    const std::size_t size = delayBuffer.size();
    const double ringSize = (double) size;
    const double samplesPerMs = 0.001 * rate;
    double delay = delayMs;
    std::size_t w = writeIndex;
    Biquad a = postLowpassA, b = postLowpassB;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        delayBuffer[w] = stored[i];
        const double target = (wet[i] + 1.0) * settings.sweepMs + kShortestDelayMs;
        delay = delay * (1.0 - kDelayGlide) + target * kDelayGlide; // one multiply-add deep
        const double y = readInterpolated ((double) (std::int64_t) w - delay * samplesPerMs + ringSize);
        wet[i] = b.process (a.process (y)) * (1.0 / kInputScale);
        w = (w + 1 == size) ? 0 : w + 1;
    }
    delayMs = delay;
    writeIndex = w;
    postLowpassA = a;
    postLowpassB = b;
}

} // namespace qx5
