// QX-5 as a DAW sees it: the built VST3 bundle loaded through the framework's VST3 hosting, and its
// module factory read directly through the VST3 interfaces.
#include "BuiltPaths.h"
#include "FactoryPresets.h"
#include "JuceEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
    const juce::File bundle { builtPath ("QX5_VST3_BUNDLE", QX5_VST3_BUNDLE) };

    // The plug-in's binary in the bundle. The framework's hosting on Windows takes the plug-in by its
    // binary (as hosts find it when they search the VST3 folder), elsewhere by the bundle.
   #if JUCE_WINDOWS
    const juce::File binary = bundle.getChildFile ("Contents/x86_64-win/QX-5.vst3");
    const juce::File& pluginFile = binary;
   #else
    const juce::File binary = bundle.getChildFile ("Contents/x86_64-linux/QX-5.so");
    const juce::File& pluginFile = bundle;
   #endif

    // The plug-in's binary, loaded, entered and left the way VST3 hosts do on this platform: InitDll
    // and ExitDll on Windows, ModuleEntry and ModuleExit elsewhere.
    class Vst3Module
    {
    public:
        Vst3Module()
        {
           #if JUCE_WINDOWS
            handle = LoadLibraryW (binary.getFullPathName().toWideCharPointer());
            if (handle == nullptr)
                return;
            auto* const enter = (bool (*)()) symbol ("InitDll");
            entered = enter != nullptr && enter();
           #else
            handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return;
            auto* const enter = (bool (*) (void*)) symbol ("ModuleEntry");
            entered = enter != nullptr && enter (handle);
           #endif
        }

        ~Vst3Module()
        {
            if (handle == nullptr)
                return;
           #if JUCE_WINDOWS
            FreeLibrary ((HMODULE) handle);
           #else
            dlclose (handle);
           #endif
        }

        bool isEntered() const { return entered; }

        bool leave()
        {
            auto* const exit = (bool (*)()) symbol (exitName);
            return std::exchange (entered, false) && exit != nullptr && exit();
        }

        Steinberg::IPluginFactory* factory()
        {
            auto* const getFactory = (Steinberg::IPluginFactory* (*)()) symbol ("GetPluginFactory");
            return getFactory != nullptr ? getFactory() : nullptr;
        }

    private:
        void* symbol (const char* name) const
        {
           #if JUCE_WINDOWS
            return (void*) GetProcAddress ((HMODULE) handle, name);
           #else
            return dlsym (handle, name);
           #endif
        }

       #if JUCE_WINDOWS
        static constexpr const char* exitName = "ExitDll";
       #else
        static constexpr const char* exitName = "ModuleExit";
       #endif
        void* handle = nullptr;
        bool entered = false;
    };

    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

    juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, pluginFile.getFullPathName());
        EXPECT_EQ (found.size(), 1);
        return found.isEmpty() ? juce::PluginDescription {} : *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::String text (const Steinberg::char8* s) { return juce::String::fromUTF8 (s); }

    // Runs the action with the hosting's VST3 side of the instance, which lives only for the call.
    void withVst3Client (const juce::AudioPluginInstance& instance, std::function<void (const juce::ExtensionsVisitor::VST3Client&)> action)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            std::function<void (const VST3Client&)> action;
            void visitVST3Client (const VST3Client& client) override { action (client); }
        } visitor;
        visitor.action = std::move (action);
        instance.getExtensions (visitor);
    }

    // One chunk of a VST3 preset file, found by the SDK's own reader; empty if there is none.
    juce::MemoryBlock chunkOf (const juce::MemoryBlock& file, Steinberg::Vst::ChunkType which)
    {
        auto copy = file;
        Steinberg::IPtr<Steinberg::MemoryStream> stream (new Steinberg::MemoryStream (copy.getData(), (Steinberg::TSize) copy.getSize()), false);
        Steinberg::Vst::PresetFile preset (stream);
        const auto* entry = preset.readChunkList() ? preset.getEntry (which) : nullptr;
        if (entry == nullptr || entry->offset < 0 || entry->size < 0 || (size_t) (entry->offset + entry->size) > file.getSize())
            return {};
        return { static_cast<const char*> (file.getData()) + entry->offset, (size_t) entry->size };
    }

    // The preset name a host's browser shows, from the file's meta information.
    juce::String presetNameIn (const juce::MemoryBlock& file)
    {
        const auto xml = juce::parseXML (chunkOf (file, Steinberg::Vst::kMetaInfo).toString());
        if (xml != nullptr)
            for (const auto* attribute : xml->getChildWithTagNameIterator ("Attr"))
                if (attribute->getStringAttribute ("id") == "Name")
                    return attribute->getStringAttribute ("value");
        return {};
    }

    std::vector<unsigned char> bytes (const Steinberg::TUID id) { return { id, id + 16 }; }

    // A class ID laid out in memory as the VST3 SDK lays it out on this platform (in COM's GUID
    // order on Windows); the last two words are the manufacturer and plug-in codes.
    std::vector<unsigned char> classId (Steinberg::uint32 a, Steinberg::uint32 b)
    {
        Steinberg::TUID id;
        Steinberg::FUID (a, b, 0x51767472 /* Qvtr */, 0x5A6F6C6B /* Zolk */).toTUID (id);
        return bytes (id);
    }
}

TEST (Vst3Host, DescribesThePlugIn)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const auto d = describe();
    EXPECT_EQ (d.name, "QX-5");
    EXPECT_EQ (d.manufacturerName, "Velmor Tarvesini");
    EXPECT_EQ (d.version, "0.1.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Host, ListsEightParametersThenTheHostBypass)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const juce::StringArray expected { "Level", "Intensity", "Depth", "Rate", "Modo", "Input", "Uscita", "Effect", "Bypass" };
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (params[i]->getName (100), expected[i]) << i;
    EXPECT_EQ (params[0]->getCurrentValueAsText(), "0.50");
    EXPECT_EQ (params[4]->getCurrentValueAsText(), "Chorus");
    EXPECT_EQ (params[7]->getCurrentValueAsText(), "On");
    EXPECT_EQ (instance->getBypassParameter(), params[8]);
}

TEST (Vst3Host, ProcessesAudioWithItsReportedLatency)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    // The plug-in learns its latency while it is activated and tells the host on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (instance->getLatencySamples(), 4);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 0.01);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.5f * std::sin ((float) (block * 512 + i) * 0.03f));
        instance->processBlock (buffer, midi);
        loudest = std::max (loudest, buffer.getMagnitude (0, 512));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    EXPECT_GT (loudest, 0.05f);
    instance->releaseResources();
}

// The plug-in's sound for a table of settings, each from a new instance on the same input, one
// after another as raw floats. A run given QX5_VST3_SOUND_OUT writes it there; one given
// QX5_VST3_SOUND_REFERENCE holds it to the file another build wrote (the Windows build's to the
// Linux build's, tests/win64), up to float rounding.
TEST (Vst3Host, SoundAgreesWithTheReferenceBuild)
{
    constexpr int kBlock = 512, kBlocks = 94; // a second at 48 kHz
    constexpr float kTolerance = 1.0e-5f;
    const std::vector<std::vector<float>> settings { // the eight controls, normalised
        { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f },
        { 0.9f, 0.8f, 0.9f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.2f, 0.3f, 0.1f, 0.2f, 0.0f, 1.0f, 0.0f, 1.0f },
    };

    std::vector<float> sound;
    for (const auto& values : settings)
    {
        auto instance = instantiate();
        ASSERT_NE (instance, nullptr);
        for (int i = 0; i < 8; ++i)
            instance->getParameters()[i]->setValueNotifyingHost (values[(size_t) i]);
        instance->prepareToPlay (48000.0, kBlock);

        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        for (int block = 0; block < kBlocks; ++block)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const auto t = (float) (block * kBlock + i) / 48000.0f;
                buffer.setSample (0, i, 0.4f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t));
                buffer.setSample (1, i, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 331.0f * t));
            }
            instance->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                sound.insert (sound.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + kBlock);
        }
        instance->releaseResources();
    }
    ASSERT_TRUE (std::all_of (sound.begin(), sound.end(), [] (float x) { return std::isfinite (x); }));

    if (const char* out = std::getenv ("QX5_VST3_SOUND_OUT"))
        ASSERT_TRUE (juce::File (out).replaceWithData (sound.data(), sound.size() * sizeof (float)));

    if (const char* reference = std::getenv ("QX5_VST3_SOUND_REFERENCE"))
    {
        juce::MemoryBlock expected;
        ASSERT_TRUE (juce::File (reference).loadFileAsData (expected));
        ASSERT_EQ (expected.getSize(), sound.size() * sizeof (float));
        const auto* const other = static_cast<const float*> (expected.getData());
        float largest = 0.0f;
        for (size_t i = 0; i < sound.size(); ++i)
            largest = std::max (largest, std::abs (sound[i] - other[i]));
        std::cout << "largest difference from the reference build: " << largest << "\n";
        EXPECT_LE (largest, kTolerance);
    }
}

TEST (Vst3Host, StateTravelsToASecondInstance)
{
    auto first = instantiate();
    auto second = instantiate();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    const float settings[] = { 0.25f, 0.9f, 0.1f, 0.75f, 1.0f, 1.0f, 1.0f, 0.0f };
    auto& params = first->getParameters();
    for (int i = 0; i < 8; ++i)
        params[i]->setValueNotifyingHost (settings[i]);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (second->getParameters()[i]->getValue(), settings[i]) << i;
}

TEST (Vst3Host, FactoryPresetFilesLoadAndSetTheEightValues)
{
    const juce::File folder { builtPath ("QX5_VST3_PRESETS", QX5_VST3_PRESETS) };
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset").size(), (int) qx5::kFactoryPresets.size());

    for (const auto& preset : qx5::kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        juce::MemoryBlock file;
        ASSERT_TRUE (folder.getChildFile (juce::String (preset.name) + ".vstpreset").loadFileAsData (file));
        EXPECT_EQ (presetNameIn (file), preset.name);

        // Each control runs from 0 to 1 in the units the host shows, the switches by position, so
        // the table's values are also the normalised ones.
        const auto& v = preset.values;
        const float expected[] = { v.level, v.intensity, v.depth, v.rate, v.mode, v.input, v.output, v.on };

        // The instance starts far from the preset, and bypassed, so the file has to set it all.
        auto instance = instantiate();
        ASSERT_NE (instance, nullptr);
        const auto& params = instance->getParameters();
        for (int i = 0; i < 8; ++i)
            params[i]->setValueNotifyingHost (expected[i] > 0.5f ? 0.0f : 1.0f);
        instance->getBypassParameter()->setValueNotifyingHost (1.0f);

        juce::MemoryBlock savedByTheHost;
        withVst3Client (*instance, [&] (const auto& client)
        {
            EXPECT_TRUE (client.setPreset (file));
            savedByTheHost = client.getPreset();
        });

        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (params[i]->getValue(), expected[i], 1.0e-6) << params[i]->getName (100);
        EXPECT_EQ (instance->getBypassParameter()->getValue(), 0.0f);

        // The file holds, byte for byte, the state the plug-in itself hands a host that saves it.
        const auto state = chunkOf (file, Steinberg::Vst::kComponentState);
        EXPECT_GT (state.getSize(), 0u);
        EXPECT_EQ (state.toBase64Encoding(), chunkOf (savedByTheHost, Steinberg::Vst::kComponentState).toBase64Encoding());
    }
}

TEST (Vst3Host, EditorOpensAndClosesInAWindow)
{
    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 316);
        instance->editorBeingDeleted (editor.get());
    }
}

TEST (Vst3Host, ModuleFactoryReportsItsIdentity)
{
    Vst3Module module;
    ASSERT_TRUE (module.isEntered());

    {
        Steinberg::IPtr<Steinberg::IPluginFactory> factory (module.factory(), false);
        ASSERT_TRUE (factory != nullptr);

        Steinberg::PFactoryInfo info;
        ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
        EXPECT_EQ (text (info.vendor), "Velmor Tarvesini");
        EXPECT_EQ (text (info.url), "");
        EXPECT_EQ (text (info.email), "");
        EXPECT_EQ (info.flags, 16);
        ASSERT_EQ (factory->countClasses(), 2);

        Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
        Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3 (factory);
        ASSERT_TRUE (factory2 && factory3);

        struct Expected { const char* category; std::vector<unsigned char> cid; };
        const Expected classes[] = {
            { "Audio Module Class", classId (0xABCDEF01, 0x9182FAEB) },
            { "Component Controller Class", classId (0xABCDEF01, 0x1234ABCD) },
        };
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (classes[i].category);
            Steinberg::PClassInfo2 c;
            ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
            EXPECT_EQ (bytes (c.cid), classes[i].cid);
            EXPECT_EQ (c.cardinality, 0x7FFFFFFF);
            EXPECT_EQ (text (c.category), classes[i].category);
            EXPECT_EQ (text (c.name), "QX-5");
            EXPECT_EQ (text (c.vendor), "Velmor Tarvesini");
            EXPECT_EQ (text (c.version), "0.1.0");
            EXPECT_EQ (text (c.sdkVersion), "VST 3.7.2"); // the bundled SDK's version
            EXPECT_EQ (text (c.subCategories), "Fx");
            EXPECT_EQ (c.classFlags, 0u);

            Steinberg::PClassInfoW w;
            ASSERT_EQ (factory3->getClassInfoUnicode (i, &w), Steinberg::kResultOk);
            EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) w.name)), "QX-5");
            EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) w.vendor)), "Velmor Tarvesini");
            EXPECT_EQ (text (w.subCategories), "Fx");
        }

        // Any other class ID yields no instance.
        Steinberg::TUID unknown = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        void* object = nullptr;
        EXPECT_NE (factory->createInstance (unknown, Steinberg::FUnknown::iid, &object), Steinberg::kResultOk);
        EXPECT_EQ (object, nullptr);
    }

    EXPECT_TRUE (module.leave());
}
