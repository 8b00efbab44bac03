// qx5-vstpresets: writes each factory preset as a VST3 preset file, "<preset name>.vstpreset", into
// the folder given. A file holds the processor class ID, the component state that the plug-in's
// VST3 gives a host for the preset's values, and the preset's name for the host's browser, so any
// VST3 host loading it gets exactly the preset.

#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
    // The VST3 wrapper's processor class ID: two fixed words of its own, then the manufacturer and
    // plug-in codes. Preset files name it as 32 hexadecimal digits, byte by byte.
    constexpr juce::uint32 kProcessorClassWords[] = { 0xABCDEF01, 0x9182FAEB, JucePlugin_ManufacturerCode, JucePlugin_PluginCode };

    constexpr juce::int32 kFileFormatVersion = 1;
    constexpr size_t kChunkListOffsetPosition = 40; // after the file ID, the version and the class ID

    // The wrapper stores its own settings after the processor's state block: eight zero bytes, a
    // value tree holding the host bypass (only when the processor has no bypass parameter of its
    // own), that tree's size and a closing tag by which it finds them again when the state returns.
    constexpr const char* kWrapperDataTag = "JUCEPrivateData";

    juce::MemoryBlock componentState (const qx5::FactoryPreset& preset)
    {
        VelmorEnsembleProcessor processor;
        processor.setParameterValues (preset.values);

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        juce::MemoryOutputStream wrapperData;
        wrapperData.writeInt64 (0);
        if (processor.getBypassParameter() == nullptr)
        {
            juce::ValueTree settings (kWrapperDataTag);
            settings.setProperty ("Bypass", juce::var (false), nullptr); // a preset leaves the effect in
            settings.writeToStream (wrapperData);
        }
        wrapperData.writeInt64 ((juce::int64) (wrapperData.getDataSize() - sizeof (juce::int64)));
        wrapperData << kWrapperDataTag;

        state.append (wrapperData.getData(), wrapperData.getDataSize());
        return state;
    }

    // The meta information hosts show in their preset browsers.
    juce::String metaInfo (const qx5::FactoryPreset& preset)
    {
        juce::XmlElement info ("MetaInfo");
        const auto attribute = [&info] (const char* id, const juce::String& value)
        {
            auto* element = info.createNewChildElement ("Attr");
            element->setAttribute ("id", id);
            element->setAttribute ("value", value);
            element->setAttribute ("type", "string");
            element->setAttribute ("flags", "writeProtected");
        };
        attribute ("MediaType", "VstPreset");
        attribute ("PlugInName", JucePlugin_Name);
        attribute ("PlugInCategory", JucePlugin_Vst3Category);
        attribute ("Name", preset.name);
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\n";
        return info.toString (format);
    }

    // The preset file: header, the chunks' data, and the list saying where each chunk lies.
    juce::MemoryBlock presetFile (const qx5::FactoryPreset& preset)
    {
        struct Chunk
        {
            const char* id;
            juce::MemoryBlock data;
        };
        const auto info = metaInfo (preset);
        const Chunk chunks[] = {
            { "Comp", componentState (preset) },
            { "Info", juce::MemoryBlock (info.toRawUTF8(), info.getNumBytesAsUTF8()) },
        };

        juce::MemoryOutputStream file;
        file.write ("VST3", 4);
        file.writeInt (kFileFormatVersion);
        for (const auto word : kProcessorClassWords)
            file << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
        file.writeInt64 (0); // the chunk list's position, filled in below

        std::vector<juce::int64> offsets;
        for (const auto& chunk : chunks)
        {
            offsets.push_back ((juce::int64) file.getPosition());
            file << chunk.data;
        }

        const auto listOffset = (juce::int64) file.getPosition();
        file.write ("List", 4);
        file.writeInt ((int) std::size (chunks));
        for (size_t i = 0; i < std::size (chunks); ++i)
        {
            file.write (chunks[i].id, 4);
            file.writeInt64 (offsets[i]);
            file.writeInt64 ((juce::int64) chunks[i].data.getSize());
        }

        file.setPosition ((juce::int64) kChunkListOffsetPosition);
        file.writeInt64 (listOffset);
        return file.getMemoryBlock();
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Usage: qx5-vstpresets FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "qx5-vstpresets: cannot create '" << folder.getFullPathName() << "'\n";
        return 1;
    }

    for (const auto& preset : qx5::kFactoryPresets)
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        const auto data = presetFile (preset);
        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            std::cerr << "qx5-vstpresets: cannot write '" << file.getFullPathName() << "'\n";
            return 1;
        }
    }
    return 0;
}
