#include "engine/EnsembleEngine.h"
#include "engine/FastMath.h"
#include "engine/Vectorised.h"

#include <algorithm>
#include <cmath>

namespace qx5
{

namespace
{
    constexpr double kVibratoBaseHz = 3.2, kVibratoRateSpan = 3.625;
    constexpr double kChorusRateSpan = 3.0;
    constexpr double kChorusWetGain = 1.4, kVibratoWetGain = 1.0;
    constexpr double kHighInputGain = 0.5, kLowInputGain = 1.58;

    // The output level falls as the drive rises, so that the dry path's small-signal gain grows
    // only with the fourth root of the drive.
    double compensationFor (double drive) noexcept
    {
        return 1.0 / (std::pow (drive, 0.75) * 0.5 * 2.2);
    }
}

BlockSettings BlockSettings::fromParameters (const ParameterValues& p) noexcept
{
    BlockSettings s;
    const bool vibrato = p.mode > 0.5f;
    s.voice.sineShape = vibrato;
    s.voice.lfoHz = vibrato ? kVibratoBaseHz * std::pow (kVibratoRateSpan, (double) p.rate)
                            : std::pow (kChorusRateSpan, (double) p.intensity);
    s.voice.sweepMs = vibrato ? (double) p.depth + 1.0
                              : 2.0 * (0.8 * (double) p.intensity + 0.2);
    s.wetGain = vibrato ? kVibratoWetGain : kChorusWetGain;
    s.inputGain = p.input > 0.5f ? kLowInputGain : kHighInputGain;
    s.driveTarget = (std::pow (10.0f, 2.0f * p.level) - 1.0f) * 47.0f / 99.0f + 0.05f;
    s.effectTarget = p.on > 0.5f ? 1.0f : 0.0f;
    s.mono = p.output > 0.5f;
    return s;
}

const BlockSettings& EnsembleEngine::settingsFor (const ParameterValues& values) noexcept
{
    bool same = haveCachedSettings;
    for (auto field : kParameterFields)
        same = same && values.*field == cachedValues.*field;
    if (! same)
    {
        cachedValues = values;
        cachedSettings = BlockSettings::fromParameters (values);
        haveCachedSettings = true;
    }
    return cachedSettings;
}

int EnsembleEngine::prepare (double sampleRate, int maximumBlockSize, Oversampler choice)
{
    maxBlockSize = std::max (1, maximumBlockSize);

    const int latency = oversampler.prepare();
    oversampling.reset();
    if (choice == Oversampler::framework)
    {
        oversampling = HalfBandOversampler::makeFrameworkOversampler();
        oversampling->initProcessing ((size_t) maxBlockSize);
    }

    oversampledRate = 2.0 * sampleRate;
    voice.prepareVoice (oversampledRate, kSubBlock);

    dcBlocker.setCorner (kDcCornerHz, oversampledRate);
    toneShelf.setHighShelf (kShelfHz, kShelfGainDb, oversampledRate);
    toneBell.setPeaking (kBellHz, kBellQ, kBellGainDb, oversampledRate);
    dcBlocker.reset();
    toneShelf.reset();
    toneBell.reset();

    blockPeak = 0.0;
    levelGain.reset (oversampledRate, kRampSeconds);
    effectMix.reset (oversampledRate, kRampSeconds);

    for (auto* scratch : { &drive, &mix, &compensation, &dry, &bandLimited, &wet })
        scratch->assign (kSubBlock, 0.0);
    for (auto* scratch : { &oversampledLeft, &oversampledRight })
        scratch->assign (kSubBlock, 0.0f);

    return latency;
}

float EnsembleEngine::process (juce::AudioBuffer<float>& buffer, int numInputChannels, const BlockSettings& settings) noexcept
{
    if (! isPrepared() || buffer.getNumChannels() < 2)
        return 0.0f;

    levelGain.setTargetValue (settings.driveTarget);
    effectMix.setTargetValue (settings.effectTarget);

    const int numSamples = buffer.getNumSamples();

    float* channels[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    // Only channel 0 feeds the chain; channel 1 is overwritten by the right output.
    if (numInputChannels >= 2 && numSamples > 0)
    {
        juce::FloatVectorOperations::add (channels[0], channels[1], numSamples);
        juce::FloatVectorOperations::multiply (channels[0], 0.5f, numSamples);
    }

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (maxBlockSize, numSamples - start);
        processHostBlock (channels[0] + start, channels[1] + start, (std::size_t) length, settings);
    }

    const auto peak = (float) blockPeak;
    blockPeak = 0.0;
    return peak;
}

void EnsembleEngine::processHostBlock (float* left, float* right, std::size_t numSamples, const BlockSettings& settings) noexcept
{
    if (oversampling != nullptr)
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> hostBlock (channels, 2, numSamples);

        // The up-sampled right channel would be overwritten anyway, so only the left is up-sampled.
        auto up = oversampling->processSamplesUp (hostBlock.getSingleChannelBlock (0));
        for (std::size_t start = 0; start < up.getNumSamples(); start += kSubBlock)
        {
            const std::size_t n = std::min (kSubBlock, up.getNumSamples() - start);
            float* const upLeft = up.getChannelPointer (0) + start;
            std::copy (upLeft, upLeft + n, dry.begin());
            processSubBlock (n, settings, upLeft, up.getChannelPointer (1) + start);
        }
        oversampling->processSamplesDown (hostBlock);
        return;
    }

    // Each piece is up-sampled straight into the chain's input and down-sampled as soon as the
    // chain is done with it, while it is still in the cache; the down-sampling of one piece runs in
    // the same loop as the up-sampling of the next.
    static constexpr std::size_t hostSubBlock = kSubBlock / 2;
    const auto pieceAt = [numSamples] (std::size_t start) { return std::min (hostSubBlock, numSamples - start); };
    oversampler.upsample (left, dry.data(), pieceAt (0));
    for (std::size_t start = 0; start < numSamples; start += hostSubBlock)
    {
        const std::size_t n = pieceAt (start), next = start + n;
        processSubBlock (2 * n, settings, oversampledLeft.data(), oversampledRight.data());
        oversampler.downsampleAndUpsample (oversampledLeft.data(), oversampledRight.data(), left + start, right + start, n,
                                           left + next, dry.data(), pieceAt (next));
    }
    oversampler.endOfBlock();
}

void EnsembleEngine::processSubBlock (std::size_t n, const BlockSettings& settings, float* outL, float* outR) noexcept
{
    runVectorised ([&] () QX5_VECTORISED_BODY {
        const bool mono = settings.mono;
        const double inputGain = settings.inputGain;
        const double wetGain = settings.wetGain;

        // The smoothed drive and effect mix; the compensation power is only worked out per sample
        // while the drive glides.
        if (levelGain.isSmoothing())
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                drive[i] = (double) levelGain.getNextValue();
                compensation[i] = compensationFor (drive[i]);
            }
        }
        else
        {
            const double g = (double) levelGain.getTargetValue();
            if (g != steadyDrive)
            {
                steadyDrive = g;
                steadyCompensation = compensationFor (g);
            }
            std::fill_n (drive.begin(), n, g);
            std::fill_n (compensation.begin(), n, steadyCompensation);
        }

        if (effectMix.isSmoothing())
            for (std::size_t i = 0; i < n; ++i)
                mix[i] = (double) effectMix.getNextValue();
        else
            std::fill_n (mix.begin(), n, (double) effectMix.getTargetValue());

        // Drive into the soft clipper, in loops of their own so that they vectorise.
        for (std::size_t i = 0; i < n; ++i)
            dry[i] = dry[i] * inputGain * drive[i] * (1.0 / kClipCeiling);
        fastTanh (dry.data(), dry.data(), wet.data(), n);

        // The clip's output and its peak, four samples at a time: four running maxima, so that the
        // comparisons do not wait on each other.
        {
            using Four = LanesOf<4>::Doubles;
            Four peaks {};
            std::size_t i = 0;
            for (; i + 4 <= n; i += 4)
            {
                Four clipped;
                __builtin_memcpy (&clipped, dry.data() + i, sizeof clipped);
                clipped *= kClipCeiling;
                __builtin_memcpy (dry.data() + i, &clipped, sizeof clipped);
                const Four magnitude = clipped < 0.0 ? -clipped : clipped;
                peaks = peaks < magnitude ? magnitude : peaks;
            }
            double peak = std::max (std::max (std::max (blockPeak, peaks[0]), peaks[1]), std::max (peaks[2], peaks[3]));
            for (; i < n; ++i)
            {
                dry[i] *= kClipCeiling;
                peak = std::max (peak, std::abs (dry[i]));
            }
            blockPeak = peak;
        }

        // The dry path and the voice, run by run: each run's reads of the ring come from samples
        // stored before it.
        for (std::size_t start = 0; start < n; start += voice.longestRun)
        {
            const std::size_t length = std::min (voice.longestRun, n - start);
            voice.readRun (wet.data() + start, length, settings.voice);
            runSections (start, length);
            voice.storeRun (bandLimited.data() + start, length);
        }

        // Output matrix.
        if (mono)
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                const double m = mix[i];
                const double out = (2.0 - m) * 0.5 * (dry[i] + m * (wet[i] * (1.0 / DelayVoice::kInputScale) * wetGain)) * compensation[i];
                outL[i] = (float) out;
                outR[i] = (float) out;
            }
        }
        else
        {
            for (std::size_t i = 0; i < n; ++i)
            {
                const double m = mix[i];
                outL[i] = (float) (dry[i] * compensation[i]);
                outR[i] = (float) (((1.0 - m) * dry[i] + m * (wet[i] * (1.0 / DelayVoice::kInputScale) * wetGain)) * compensation[i]);
            }
        }
    });
}

void EnsembleEngine::runSections (std::size_t start, std::size_t length) noexcept
{
    runVectorised ([&] () QX5_VECTORISED_BODY {
        // Every recursive section of the run in one loop: the DC blocker, then the tone sections and
        // the voice's pre low-passes side by side in four lanes (the voice's input scale folded into
        // the first low-pass), and the voice's post low-passes in two more. The two groups are
        // independent within a run, as the post low-passes take what readRun read from the ring.
        DcBlocker dc = dcBlocker;
        BiquadLanes<4> pre ({ &toneShelf, &toneBell, &voice.preLowpassA, &voice.preLowpassB }, { 1.0, 1.0, DelayVoice::kInputScale, 1.0 });
        BiquadLanes<2> post ({ &voice.postLowpassA, &voice.postLowpassB }, { 1.0, 1.0 });
        double* const dryOut = dry.data() + start;
        double* const band = bandLimited.data() + start;
        double* const delayed = wet.data() + start;
        const auto n = (std::ptrdiff_t) length;

        // Step s feeds sample s in and gives out the bell's sample s - 1, the band-limited sample s - 3
        // and the post-filtered sample s - 1. In place: each step reads its sample before it writes an
        // earlier one.
        const auto step = [&] (std::ptrdiff_t s, auto partly) {
            const double clipped = s < n ? dryOut[s] : 0.0;
            const double delayedIn = s < n ? delayed[s] : 0.0;
            if constexpr (decltype (partly)::value)
            {
                pre.stepPartly (s < n ? dc.process (clipped) : 0.0, s, n);
                post.stepPartly (delayedIn, s, n);
                if (s >= 1 && s <= n)
                {
                    dryOut[s - 1] = pre.output (1);
                    delayed[s - 1] = post.output (1);
                }
                if (s >= 3)
                    band[s - 3] = pre.output (3);
            }
            else
            {
                pre.step (dc.process (clipped));
                post.step (delayedIn);
                dryOut[s - 1] = pre.output (1);
                delayed[s - 1] = post.output (1);
                band[s - 3] = pre.output (3);
            }
        };

        // The first and the last three steps have sections without a sample of the run.
        constexpr std::ptrdiff_t fill = 3;
        const std::ptrdiff_t full = std::min (fill, n);
        for (std::ptrdiff_t s = 0; s < full; ++s)
            step (s, std::true_type {});
        for (std::ptrdiff_t s = fill; s < n; ++s)
            step (s, std::false_type {});
        for (std::ptrdiff_t s = n; s < n + fill; ++s)
            step (s, std::true_type {});

        dcBlocker = dc;
        pre.storeState ({ &toneShelf, &toneBell, &voice.preLowpassA, &voice.preLowpassB });
        post.storeState ({ &voice.postLowpassA, &voice.postLowpassB });
    });
}

} // namespace qx5
