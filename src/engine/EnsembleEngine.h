#pragma once

#include "engine/DelayVoice.h"
#include "engine/Filters.h"
#include "engine/HalfBandOversampler.h"
#include "engine/ParameterValues.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace qx5
{

// The engine's per-block quantities, derived from the parameter values.
struct BlockSettings
{
    VoiceSettings voice;
    double wetGain = 1.4;
    double inputGain = 0.5;
    float driveTarget = 0.05f;
    float effectTarget = 1.0f;
    bool mono = false;

    static BlockSettings fromParameters (const ParameterValues&) noexcept;
};

// The sound of the pedal: mono sum, 2x oversampling, drive into a soft clipper, DC blocker and tone
// into the dry signal, the swept delay voice for the wet one, and the stereo or mono output matrix.
// Everything it needs is allocated by prepare; process allocates nothing and takes no lock.
class EnsembleEngine
{
public:
    static constexpr double kClipCeiling = 11.0;
    static constexpr double kRampSeconds = 0.03;
    static constexpr double kDcCornerHz = 10.0;
    static constexpr double kShelfHz = 1500.0, kShelfGainDb = -6.0;
    static constexpr double kBellHz = 250.0, kBellQ = 0.7, kBellGainDb = 2.0;

    // The engine runs its own half-band oversampler. The framework's oversampler, whose output the
    // engine's equals to the bit, can be chosen instead: the tests and the benchmark hold the
    // engine to it.
    enum class Oversampler { halfBand, framework };

    // Builds everything for the given host rate and largest block; returns the latency in host
    // samples that the oversampler adds, which is what the host must be told.
    int prepare (double sampleRate, int maximumBlockSize, Oversampler = Oversampler::halfBand);

    bool isPrepared() const noexcept { return maxBlockSize > 0; }

    // BlockSettings::fromParameters, worked out again only when a value has moved: its powers
    // cost about as much as the chain of a short block.
    const BlockSettings& settingsFor (const ParameterValues&) noexcept;

    // Processes the buffer in place. Channel 0 holds the input, and channel 1 too when
    // numInputChannels is 2 or more; on return channels 0 and 1 hold left and right. The buffer
    // needs at least two channels. Blocks longer than the prepared size are run in pieces.
    // Returns the block's largest soft-clip magnitude.
    float process (juce::AudioBuffer<float>& buffer, int numInputChannels, const BlockSettings& settings) noexcept;

    HalfBandOversampler oversampler;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampling; // only when the framework's is chosen
    double oversampledRate = 44100.0;
    DcBlocker dcBlocker;
    Biquad toneShelf, toneBell;
    DelayVoice voice;
    double blockPeak = 0.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelGain, effectMix;
    int maxBlockSize = 0;

private:
    static constexpr std::size_t kSubBlock = 256;

    // One host block of at most maxBlockSize samples, in place: the oversampler's unit of work.
    void processHostBlock (float* left, float* right, std::size_t numSamples, const BlockSettings&) noexcept;

    // The chain at the oversampled rate for up to kSubBlock samples: takes the up-sampled input
    // from dry[] and writes the left and right outputs to be down-sampled.
    void processSubBlock (std::size_t numSamples, const BlockSettings&, float* left, float* right) noexcept;

    // The chain's recursive sections over one run of the voice, in place: the soft-clipped samples
    // in dry[] become the dry signal, the voice's reads in wet[] are post-filtered, and the
    // band-limited signal goes to bandLimited[].
    void runSections (std::size_t start, std::size_t length) noexcept;

    std::vector<double> drive, mix, compensation, dry, bandLimited, wet;

    ParameterValues cachedValues;
    BlockSettings cachedSettings;
    bool haveCachedSettings = false;
    double steadyDrive = -1.0, steadyCompensation = 0.0; // the compensation of a drive that holds still
    std::vector<float> oversampledLeft, oversampledRight;
};

} // namespace qx5
