// libFuzzer target: arbitrary bytes offered to the processor as a saved state must never make it
// read out of bounds, crash or misbehave; whatever it accepts must save again cleanly.
#include "PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace
{
    // Both live until the process ends: the framework's shutdown must not race the fuzzer's exit.
    VelmorEnsembleProcessor& processor()
    {
        static auto* juce = new juce::ScopedJuceInitialiser_GUI();
        static auto* instance = new VelmorEnsembleProcessor();
        juce::ignoreUnused (juce);
        return *instance;
    }
}

// The entry point libFuzzer calls, declared as its own headers would.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    return 0;
}
