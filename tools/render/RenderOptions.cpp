/*
 * Turns qx5-render's command line into RenderOptions and writes its help and preset list. Switch
 * words, numeric ranges and defaults are taken from the processor's parameters, so the checks and
 * the help follow the plug-in. parseCommandLine walks the arguments once. A plain word is the
 * input file, and a known flag takes its value after '=' or from the next argument. A bad value
 * throws UsageError, saying what the flag takes. Effect flags are stored as plain values keyed by
 * parameter ID, and --preset only records which preset was chosen.
 */
#include "RenderOptions.h"

#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx5::render
{
namespace
{
    // Each effect flag and the parameter it sets.
    struct ParameterFlag
    {
        // The flag's name without its leading "--".
        const char* name;
        // The key used to look the parameter up in the value tree state.
        const char* parameterId;
    };

    // The table's order is the order in which the help lists these flags.
    constexpr ParameterFlag kParameterFlags[] = {
        { "mode", ParamIDs::mode },
        { "rate", ParamIDs::rate },
        { "depth", ParamIDs::depth },
        { "intensity", ParamIDs::intensity },
        { "level", ParamIDs::level },
        { "input", ParamIDs::input },
        { "output", ParamIDs::output },
        { "effect", ParamIDs::on },
    };

    // These are the only accepted values, matched against the trimmed text.
    constexpr int kBitDepths[] = { 16, 24, 32 };

    // The words a switch accepts, in the order of its positions: the plug-in's own value texts.
    juce::StringArray switchWords (const juce::RangedAudioParameter& parameter)
    {
        // Position i sits at normalised i/(n-1): a two-position switch gets its texts at 0 and 1.
        // The words are lowercased, so matching in parameterValue ignores case.
        juce::StringArray words;
        const int positions = parameter.getNumSteps();
        for (int i = 0; i < positions; ++i)
            words.add (parameter.getText ((float) i / (float) (positions - 1), 0).toLowerCase());
        return words;
    }

    // This is the help's value column: the words joined by '|' for a switch, or the plain range's
    // ends joined by ".." for a number.
    juce::String valuesText (const juce::RangedAudioParameter& parameter)
    {
        if (parameter.isDiscrete())
            return switchWords (parameter).joinIntoString ("|");

        const auto& range = parameter.getNormalisableRange();
        return juce::String (range.start) + ".." + juce::String (range.end);
    }

    juce::String defaultText (const juce::RangedAudioParameter& parameter)
    {
        const float normalised = parameter.getDefaultValue();
        if (parameter.isDiscrete())
            return switchWords (parameter)[juce::roundToInt (normalised * (float) (parameter.getNumSteps() - 1))];

        return juce::String (parameter.convertFrom0to1 (normalised));
    }

    // A number written out in full: no trailing junk, no infinities or NaN.
    bool parseNumber (const juce::String& text, float& number)
    {
        const auto trimmed = text.trim();
        // The character whitelist rejects text that strtod would still read, such as "inf", "nan"
        // or "0x10".
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return false;

        const auto* start = trimmed.toRawUTF8();
        char* end = nullptr;
        const double value = std::strtod (start, &end);
        // Trailing text such as the '-' in "1-2" leaves end short of the string's end. An overflow
        // such as "1e999" gives an infinity, and both are rejected.
        if (end == start || *end != '\0' || ! std::isfinite (value))
            return false;

        number = (float) value;
        return true;
    }

    // The result is a plain value, not a normalised one. A number is returned as typed, with no
    // rounding to steps.
    float parameterValue (const juce::String& flag, const juce::String& text, const juce::RangedAudioParameter& parameter)
    {
        if (parameter.isDiscrete())
        {
            const auto words = switchWords (parameter);
            const int position = words.indexOf (text.trim().toLowerCase());
            if (position < 0)
                throw UsageError ("--" + flag.toStdString() + " takes " + words.joinIntoString (" or ").toStdString()
                                  + ", not '" + text.toStdString() + "'");

            // The word's position is normalised and then converted back to the parameter's plain
            // value.
            return parameter.convertFrom0to1 ((float) position / (float) (words.size() - 1));
        }

        const auto& range = parameter.getNormalisableRange();
        float value = 0.0f;
        // Both ends of the range are inclusive.
        if (! parseNumber (text, value) || value < range.start || value > range.end)
            throw UsageError ("--" + flag.toStdString() + " takes a number from " + juce::String (range.start).toStdString()
                              + " to " + juce::String (range.end).toStdString() + ", not '" + text.toStdString() + "'");
        return value;
    }

    int bitDepthValue (const juce::String& text)
    {
        for (const int depth : kBitDepths)
            if (text.trim() == juce::String (depth))
                return depth;

        // Only the exact texts are accepted, so "24.0" is refused.
        throw UsageError ("--bit-depth takes 16, 24 or 32, not '" + text.toStdString() + "'");
    }

    // A preset by its command-line name or by the name hosts list, in any case.
    const qx5::FactoryPreset& presetNamed (const juce::String& text)
    {
        const auto wanted = text.trim();
        for (const auto& preset : qx5::kFactoryPresets)
            if (wanted.equalsIgnoreCase (preset.slug) || wanted.equalsIgnoreCase (preset.name))
                return preset;

        throw UsageError ("unknown preset '" + text.toStdString() + "' (see --list-presets)");
    }

    // The name must match exactly, case included.
    const ParameterFlag* findParameterFlag (const juce::String& name)
    {
        for (const auto& flag : kParameterFlags)
            if (name == flag.name)
                return &flag;
        return nullptr;
    }
}

RenderOptions parseCommandLine (const juce::StringArray& arguments, juce::AudioProcessorValueTreeState& parameters)
{
    // The help, version and list flags only set booleans and parsing goes on, so a bad argument
    // after them still throws.
    RenderOptions options;
    bool inputGiven = false, outputGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "-h" || argument == "--help")
        {
            options.showHelp = true;
            continue;
        }

        if (argument == "-V" || argument == "--version")
        {
            options.showVersion = true;
            continue;
        }

        if (argument == "--list-presets")
        {
            options.listPresets = true;
            continue;
        }

        // A file whose name begins with '-' has to be given with a path such as ./-name.
        if (! argument.startsWith ("-"))
        {
            if (inputGiven)
                throw UsageError ("only one input file can be rendered at a time ('" + options.inputFile.getFullPathName().toStdString()
                                  + "' and '" + argument.toStdString() + "')");
            options.inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            inputGiven = true;
            continue;
        }

        // "--flag value" and "--flag=value" are both accepted, and "-o FILE" for the output file.
        const auto unknown = [&argument] { return UsageError ("unknown option '" + argument.toStdString() + "' (see --help)"); };
        if (argument != "-o" && ! argument.startsWith ("--"))
            throw unknown();

        // "-o" is mapped to the same name as "--output-file". "-o=FILE" is not accepted, since it
        // neither equals "-o" nor starts with "--".
        auto name = argument == "-o" ? juce::String ("output-file") : argument.substring (2);
        juce::String value;
        const bool inlineValue = name.contains ("=");
        if (inlineValue)
        {
            // "--rate=0.3" splits into the name "rate" and the value "0.3". "--rate=" gives an
            // empty value, which parameterValue then refuses.
            value = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        const auto* parameterFlag = findParameterFlag (name);
        if (parameterFlag == nullptr && name != "output-file" && name != "bit-depth" && name != "preset")
            throw unknown();

        if (! inlineValue)
        {
            if (i + 1 >= arguments.size())
                throw UsageError ("'" + argument.toStdString() + "' needs a value (see --help)");
            // The next argument is taken as the value whatever it is, even if it looks like a
            // flag.
            value = arguments[++i];
        }

        if (parameterFlag != nullptr)
        {
            const auto& parameter = *parameters.getParameter (parameterFlag->parameterId);
            // A repeated flag overwrites the earlier one, since the map is keyed by parameter ID.
            options.parameterValues[parameterFlag->parameterId] = parameterValue (name, value, parameter);
        }
        else if (name == "bit-depth")
        {
            options.bitDepth = bitDepthValue (value);
        }
        else if (name == "preset")
        {
            // The pointer refers into kFactoryPresets, so it stays valid, and a later --preset
            // replaces an earlier one.
            options.preset = &presetNamed (value);
        }
        else
        {
            // Only the output file is checked for an empty value, as in "-o=" written as
            // "--output-file=".
            if (value.isEmpty())
                throw UsageError ("'" + argument.toStdString() + "' needs a file name");
            options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            outputGiven = true;
        }
    }

    if (! outputGiven)
        options.outputFile = inputGiven ? options.inputFile.getSiblingFile (options.inputFile.getFileNameWithoutExtension() + "-qx5.wav")
                                        : juce::File::getCurrentWorkingDirectory().getChildFile ("demo.wav");
    return options;
}

juce::String helpText (juce::AudioProcessorValueTreeState& parameters)
{
    juce::String text;
    text << "Usage: qx5-render [options] [INPUT]\n"
            "\n"
            "Runs INPUT (WAV, AIFF or FLAC, mono or stereo) through the QX-5 chorus/vibrato, the same\n"
            "processing as the plug-in, at the file's own sample rate, and writes a stereo WAV file.\n"
            "Without INPUT it renders a short built-in demo phrase to demo.wav.\n"
            "\n"
            "The plug-in delays its sound by a few samples (the latency it reports to hosts); the\n"
            "renderer removes that delay and runs the effect on past the end of the input, so the\n"
            "output lines up with the input sample for sample and has the same length.\n"
            "The output is written to a temporary file beside it and only renamed into place once\n"
            "complete; the input is never overwritten.\n"
            "\n"
            "Options:\n"
            "  -o, --output-file FILE  where to write (default: INPUT-qx5.wav beside INPUT, or demo.wav)\n"
            "  --bit-depth 16|24|32    sample format of the output; 32 is floating point (default "
         << kDefaultBitDepth << ")\n";

    // One help line is built for each effect flag, from the live parameter's name, values and
    // default.
    for (const auto& flag : kParameterFlags)
    {
        const auto& parameter = *parameters.getParameter (flag.parameterId);
        const auto left = "  --" + juce::String (flag.name) + " " + valuesText (parameter);
        // The left column is padded to 26 characters but never cut, so a longer entry pushes the
        // parameter's name further right.
        text << left.paddedRight (' ', 26) << parameter.getName (64) << " (default " << defaultText (parameter) << ")\n";
    }

    text << "  --preset NAME           start from a factory preset (see --list-presets)\n"
            "  --list-presets          list the factory presets\n"
            "  -h, --help              show this text\n"
            "  -V, --version           show the version\n"
            "\n"
            "Numbers are the values a host shows for the plug-in's controls, and are rounded to the\n"
            "controls' steps as a host's are. A flag's value may also follow an equals sign\n"
            "(--rate=0.3). The effect flags override a preset's values, before or after --preset.\n"
            "NAME is a preset's short name as --list-presets shows it, or its full name in quotes\n"
            "(--preset \"Subtle Chorus\"). Progress is shown on a terminal for long files.\n";
    return text;
}

juce::String presetList()
{
    // The name column starts two spaces after the longest short name.
    size_t width = 0;
    for (const auto& preset : qx5::kFactoryPresets)
        width = std::max (width, std::strlen (preset.slug));

    juce::String text;
    for (const auto& preset : qx5::kFactoryPresets)
        text << juce::String (preset.slug).paddedRight (' ', (int) width + 2) << preset.name << "\n";
    return text;
}

} // namespace qx5::render
