/*
 * Hosts the engine as a plug-in with a stereo output and a mono or stereo input. Each block reads
 * the parameter tree's raw atomics into ParameterValues, silences non-finite input, and passes the
 * buffer to the engine. The engine's peak is accumulated into peakLevel, which the editor drains.
 * Bypass delays each channel by the engine's reported latency through rings sized in
 * prepareToPlay, so prepareToPlay must precede both paths; unprepared blocks come out silent.
 * State is saved and restored as the parameter tree's XML.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "StateReader.h"

#include <cmath>

namespace
{
    // Carried in every ParameterID, as hosts see it.
    constexpr int kParameterVersion = 1;
    constexpr double kTailSeconds = 0.01;

    // Non-finite input would poison the oversampler, the filters and the delay ring for good;
    // such samples enter the chain as silence instead.
    void silenceNonFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            // For finite x this is 0, and for NaN or ±∞ it is NaN; the next line relies on NaN
            // comparing unequal to itself.
            const float difference = x - x; // NaN for NaN and for infinities
            samples[i] = difference == difference ? x : 0.0f;
        }
    }
}

// Caches pointers to the tree's raw atomics once, so the audio thread reads values without lookups
// by ID.
VelmorEnsembleProcessor::VelmorEnsembleProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      values { parameters.getRawParameterValue (qx5::ParamIDs::mode),
               parameters.getRawParameterValue (qx5::ParamIDs::intensity),
               parameters.getRawParameterValue (qx5::ParamIDs::depth),
               parameters.getRawParameterValue (qx5::ParamIDs::rate),
               parameters.getRawParameterValue (qx5::ParamIDs::output),
               parameters.getRawParameterValue (qx5::ParamIDs::input),
               parameters.getRawParameterValue (qx5::ParamIDs::level),
               parameters.getRawParameterValue (qx5::ParamIDs::on) }
{
}

// setParameterValues pairs getParameters() with kParameterFields by position, so the order of
// these adds must match that table.
juce::AudioProcessorValueTreeState::ParameterLayout VelmorEnsembleProcessor::createParameterLayout()
{
    using namespace qx5;
    const auto id = [] (const char* name) { return juce::ParameterID { name, kParameterVersion }; };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (ParamIDs::level), "Level", 0.0f, 1.0f, 0.5f),
                std::make_unique<juce::AudioParameterFloat> (id (ParamIDs::intensity), "Intensity", 0.0f, 1.0f, 0.6f),
                std::make_unique<juce::AudioParameterFloat> (id (ParamIDs::depth), "Depth", 0.0f, 1.0f, 0.5f),
                std::make_unique<juce::AudioParameterFloat> (id (ParamIDs::rate), "Rate", 0.0f, 1.0f, 0.5f),
                std::make_unique<juce::AudioParameterChoice> (id (ParamIDs::mode), "Modo", juce::StringArray { "Chorus", "Vibrato" }, 0),
                std::make_unique<juce::AudioParameterChoice> (id (ParamIDs::input), "Input", juce::StringArray { "High", "Low" }, 0),
                std::make_unique<juce::AudioParameterChoice> (id (ParamIDs::output), "Uscita", juce::StringArray { "Stereo", "Mono" }, 0),
                std::make_unique<juce::AudioParameterBool> (id (ParamIDs::on), "Effect", true));
    return layout;
}

const juce::String VelmorEnsembleProcessor::getName() const { return "QX-5"; }
double VelmorEnsembleProcessor::getTailLengthSeconds() const { return kTailSeconds; }
bool VelmorEnsembleProcessor::acceptsMidi() const { return false; }
bool VelmorEnsembleProcessor::producesMidi() const { return false; }
bool VelmorEnsembleProcessor::hasEditor() const { return true; }

// Each call makes a new editor, which the host owns and deletes.
juce::AudioProcessorEditor* VelmorEnsembleProcessor::createEditor()
{
    return new QX5Editor (*this);
}

// Exposes a single unnamed program; the calls that change or rename programs do nothing.
int VelmorEnsembleProcessor::getNumPrograms() { return 1; }
int VelmorEnsembleProcessor::getCurrentProgram() { return 0; }
void VelmorEnsembleProcessor::setCurrentProgram (int) {}
const juce::String VelmorEnsembleProcessor::getProgramName (int) { return {}; }
void VelmorEnsembleProcessor::changeProgramName (int, const juce::String&) {}

// The engine's latency becomes both the reported latency and the length of the bypass rings, with
// one ring per output channel.
void VelmorEnsembleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int latency = engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (latency);

    // A latency of 0 still gives one-sample rings, but then the bypass path returns before
    // touching them.
    const auto ringLength = (size_t) juce::jmax (1, latency);
    bypassDelay.assign ((size_t) juce::jmax (1, getTotalNumOutputChannels()), std::vector<float> (ringLength, 0.0f));
    bypassWritePos = 0;
}

void VelmorEnsembleProcessor::releaseResources() {}

// Each relaxed load is independent, so one block may combine values from before and after a
// concurrent change.
qx5::ParameterValues VelmorEnsembleProcessor::readParameters() const noexcept
{
    qx5::ParameterValues p;
    p.mode = values.mode->load (std::memory_order_relaxed);
    p.intensity = values.intensity->load (std::memory_order_relaxed);
    p.depth = values.depth->load (std::memory_order_relaxed);
    p.rate = values.rate->load (std::memory_order_relaxed);
    p.output = values.output->load (std::memory_order_relaxed);
    p.input = values.input->load (std::memory_order_relaxed);
    p.level = values.level->load (std::memory_order_relaxed);
    p.on = values.on->load (std::memory_order_relaxed);
    return p;
}

// Takes values in the host's units and converts each one to 0..1 before notifying the host. The
// cast holds because every parameter in the layout is a float, choice or bool parameter.
void VelmorEnsembleProcessor::setParameterValues (const qx5::ParameterValues& newValues)
{
    const auto& all = getParameters();
    for (size_t i = 0; i < qx5::kParameterFields.size(); ++i)
    {
        auto* parameter = static_cast<juce::RangedAudioParameter*> (all[(int) i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (newValues.*qx5::kParameterFields[i]));
    }
}

void VelmorEnsembleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWith (buffer, readParameters());
}

// Returns the block's peak as the engine reports it; callers other than processBlock can pass
// their own parameter values.
float VelmorEnsembleProcessor::processBlockWith (juce::AudioBuffer<float>& buffer, const qx5::ParameterValues& parameterValues) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // A host that sends audio before preparing, or with fewer than the two output channels the
    // layout demands, hears silence rather than whatever the buffer held.
    if (! engine.isPrepared() || buffer.getNumChannels() < 2)
    {
        buffer.clear();
        return 0.0f;
    }

    // Clamped to two because the engine reads at most two input channels.
    const int numInputs = juce::jmin (getTotalNumInputChannels(), 2);
    for (int channel = 0; channel < numInputs; ++channel)
        silenceNonFinite (buffer.getWritePointer (channel), buffer.getNumSamples());

    // The engine receives only the input channels that were cleaned above.
    const float peak = engine.process (buffer, numInputs, engine.settingsFor (parameterValues));

    // A load and a store rather than one read-modify-write: should the editor's exchange fall in
    // between, it simply sees the same peak twice.
    peakLevel.store (juce::jmax (peak, peakLevel.load()));
    return peak;
}

void VelmorEnsembleProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // With no latency, the dry input already lines up and passes through untouched.
    if (getLatencySamples() <= 0 || bypassDelay.empty())
        return;

    const int numChannels = juce::jmin ((int) bypassDelay.size(), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    const int ringLength = (int) bypassDelay.front().size();

    // Each sample is exchanged with the one written a full ring earlier, so every output sample is
    // its channel's input from exactly the reported latency before. The channels share the ring
    // position and never mix.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = buffer.getWritePointer (channel);
        float* ring = bypassDelay[(size_t) channel].data();
        int position = bypassWritePos;
        for (int i = 0; i < numSamples; ++i)
        {
            // For example, with latency 3 the first three outputs are the ring's zeros and input
            // sample k comes out at position k + 3.
            std::swap (samples[i], ring[position]);
            position = position + 1 == ringLength ? 0 : position + 1;
        }
    }

    // Advances once for all channels; the 64-bit sum keeps it from overflowing before the modulo.
    bypassWritePos = (int) ((bypassWritePos + (juce::int64) numSamples) % ringLength);
}

void VelmorEnsembleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Leaves the current state unchanged when the block cannot be read.
void VelmorEnsembleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (const auto xml = qx5::readStateBlock (data, sizeInBytes))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

// Stereo output only; input may be mono or stereo, which processBlockWith handles through the
// engine's channel count.
bool VelmorEnsembleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmorEnsembleProcessor();
}
