#pragma once

#include "FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <stdexcept>
#include <string>

namespace qx5::render
{

// A request the renderer cannot carry out; its message is the one line the user sees.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A command line that cannot be understood: answered like a RenderError, with its own exit code.
struct UsageError : RenderError
{
    using RenderError::RenderError;
};

inline constexpr int kDefaultBitDepth = 24;

struct RenderOptions
{
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
    juce::File inputFile;  // none: render the built-in demo phrase
    juce::File outputFile;
    int bitDepth = kDefaultBitDepth;

    // The factory preset to start from, if one was named; none: the plug-in's defaults.
    const qx5::FactoryPreset* preset = nullptr;

    // Parameter values in the units the host shows, keyed by parameter ID; they override the
    // preset's. Parameters named neither here nor by a preset keep the plug-in's defaults.
    std::map<juce::String, float> parameterValues;
};

// Reads the command line (without the program name), checking parameter values against the
// plug-in's own parameters. Throws UsageError for anything it cannot take: unknown flags, missing
// or unknown values, values out of range, more than one input file.
RenderOptions parseCommandLine (const juce::StringArray& arguments, juce::AudioProcessorValueTreeState& parameters);

// The text printed for --help, with every flag, its values and the plug-in's default.
juce::String helpText (juce::AudioProcessorValueTreeState& parameters);

// The text printed for --list-presets: each factory preset's command-line name and its name.
juce::String presetList();

} // namespace qx5::render
