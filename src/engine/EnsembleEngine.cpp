#include "engine/EnsembleEngine.h"
#include "engine/FastMath.h"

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

    for (auto* scratch : { &drive, &mix, &compensation, &dry, &wet })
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
    // chain is done with it, while it is still in the cache.
    constexpr std::size_t hostSubBlock = kSubBlock / 2;
    for (std::size_t start = 0; start < numSamples; start += hostSubBlock)
    {
        const std::size_t n = std::min (hostSubBlock, numSamples - start);
        oversampler.upsample (left + start, dry.data(), n);
        processSubBlock (2 * n, settings, oversampledLeft.data(), oversampledRight.data());
        oversampler.downsample (oversampledLeft.data(), oversampledRight.data(), left + start, right + start, n);
    }
    oversampler.endOfBlock();
}

QX5_VECTORISED void EnsembleEngine::processSubBlock (std::size_t n, const BlockSettings& settings, float* outL, float* outR) noexcept
{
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
        std::fill_n (drive.begin(), n, g);
        std::fill_n (compensation.begin(), n, compensationFor (g));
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

    // Four running maxima instead of one, so that the comparisons do not wait on each other.
    double peaks[4] = { blockPeak, 0.0, 0.0, 0.0 };
    for (std::size_t i = 0; i < n; ++i)
    {
        dry[i] *= kClipCeiling;
        peaks[i % 4] = std::max (peaks[i % 4], std::abs (dry[i]));
    }
    blockPeak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));

    // DC blocker and tone make the dry signal, and the voice's band-limit of it runs in the
    // same loop. The sections work on local copies, which the compiler keeps in registers.
    {
        DcBlocker dc = dcBlocker;
        Biquad shelf = toneShelf, bell = toneBell;
        Biquad preA = voice.preLowpassA, preB = voice.preLowpassB;
        for (std::size_t i = 0; i < n; ++i)
        {
            dry[i] = bell.process (shelf.process (dc.process (dry[i])));
            wet[i] = DelayVoice::bandLimit (preA, preB, dry[i]);
        }
        dcBlocker = dc;
        toneShelf = shelf;
        toneBell = bell;
        voice.preLowpassA = preA;
        voice.preLowpassB = preB;
    }

    voice.processVoice (wet.data(), wet.data(), n, settings.voice);

    // Output matrix.
    if (mono)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const double m = mix[i];
            const double out = (2.0 - m) * 0.5 * (dry[i] + m * (wet[i] * wetGain)) * compensation[i];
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
            outR[i] = (float) (((1.0 - m) * dry[i] + m * (wet[i] * wetGain)) * compensation[i]);
        }
    }
}

} // namespace qx5
