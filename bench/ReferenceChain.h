/*
 * Prepares a chain that runs at twice the host rate between the framework oversampler's up and
 * down passes. Each call to process folds the input into channel 0 and up-samples it. Every
 * up-sample then gets its smoothed level and mix, a tanh soft clip, DC, shelf and bell filtering,
 * and the delay voice. The result is written to both channels before down-sampling. prepare must
 * run before process. The LFO phase, the gliding delay time and the delay ring carry over from
 * block to block, so one instance serves one stream.
 */
#pragma once

// A plain, sample-by-sample transcription of the pedal's chain, kept as the yardstick for the
// engine: the benchmark measures the engine against it, and a test holds the engine's output to it.
// It favours obviousness over speed: both channels are up-sampled, every sample calls tanh, pow
// and sin, and the delay voice runs one sample at a time.

#include "engine/EnsembleEngine.h"
#include "engine/Filters.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qx5
{

class ReferenceChain
{
public:
    // Must be called before process, with maximumBlockSize bounding every later block; returns the
    // oversampler's latency rounded to whole samples.
    int prepare (double sampleRate, int maximumBlockSize)
    {
        // Each prepare builds a fresh oversampler, dropping any earlier one together with its
        // state.
        oversampling = HalfBandOversampler::makeFrameworkOversampler();
        oversampling->initProcessing ((size_t) maximumBlockSize);
        // Everything below runs on up-sampled audio, so the filters, the LFO step and the delay
        // lengths are all tuned to twice the host rate.
        rate = 2.0 * sampleRate;

        // Two cascaded biquads with Q 0.54 and 1.31 form a fourth-order Butterworth low-pass; the
        // post pair repeats this at 5.2 kHz.
        preA.setLowpass (5800.0, 0.54, rate);
        preB.setLowpass (5800.0, 1.31, rate);
        postA.setLowpass (5200.0, 0.54, rate);
        postB.setLowpass (5200.0, 1.31, rate);
        // Holds 20 ms plus 8 guard samples, e.g. 1764 + 8 = 1772 at 44.1 kHz. The longest delay
        // the voice asks for is 3 + 2 × 2 = 7 ms.
        ring.assign ((size_t) (0.02 * rate) + 8, 0.0);
        writeIndex = 0;
        phase = 0.0;
        delayMs = 4.0;

        // Each filter is reset to its default state before its coefficients are set, so no history
        // from an earlier prepare survives.
        dc = {};
        dc.setCorner (10.0, rate);
        shelf = {};
        shelf.setHighShelf (1500.0, -6.0, rate);
        bell = {};
        bell.setPeaking (250.0, 0.7, 2.0, rate);

        // The ramps advance once per up-sample, so they last 30 ms of real time.
        level.reset (rate, 0.03);
        mix.reset (rate, 0.03);
        return juce::roundToInt (oversampling->getLatencyInSamples());
    }

    // Returns the block's largest soft-clip magnitude.
    float process (juce::AudioBuffer<float>& buffer, int numInputChannels, const ParameterValues& p)
    {
        juce::ScopedNoDenormals noDenormals;
        const int n = buffer.getNumSamples();
        // Only channel 0 feeds the chain, and the buffer must have two channels. Mono input is
        // mirrored to channel 1, and stereo input is averaged into channel 0.
        if (numInputChannels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        else
        {
            buffer.addFrom (0, 0, buffer, 1, 0, n);
            buffer.applyGain (0, 0, n, 0.5f);
        }

        const bool vibrato = p.mode > 0.5f;
        // For example, vibrato runs from 3.2 Hz at rate 0 to 11.6 Hz at rate 1, and chorus runs
        // from 1 Hz at intensity 0 to 3 Hz at intensity 1.
        const double lfoHz = vibrato ? 3.2 * std::pow (3.625, (double) p.rate) : std::pow (3.0, (double) p.intensity);
        // Vibrato sweeps 1 to 2 ms with depth; chorus sweeps 0.4 to 2 ms with intensity.
        const double sweepMs = vibrato ? (double) p.depth + 1.0 : 2.0 * (0.8 * (double) p.intensity + 0.2);
        const double wetGain = vibrato ? 1.0 : 1.4;
        const double inputGain = p.input > 0.5f ? 1.58 : 0.5;
        const bool mono = p.output > 0.5f;
        // Maps level 0 to 0.05, 0.5 to about 4.32, and 1 to 47.05.
        level.setTargetValue ((std::pow (10.0f, 2.0f * p.level) - 1.0f) * 47.0f / 99.0f + 0.05f);
        mix.setTargetValue (p.on > 0.5f ? 1.0f : 0.0f);

        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampling->processSamplesUp (block);
        double peak = 0.0;
        for (size_t i = 0; i < up.getNumSamples(); ++i)
        {
            const double g = level.getNextValue();
            const double m = mix.getNextValue();
            // Offsets the loudness that the drive adds; at g ≈ 4.32, g^0.75 ≈ 3.0 and comp ≈ 0.30.
            const double comp = 1.0 / (std::pow (g, 0.75) * 0.5 * 2.2);
            const double x = up.getSample (0, (int) i);
            // Nearly linear for small inputs, and bounded to ±11 however hard it is driven.
            const double s = 11.0 * std::tanh (x * inputGain * g / 11.0);
            // The peak is taken after the clip and at the up-sampled rate, so it never exceeds 11.
            peak = std::max (peak, std::abs (s));
            const double dry = bell.process (shelf.process (dc.process (s)));
            const double wet = voice (dry, lfoHz, sweepMs, vibrato) * wetGain;
            double left, right;
            // With the effect fully on (m = 1) this gives the average of dry and wet; fully off (m
            // = 0) it gives the dry sound at full gain.
            if (mono)
                left = right = (2.0 - m) * 0.5 * (dry + m * wet) * comp;
            else
            {
                // In stereo the left channel is always dry, and only the right crossfades to the
                // wet signal.
                left = dry * comp;
                right = ((1.0 - m) * dry + m * wet) * comp;
            }
            up.setSample (0, (int) i, (float) left);
            up.setSample (1, (int) i, (float) right);
        }
        // Writes the down-sampled result back into the caller's buffer, on both channels.
        oversampling->processSamplesDown (block);
        return (float) peak;
    }

private:
    // Produces one wet sample per call and advances the LFO and the ring by one step, so it must
    // be called exactly once per up-sample.
    double voice (double dry, double lfoHz, double sweepMs, bool sine)
    {
        // Scaled by 0.35 so that the saturation at ±3 acts on a quieter signal; the return divides
        // the scaling back out.
        const double v = preB.process (preA.process (dry * 0.35));
        phase += lfoHz / rate;
        if (phase >= 1.0)
            phase -= 1.0;
        // Triangle in [-1, 1]: 1 at phase 0, -1 at phase 0.5, and back to 1 at phase 1.
        const double tri = 4.0 * std::abs (phase - 0.5) - 1.0;
        // Vibrato bends the triangle with sin(tri·π/2), which keeps the same range and the same
        // peaks.
        const double lfo = sine ? std::sin (tri * kPi * 0.5) : tri;
        // The current sample is written before the read, and at least 3 ms lies between the write
        // and the read.
        ring[writeIndex] = 3.0 * std::tanh (v / 3.0);
        // Ranges from 3 ms at the trough to 3 + 2·sweepMs at the crest.
        const double target = (lfo + 1.0) * sweepMs + 3.0;
        // A one-pole glide that moves 1% of the gap per sample, so the delay time follows the LFO
        // without steps.
        delayMs += (target - delayMs) * 0.01;

        const size_t size = ring.size();
        // Adding size keeps the position positive. For example, writeIndex 100 with a 4 ms delay
        // at 88.2 kHz (352.8 samples) and size 1772 gives 1519.2, so i0 = 1519 and f = 0.2.
        const double readPos = (double) writeIndex - delayMs * 0.001 * rate + (double) size;
        const size_t i0 = ((size_t) readPos) % size;
        const double f = readPos - std::floor (readPos);
        // These four neighbours feed a four-point cubic Hermite interpolation, evaluated between
        // p0 and p1 at the fraction f.
        const double pm1 = ring[(i0 + size - 1) % size], p0 = ring[i0];
        const double p1 = ring[i0 + 1 == size ? 0 : i0 + 1], p2 = ring[(i0 + 2) % size];
        const double c1 = 0.5 * (p1 - pm1);
        const double c2 = pm1 - 2.5 * p0 + 2.0 * p1 - 0.5 * p2;
        const double c3 = 0.5 * (p2 - pm1) + 1.5 * (p0 - p1);
        const double y = ((c3 * f + c2) * f + c1) * f + p0;
        // The write position advances only after the read, so the next call overwrites the oldest
        // sample.
        writeIndex = (writeIndex + 1) % size;
        return postB.process (postA.process (y)) / 0.35;
    }

    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling;
    double rate = 88200.0;
    Biquad preA, preB, postA, postB, shelf, bell;
    DcBlocker dc;
    std::vector<double> ring;
    size_t writeIndex = 0;
    double phase = 0.0, delayMs = 4.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level, mix;
};

} // namespace qx5
