#pragma once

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
    juce::File inputFile;  // none: render the built-in demo phrase
    juce::File outputFile;
    int bitDepth = kDefaultBitDepth;

    // Parameter values in the units the host shows, keyed by parameter ID; parameters not named
    // on the command line keep the plug-in's defaults.
    std::map<juce::String, float> parameterValues;
};

// Reads the command line (without the program name), checking parameter values against the
// plug-in's own parameters. Throws UsageError for anything it cannot take: unknown flags, missing
// or unknown values, values out of range, more than one input file.
RenderOptions parseCommandLine (const juce::StringArray& arguments, juce::AudioProcessorValueTreeState& parameters);

// The text printed for --help, with every flag, its values and the plug-in's default.
juce::String helpText (juce::AudioProcessorValueTreeState& parameters);

} // namespace qx5::render
