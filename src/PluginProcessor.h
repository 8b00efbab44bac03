#pragma once

#include "engine/EnsembleEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace qx5::ParamIDs
{
    inline constexpr const char* level = "level";
    inline constexpr const char* intensity = "intensity";
    inline constexpr const char* depth = "depth";
    inline constexpr const char* rate = "rate";
    inline constexpr const char* mode = "mode";
    inline constexpr const char* input = "input";
    inline constexpr const char* output = "output";
    inline constexpr const char* on = "on";
}

// The plug-in instance: its answers to the host, its eight parameters and their stored state, the
// layouts it accepts, the latency-matched bypass, and the audio engine it runs.
class VelmorEnsembleProcessor : public juce::AudioProcessor
{
public:
    VelmorEnsembleProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    // One block with the given parameter values in place of the parameters' own: what processBlock
    // runs once it has read them, and what a wrapper whose host delivers values itself (the LV2
    // control ports) calls directly. The values must already lie on the parameters' grids.
    // Publishes the block's peak to peakLevel and returns it.
    float processBlockWith (juce::AudioBuffer<float>&, const qx5::ParameterValues&) noexcept;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    // Sets the eight parameters as a host would, from values in the units the host shows (a
    // factory preset, a tool's command line). Message thread only.
    void setParameterValues (const qx5::ParameterValues&);

    juce::AudioProcessorValueTreeState parameters;

    // The largest soft-clip magnitude since the editor last took it: raised once per block by the
    // audio thread, exchanged with 0 by the editor's timer.
    std::atomic<float> peakLevel { 0.0f };

    // The latency-matched bypass: one ring per output channel and the position shared by all.
    std::vector<std::vector<float>> bypassDelay;
    int bypassWritePos = 0;

    qx5::EnsembleEngine engine;

private:
    qx5::ParameterValues readParameters() const noexcept;

    struct ParameterPointers
    {
        std::atomic<float>* mode;
        std::atomic<float>* intensity;
        std::atomic<float>* depth;
        std::atomic<float>* rate;
        std::atomic<float>* output;
        std::atomic<float>* input;
        std::atomic<float>* level;
        std::atomic<float>* on;
    };
    ParameterPointers values;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmorEnsembleProcessor)
};
