// QX-5 as a DAW sees it: the built VST3 bundle loaded through the framework's VST3 hosting, and its
// module factory read directly through the VST3 interfaces.
#include "BuiltPaths.h"
#include "FactoryPresets.h"
#include "JuceEnvironment.h"

#if ! JUCE_WINDOWS
 #include "HostThreads.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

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

    // A known stereo input, two sines, run through the instance as it is prepared and set, in blocks
    // of kKnownInputBlock at kKnownInputRate; the output, block after block, each block's channels
    // one after the other.
    constexpr double kKnownInputRate = 48000.0;
    constexpr int kKnownInputBlock = 512;

    std::vector<float> soundOfKnownInput (juce::AudioPluginInstance& instance, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, kKnownInputBlock);
        juce::MidiBuffer midi;
        std::vector<float> sound;
        for (int block = 0; block < numBlocks; ++block)
        {
            for (int i = 0; i < kKnownInputBlock; ++i)
            {
                const auto t = (float) (block * kKnownInputBlock + i) / (float) kKnownInputRate;
                buffer.setSample (0, i, 0.4f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t));
                buffer.setSample (1, i, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 331.0f * t));
            }
            instance.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                sound.insert (sound.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + kKnownInputBlock);
        }
        return sound;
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
    constexpr int kBlocks = 94; // a second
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
        instance->prepareToPlay (kKnownInputRate, kKnownInputBlock);
        const auto part = soundOfKnownInput (*instance, kBlocks);
        sound.insert (sound.end(), part.begin(), part.end());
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

#if ! JUCE_WINDOWS
namespace
{
    // Settings on the parameters' grids, normalised: the eight controls, then the host's bypass.
    using Settings = std::array<float, 9>;

    void setAll (juce::AudioPluginInstance& instance, const Settings& settings)
    {
        const auto& params = instance.getParameters();
        for (size_t i = 0; i < settings.size(); ++i)
            params[(int) i]->setValueNotifyingHost (settings[i]);
    }

    // From a fresh preparation, two seconds of the known input, as the instance sounds with the
    // settings it has. The blocks run first (and the preparation is repeated) make the preparation
    // start from settings that have reached the processor.
    std::vector<float> soundAfterRepreparing (juce::AudioPluginInstance& instance)
    {
        constexpr int kTwoSeconds = 188;
        juce::AudioBuffer<float> silence (2, kKnownInputBlock);
        juce::MidiBuffer midi;
        instance.releaseResources();
        instance.prepareToPlay (kKnownInputRate, kKnownInputBlock);
        for (int block = 0; block < 4; ++block)
        {
            silence.clear();
            instance.processBlock (silence, midi);
        }
        instance.releaseResources();
        instance.prepareToPlay (kKnownInputRate, kKnownInputBlock);
        return soundOfKnownInput (instance, kTwoSeconds);
    }
}

// A DAW's threads at once, within what the VST3 contracts allow beside processing: the audio thread
// processes blocks of changing lengths; two automation threads set and automate the eight
// parameters and the bypass (the framework's hosting passes their values to the processor with the
// next block and to the controller on the message thread); the message thread saves and restores
// state, loads the factory presets, asks for the latency and the parameters' texts, opens and
// closes the editor, and stops processing to prepare again at another sample rate and block length
// (setupProcessing and setActive only while processing is stopped, as the contract demands). Then
// the automation threads set their last values. The parameters must end at exactly those values,
// and the instance must sound for them as a fresh instance set to them does.
TEST (Vst3Host, AStormOfHostCallsBesideProcessingEndsWithTheLastValuesSetAndTheirSound)
{
    using namespace hostthreads;
    // The message thread's rounds decide the storm's length: six of each of its actions. The
    // automation threads go on until it is done.
    const Bounds messageBounds { 36, std::chrono::seconds (120) };
    const Bounds automationBounds { 1000000, messageBounds.time };
    constexpr int kLargestBlock = 2048;
    struct Preparation { double rate; int block; };
    const Preparation preparations[] = { { 44100.0, 512 }, { 96000.0, 2048 }, { 48000.0, 64 }, { 88200.0, 1024 } };
    const Settings lastValues { 0.37f, 0.81f, 0.12f, 0.66f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f };

    auto instance = instantiate();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), 9);
    ASSERT_EQ (instance->getBypassParameter(), params[8]);

    std::vector<juce::MemoryBlock> presetFiles;
    for (const auto& preset : qx5::kFactoryPresets)
        juce::File { builtPath ("QX5_VST3_PRESETS", QX5_VST3_PRESETS) }.getChildFile (juce::String (preset.name) + ".vstpreset")
            .loadFileAsData (presetFiles.emplace_back());

    instance->prepareToPlay (48000.0, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the latency reaches the host
    setAll (*instance, { 0.5f, 0.6f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f });
    std::atomic<int> preparedBlock { 512 };

    // The audio thread: every block length from 1 up to the prepared one, and a signal in them.
    juce::AudioBuffer<float> storage (2, kLargestBlock);
    juce::MidiBuffer midi;
    std::atomic<bool> soundWasFinite { true };
    // The framework's VST3 client, compiled into the plug-in, copies the channel table of the input
    // bus in every process call (juce::ClientBufferMapperData::setUpInputChannels, JUCE 7.0.5): one
    // small allocation per block that no setting of the framework avoids. Anything beyond it fails.
    constexpr std::size_t kFrameworkAllocationsPerBlock = 1;
    AudioThread audio ([&] (int index)
    {
        const int length = 1 + (index * 97) % preparedBlock.load();
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, length);
        // The framework's VST3 client makes its per-thread storage (a thread_local of its parameter
        // handling) the first time a block brings the processor a value it does not hold yet. The
        // first block, where the audio thread may set itself up, brings it one: as automation
        // does, straight from this thread, so that no other thread hands the value on first.
        if (index == 0)
            params[0]->setValue (0.51f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                block.setSample (c, i, 0.5f * std::sin (0.01f * (float) (index * 131 + i + 40 * c)));
        instance->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                if (! std::isfinite (block.getSample (c, i)))
                    soundWasFinite = false;
    }, kFrameworkAllocationsPerBlock);

    // Two automation threads, each with its own share of the controls: gestures of changing values
    // as a control surface or an automation lane sends them, until the storm is over; then each
    // sets its controls' last values.
    std::atomic<bool> stormOver { false };
    const auto automate = [&] (std::vector<int> indices, unsigned seed)
    {
        std::minstd_rand random (seed);
        repeatWithin (automationBounds, [&] (int)
        {
            auto* param = params[indices[random() % indices.size()]];
            param->beginChangeGesture();
            for (int step = 0; step < 4; ++step)
                param->setValueNotifyingHost ((float) (random() % 101) / 100.0f);
            param->endChangeGesture();
        }, [&] { return ! stormOver.load(); });
        while (! stormOver.load())
            std::this_thread::yield();
        for (const int i : indices)
            params[i]->setValueNotifyingHost (lastValues[(size_t) i]);
    };
    std::thread knobs (automate, std::vector<int> { 0, 1, 2, 3, 8 }, 1u);
    std::thread switches (automate, std::vector<int> { 4, 5, 6, 7 }, 2u);

    // The message thread.
    std::minstd_rand random (3);
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const int messageRounds = repeatWithin (messageBounds, [&] (int round)
    {
        switch (round % 6)
        {
            case 0:
            {
                juce::MemoryBlock state;
                instance->getStateInformation (state);
                instance->setStateInformation (saved.getData(), (int) saved.getSize());
                saved = state;
                break;
            }
            case 1:
                withVst3Client (*instance, [&] (const auto& client)
                {
                    EXPECT_TRUE (client.setPreset (presetFiles[(size_t) round % presetFiles.size()]));
                    EXPECT_GT (client.getPreset().getSize(), 0u);
                });
                break;
            case 2:
                EXPECT_EQ (instance->getLatencySamples(), 4);
                for (auto* param : params)
                {
                    EXPECT_FALSE (param->getCurrentValueAsText().isEmpty());
                    EXPECT_FALSE (param->getText ((float) (random() % 101) / 100.0f, 100).isEmpty());
                }
                break;
            case 3:
                // While the editor is open, its controls' attachments answer every change that the
                // processor takes on the audio thread with an asynchronous update, and the
                // framework's Linux message queue posts it under a lock, into an array that it
                // grows when the message thread lags: allocations that are the framework's.
                audio.exemptDuring ([&]
                {
                    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
                    ASSERT_NE (editor, nullptr);
                    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                    editor->setVisible (true);
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                    instance->editorBeingDeleted (editor.get());
                });
                break;
            case 4:
            {
                const auto& next = preparations[(size_t) (round / 6) % std::size (preparations)];
                ASSERT_TRUE (audio.stop()) << "the audio thread hangs";
                instance->releaseResources();
                instance->prepareToPlay (next.rate, next.block);
                preparedBlock = next.block;
                audio.restart();
                break;
            }
            default:
                break;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    });

    stormOver = true;
    knobs.join();
    switches.join();
    // The last values reach the processor with the next blocks and the controller on the message
    // thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_TRUE (audio.finish()) << "the audio thread hangs";
    std::cout << "storm: " << audio.blocksRun() << " blocks beside " << messageRounds << " rounds of the message thread\n";

    EXPECT_TRUE (soundWasFinite);
    EXPECT_EQ (messageRounds, messageBounds.rounds);
    EXPECT_EQ (audio.excessAllocations(), 0u) << "allocations on the audio thread";

    for (size_t i = 0; i < lastValues.size(); ++i)
        EXPECT_EQ (params[(int) i]->getValue(), lastValues[i]) << params[(int) i]->getName (100);
    EXPECT_EQ (instance->getLatencySamples(), 4);

    auto fresh = instantiate();
    ASSERT_NE (fresh, nullptr);
    setAll (*fresh, lastValues);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::MemoryBlock stormedState, freshState;
    instance->getStateInformation (stormedState);
    fresh->getStateInformation (freshState);
    EXPECT_EQ (stormedState, freshState) << "the saved states differ";

    const auto stormedSound = soundAfterRepreparing (*instance);
    const auto freshSound = soundAfterRepreparing (*fresh);
    ASSERT_EQ (stormedSound.size(), freshSound.size());
    float largest = 0.0f;
    for (size_t i = 0; i < stormedSound.size(); ++i)
        largest = std::max (largest, std::abs (stormedSound[i] - freshSound[i]));
    EXPECT_EQ (largest, 0.0f) << "the sound differs from a fresh instance's with the last values";
    EXPECT_GT (*std::max_element (freshSound.begin(), freshSound.end()), 0.05f);

    instance->releaseResources();
    fresh->releaseResources();
}
#endif
