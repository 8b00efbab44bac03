// The native LV2 plug-in: the LV2 C API around the same processor the other formats run. The
// control ports carry the eight parameter values; nothing of the framework's parameter machinery
// runs on the audio thread.

#include "lv2/Lv2Ports.h"

#include "PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace juce
{
// The framework's Linux event loop: dispatches whatever is ready and returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace qx5::lv2
{
namespace
{
    // Without a maximum block length from the host we prepare for this many samples, and never for
    // more than the largest; longer blocks are run in pieces, which sound the same.
    constexpr int kDefaultMaxBlock = 4096;
    constexpr int kLargestPreparedBlock = 16384;

    // The framework's global state (its message manager and the timer thread the parameter state
    // registers with) is counted per instance by an initialiser that is not thread-safe, and hosts
    // may create and free instances on any thread.
    std::mutex& lifetimeLock()
    {
        static std::mutex lock;
        return lock;
    }

    // The block length announced through the options feature, if any: the maximum, or else the
    // nominal length. A sample rate among the options is not read: instantiate's own argument is
    // the rate the host runs us at.
    int announcedBlockLength (const LV2_Feature* const* features)
    {
        const LV2_URID_Map* map = nullptr;
        const LV2_Options_Option* options = nullptr;
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        {
            if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*> ((*feature)->data);
            else if (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0)
                options = static_cast<const LV2_Options_Option*> ((*feature)->data);
        }
        if (map == nullptr || options == nullptr)
            return 0;

        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
        int maximum = 0, nominal = 0;
        for (auto* option = options; option->key != 0; ++option)
        {
            if (option->type != intType || option->size != sizeof (int32_t) || option->value == nullptr)
                continue;
            const auto value = *static_cast<const int32_t*> (option->value);
            if (option->key == maxKey)
                maximum = value;
            else if (option->key == nominalKey)
                nominal = value;
        }
        return maximum > 0 ? maximum : std::max (nominal, 0);
    }

    // One per process while any instance lives: it delivers the messages the framework posts. The
    // parameter state's timer posts one every few hundred milliseconds, and undelivered they would
    // pile up for as long as the plug-in stays loaded. Processors are made and deleted through it
    // (see Instance), so that no timer callback can run on an object being deleted.
    class MessageThread : public juce::Thread
    {
    public:
        MessageThread() : juce::Thread ("QX-5 LV2 messages")
        {
            startThread();
            running.wait (-1);
        }

        ~MessageThread() override
        {
            signalThreadShouldExit();
            notify();
            stopThread (-1);
        }

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            running.signal();
            while (! threadShouldExit())
                if (! juce::dispatchNextMessageOnSystemQueue (true))
                    wait (kIdleMilliseconds);
        }

    private:
        static constexpr int kIdleMilliseconds = 20;
        juce::WaitableEvent running;
    };

    // Runs the function on the message thread and waits for it: the processor's timer is called
    // there, so that is where processors are made and deleted.
    template <typename Function>
    auto onMessageThread (Function function) -> decltype (function())
    {
        return static_cast<decltype (function())> (juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* f) -> void* { return (*static_cast<Function*> (f))(); }, &function));
    }

    class Instance
    {
    public:
        Instance (double rate, int maxBlock)
            : sampleRate (rate),
              maxBlockLength (maxBlock),
              peakHoldSamples ((int) std::ceil (rate * kPeakHoldSeconds)),
              buffer (2, maxBlock)
        {
            const auto& all = processor->getParameters();
            for (std::uint32_t i = 0; i < kNumParameters; ++i)
            {
                parameters[i] = dynamic_cast<const juce::RangedAudioParameter*> (all[(int) i]);
                jassert (parameters[i] != nullptr);
                const auto& parameter = *parameters[i];
                values.*kParameterFields[i] = lastPortValues[i] = parameter.convertFrom0to1 (parameter.getDefaultValue());
            }
        }

        ~Instance()
        {
            onMessageThread ([this] { processor.reset(); return (void*) nullptr; });
        }

        void connect (std::uint32_t port, void* data) noexcept
        {
            if (port < kNumPorts)
                ports[port] = static_cast<float*> (data);
        }

        void activate()
        {
            processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
            processor->prepareToPlay (sampleRate, maxBlockLength);
            heldPeak = 0.0f;
            peakHeldFor = 0;
        }

        void run (std::uint32_t numSamples) noexcept
        {
            readControls();

            float blockPeak = 0.0f;
            for (std::uint32_t start = 0; start < numSamples; start += (std::uint32_t) maxBlockLength)
            {
                const int length = (int) std::min<std::uint32_t> ((std::uint32_t) maxBlockLength, numSamples - start);
                juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, length);

                // Inputs are copied before any output is written: hosts may hand the same memory
                // to an input and an output port.
                for (int channel = 0; channel < 2; ++channel)
                {
                    const float* input = ports[kInLeft + (std::uint32_t) channel];
                    if (input != nullptr)
                        piece.copyFrom (channel, 0, input + start, length);
                    else
                        piece.clear (channel, 0, length);
                }

                if (enabled)
                    blockPeak = std::max (blockPeak, processor->processBlockWith (piece, values));
                else
                    processor->processBlockBypassed (piece, unusedMidi);

                for (int channel = 0; channel < 2; ++channel)
                    if (float* output = ports[kOutLeft + (std::uint32_t) channel])
                        std::memcpy (output + start, piece.getReadPointer (channel), (size_t) length * sizeof (float));
            }

            holdPeak (blockPeak, numSamples);
            if (float* latency = ports[kLatency])
                *latency = (float) processor->getLatencySamples();
            if (float* peak = ports[kPeak])
                *peak = heldPeak;
        }

    private:
        static constexpr double kPeakHoldSeconds = 1.0 / 30.0;

        // Each port value is brought onto its parameter's grid the way the parameter itself does it
        // for a host's value: clamped to the range, then snapped to the nearest step or choice. Only
        // a value that changed is worked out again. NaN keeps the last valid value (at first the
        // default), so a host's glitch neither silences the sound nor jumps a setting.
        void readControls() noexcept
        {
            for (std::uint32_t i = 0; i < kNumParameters; ++i)
            {
                const float* port = ports[portForParameter (i)];
                if (port == nullptr || *port == lastPortValues[i] || std::isnan (*port))
                    continue;

                lastPortValues[i] = *port;
                const auto& parameter = *parameters[i];
                values.*kParameterFields[i] = parameter.convertFrom0to1 (parameter.convertTo0to1 (*port));
            }

            // The host's bypass, an LV2 toggle: 0 or less bypasses, anything above runs the effect,
            // and an unconnected port leaves it running.
            if (const float* port = ports[kEnabled]; port != nullptr && ! std::isnan (*port))
                enabled = *port > 0.0f;
        }

        // The peak port shows the largest block peak of about the last thirtieth of a second, so
        // that a UI reading it at that rate never misses one.
        void holdPeak (float blockPeak, std::uint32_t numSamples) noexcept
        {
            if (blockPeak >= heldPeak || peakHeldFor >= peakHoldSamples)
            {
                heldPeak = blockPeak;
                peakHeldFor = 0;
            }
            peakHeldFor += (int) std::min<std::uint32_t> (numSamples, (std::uint32_t) peakHoldSamples);
        }

        const juce::ScopedJuceInitialiser_GUI juceLifetime;
        const juce::SharedResourcePointer<MessageThread> messageThread;
        std::unique_ptr<VelmorEnsembleProcessor> processor { onMessageThread ([] { return new VelmorEnsembleProcessor(); }) };
        const double sampleRate;
        const int maxBlockLength;
        const int peakHoldSamples;

        std::array<float*, kNumPorts> ports {};
        std::array<const juce::RangedAudioParameter*, kNumParameters> parameters {};
        std::array<float, kNumParameters> lastPortValues {};
        ParameterValues values;
        bool enabled = true;

        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer unusedMidi;
        float heldPeak = 0.0f;
        int peakHeldFor = 0;
    };

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
    {
        if (! (sampleRate > 0.0))
            return nullptr;

        const int announced = announcedBlockLength (features);
        const std::lock_guard<std::mutex> lock (lifetimeLock());
        try
        {
            return new Instance (sampleRate, announced > 0 ? std::min (announced, kLargestPreparedBlock) : kDefaultMaxBlock);
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
    }

    void connectPort (LV2_Handle instance, std::uint32_t port, void* data)
    {
        static_cast<Instance*> (instance)->connect (port, data);
    }

    void activate (LV2_Handle instance)
    {
        static_cast<Instance*> (instance)->activate();
    }

    void run (LV2_Handle instance, std::uint32_t numSamples)
    {
        static_cast<Instance*> (instance)->run (numSamples);
    }

    void deactivate (LV2_Handle) {}

    void cleanup (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (lifetimeLock());
        delete static_cast<Instance*> (instance);
    }

    const void* extensionData (const char*) { return nullptr; }

    const LV2_Descriptor descriptor { kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };
} // namespace
} // namespace qx5::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return index == 0 ? &qx5::lv2::descriptor : nullptr;
}
