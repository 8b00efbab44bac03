#include "PluginProcessor.h"

#include "PluginEditor.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int kParameterVersion = 1;
    constexpr double kTailSeconds = 0.01;
    constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!", the framework's XML-in-binary tag
    constexpr int kStateHeaderSize = 8;              // magic number and length field

    // Non-finite input would poison the oversampler, the filters and the delay ring for good;
    // such samples enter the chain as silence instead.
    void silenceNonFinite (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            const float difference = x - x; // NaN for NaN and for infinities
            samples[i] = difference == difference ? x : 0.0f;
        }
    }

    // The XML text of a state block: bounded by the block's size whatever its length field says,
    // and ending at the first zero byte. Returns an empty string for blocks that fail the checks.
    juce::String textOfStateBlock (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= kStateHeaderSize)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
            return {};

        const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (declaredLength <= 0)
            return {};

        const auto available = (size_t) juce::jmin (declaredLength, sizeInBytes - kStateHeaderSize);
        const auto* text = bytes + kStateHeaderSize;
        const auto* terminator = static_cast<const char*> (std::memchr (text, 0, available));
        const auto length = terminator != nullptr ? (size_t) (terminator - text) : available;

        // The framework's text and XML readers trust that multi-byte sequences are complete and
        // would step past the end of a text that breaks off inside one; such a block is corrupt.
        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return {};

        return juce::String::fromUTF8 (text, (int) length);
    }

    // Documents that the framework's parser cannot be trusted with are refused unread:
    // - it descends one level of recursion per nested element, so a document nested far deeper
    //   than any state ever is could exhaust the host's stack;
    // - a processing instruction inside an element, followed by text, sends it round in circles
    //   for good. The only one a state has is the XML header at its start.
    bool parserMightFailOn (const juce::String& text)
    {
        constexpr int kMaxDepth = 64;
        auto p = text.getCharPointer();
        p.incrementToEndOfWhitespace();
        if (p.compareUpTo (juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = p.indexOf (juce::CharPointer_ASCII ("?>"));
            if (headerEnd < 0)
                return true;
            p += headerEnd + 2;
        }

        int depth = 0;
        for (; ! p.isEmpty(); ++p)
        {
            const auto next = p[1];
            if (*p == '/' && next == '>')
                --depth; // an element closed in its own tag
            else if (*p == '<' && next == '/')
                --depth;
            else if (*p == '<' && next == '?')
                return true;
            else if (*p == '<' && next != '!' && ++depth > kMaxDepth)
                return true;
        }
        return false;
    }

    // The framework's parser returns what it has read when the text runs out, so a block cut short
    // would otherwise reset every parameter it no longer names. A document is only taken whole:
    // ending in its root's closing tag, or in "/>" for a root with nothing inside.
    std::unique_ptr<juce::XmlElement> parseWholeDocument (const juce::String& text)
    {
        auto root = parserMightFailOn (text) ? nullptr : juce::parseXML (text);
        if (root == nullptr)
            return {};

        const auto trimmed = text.trimEnd();
        const bool selfClosed = root->getNumChildElements() == 0 && trimmed.endsWith ("/>");
        const bool closed = trimmed.endsWithChar ('>')
                            && trimmed.dropLastCharacters (1).fromLastOccurrenceOf ("</", false, false).trim() == root->getTagName();
        if (! (selfClosed || closed))
            return {};

        return root;
    }
}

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

juce::AudioProcessorEditor* VelmorEnsembleProcessor::createEditor()
{
    return new QX5Editor (*this);
}

int VelmorEnsembleProcessor::getNumPrograms() { return 1; }
int VelmorEnsembleProcessor::getCurrentProgram() { return 0; }
void VelmorEnsembleProcessor::setCurrentProgram (int) {}
const juce::String VelmorEnsembleProcessor::getProgramName (int) { return {}; }
void VelmorEnsembleProcessor::changeProgramName (int, const juce::String&) {}

void VelmorEnsembleProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int latency = engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (latency);

    const auto ringLength = (size_t) juce::jmax (1, latency);
    bypassDelay.assign ((size_t) juce::jmax (1, getTotalNumOutputChannels()), std::vector<float> (ringLength, 0.0f));
    bypassWritePos = 0;
}

void VelmorEnsembleProcessor::releaseResources() {}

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

void VelmorEnsembleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockWith (buffer, readParameters());
}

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

    const int numInputs = juce::jmin (getTotalNumInputChannels(), 2);
    for (int channel = 0; channel < numInputs; ++channel)
        silenceNonFinite (buffer.getWritePointer (channel), buffer.getNumSamples());

    const auto settings = qx5::BlockSettings::fromParameters (parameterValues);
    const float peak = engine.process (buffer, numInputs, settings);

    // A load and a store rather than one read-modify-write: should the editor's exchange fall in
    // between, it simply sees the same peak twice.
    peakLevel.store (juce::jmax (peak, peakLevel.load()));
    return peak;
}

void VelmorEnsembleProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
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
            std::swap (samples[i], ring[position]);
            position = position + 1 == ringLength ? 0 : position + 1;
        }
    }

    bypassWritePos = (int) ((bypassWritePos + (juce::int64) numSamples) % ringLength);
}

void VelmorEnsembleProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmorEnsembleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = textOfStateBlock (data, sizeInBytes);
    if (text.isEmpty())
        return;

    if (const auto xml = parseWholeDocument (text))
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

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
