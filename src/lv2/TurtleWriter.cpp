/*
 * Builds the LV2 bundle's three Turtle texts as strings. manifestTtl names the plug-in, the UI and
 * each factory preset, and points hosts at the other two files. pluginTtl writes the licence, the
 * two stereo port groups, the plug-in with all its ports, and the UI. presetsTtl writes each
 * preset's value under each control port's symbol. All parameter details are read from the
 * processor by index through parameterAt, which throws std::runtime_error for a parameter without
 * a range, so a mismatch ends the call with no text rather than a partial description.
 */
#include "lv2/TurtleWriter.h"

#include "FactoryPresets.h"
#include "engine/EnsembleEngine.h"
#include "lv2/Lv2Ports.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qx5::lv2
{
namespace
{
    // Written at the head of each of the three files, so each one parses on its own; every prefix
    // the writers below use must be declared here, because a Turtle reader rejects an undeclared
    // prefix.
    constexpr const char* kPrefixes =
        "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

    constexpr const char* kDescription = "Ensemble chorus and vibrato with a driven input, stereo or mono output.";
    // The framework is compiled in under the GPL version 3, so QX-5 is distributed under it too.
    constexpr const char* kLicenseUri = "https://spdx.org/licenses/GPL-3.0-only";
    constexpr const char* kLicense = "GNU General Public License version 3";

    // Wraps the text as a Turtle IRI reference without escaping it, so the text must not contain
    // '>' or spaces.
    std::string uri (const std::string& text) { return "<" + text + ">"; }
    std::string pluginUri() { return uri (kPluginUri); }
    std::string licenseUri() { return uri (kLicenseUri); }
    // Both hang a fragment off the plug-in URI: the group "input" gives <plugin#input>, and a
    // preset with slug s gives <plugin#preset-s>. The manifest and the presets file both call
    // presetUri, so they name each preset identically.
    std::string groupUri (const char* name) { return uri (std::string (kPluginUri) + "#" + name); }
    std::string presetUri (const FactoryPreset& preset) { return uri (std::string (kPluginUri) + "#preset-" + preset.slug); }

    // A Turtle string literal.
    std::string quoted (const juce::String& text)
    {
        return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").toStdString() + "\"";
    }

    // A decimal literal that reads back as the same float (a Turtle decimal needs its point).
    std::string decimal (float value)
    {
        char text[32];
        // At most six significant digits: 0.25 prints "0.25", 1e-07 prints "1e-07", and 440 prints
        // "440".
        std::snprintf (text, sizeof (text), "%.6g", (double) value);
        std::string result (text);
        // A bare "440" would be read as an integer, so ".0" is appended to give "440.0"; the
        // exponent form already reads as a double and is left as it is.
        if (result.find_first_of (".e") == std::string::npos)
            result += ".0";
        return result;
    }

    // Rounds to the nearest whole number, so 2.0f becomes "2".
    std::string integer (float value) { return std::to_string (juce::roundToInt (value)); }

    const juce::RangedAudioParameter& parameterAt (juce::AudioProcessor& processor, std::uint32_t index)
    {
        // juce::Array's operator[] gives null for an index past the end, so an index outside the
        // list also throws here, as does a parameter that is not ranged.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[(int) index]);
        if (parameter == nullptr)
            throw std::runtime_error ("parameter " + std::to_string (index) + " has no range");
        return *parameter;
    }

    // Channel 0 becomes the left port and any other channel the right, with symbols such as
    // audio_in_1. Each block ends in " ," because more ports follow it.
    void writeAudioPort (std::ostream& out, std::uint32_t index, bool input, int channel)
    {
        out << "\t[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"audio_" << (input ? "in" : "out") << "_" << channel + 1 << "\" ;\n"
            << "\t\tlv2:name \"" << (channel == 0 ? "Left " : "Right ") << (input ? "In" : "Out") << "\" ;\n"
            << "\t\tpg:group " << groupUri (input ? "input" : "output") << " ;\n"
            << "\t\tlv2:designation pg:" << (channel == 0 ? "left" : "right") << " ;\n\t] ,\n";
    }

    // One control input per parameter: its ID as the symbol, its name, its range and default in
    // its own units; choices and the switch with their value texts as scale points.
    void writeParameterPort (std::ostream& out, const juce::RangedAudioParameter& parameter, std::uint32_t index)
    {
        const auto& range = parameter.getNormalisableRange();
        // The parameter keeps its default normalised, so it is converted into the same units as
        // the range bounds.
        const float defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const bool discrete = parameter.isDiscrete();
        // Discrete parameters are written as integers and the others as decimals, so the default,
        // minimum and maximum of one port all take the same form.
        const auto number = [discrete] (float value) { return discrete ? integer (value) : decimal (value); };

        out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol " << quoted (parameter.getParameterID()) << " ;\n"
            << "\t\tlv2:name " << quoted (parameter.getName (1024)) << " ;\n"
            << "\t\tlv2:default " << number (defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << number (range.start) << " ;\n"
            << "\t\tlv2:maximum " << number (range.end) << " ;\n";

        if (! discrete)
        {
            // An interval of 0 means a continuous range, so no steps are written. Otherwise both
            // ends are counted: 0 to 1 in steps of 0.1 gives round(10) + 1 = 11.
            if (range.interval > 0.0f)
                out << "\t\tpprops:rangeSteps " << juce::roundToInt ((range.end - range.start) / range.interval) + 1 << " ;\n";
        }
        else
        {
            // Boolean parameters are marked as toggles, and other discrete ones as enumerations.
            out << "\t\tlv2:portProperty lv2:integer , " << (parameter.isBoolean() ? "lv2:toggled" : "lv2:enumeration") << " ;\n";
            const auto texts = parameter.getAllValueStrings();
            // Each scale point's value is its position in the list of value texts, so three texts
            // are labelled 0, 1 and 2.
            for (int i = 0; i < texts.size(); ++i)
                out << (i == 0 ? "\t\tlv2:scalePoint " : " , ") << "[ rdfs:label " << quoted (texts[i]) << " ; rdf:value " << i << " ]";
            out << " ;\n";
        }
        out << "\t] ,\n";
    }

    void writeHostPorts (std::ostream& out, int latency)
    {
        // The host's bypass switch, on by default, designated lv2:enabled; notOnGUI tells hosts
        // not to show it among the controls.
        out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << kEnabled << " ;\n"
            << "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
            << "\t\tlv2:designation lv2:enabled ;\n"
            << "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
            << "\t\tlv2:portProperty lv2:toggled , lv2:integer , lv2:connectionOptional , pprops:notOnGUI ;\n\t] ,\n";

        // The reported latency's maximum is the processor's latency at the time of writing, so the
        // processor must already be prepared for this figure to mean anything.
        out << "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << kLatency << " ;\n"
            << "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
            << "\t\tlv2:designation lv2:latency ;\n"
            << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum " << latency << " ;\n"
            << "\t\tunits:unit units:frame ;\n"
            << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprops:notOnGUI ;\n\t] ,\n";

        // The peak port is the last one written, so its " ." closes both the lv2:port list and the
        // plug-in's statement opened in pluginTtl; writeHostPorts must therefore stay the final
        // port writer.
        out << "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << kPeak << " ;\n"
            << "\t\tlv2:symbol \"peak\" ;\n\t\tlv2:name \"Peak\" ;\n"
            << "\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum " << decimal ((float) EnsembleEngine::kClipCeiling) << " ;\n"
            << "\t\tlv2:portProperty lv2:connectionOptional , pprops:notOnGUI ;\n\t] .\n";
    }

    // The UI: the pedal's editor in an X11 window that the host embeds, driven by the host's idle
    // calls, talking to the plug-in through its ports. It asks to hear of every control's changes
    // (automation and presets move its knobs) and of the peak port, which lights its peak light.
    void writeUiDescription (std::ostream& out, juce::AudioProcessor& processor)
    {
        // Begins a new subject, which is only valid because the plug-in's statement has already
        // been closed.
        out << "\n" << uri (kUiUri) << "\n"
            << "\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << kUiBinary << "> ;\n"
            << "\tlv2:optionalFeature ui:parent , ui:resize , ui:touch , ui:noUserResize ;\n"
            << "\tlv2:requiredFeature ui:idleInterface ;\n"
            << "\tlv2:extensionData ui:idleInterface ;\n"
            << "\tui:portNotification";

        // The parameter IDs in host order plus "peak" are the same symbols pluginTtl gives the
        // ports, so each notification names a port that exists.
        std::vector<juce::String> symbols;
        for (std::uint32_t i = 0; i < kNumParameters; ++i)
            symbols.push_back (parameterAt (processor, i).getParameterID());
        symbols.push_back ("peak");
        for (size_t i = 0; i < symbols.size(); ++i)
            out << (i == 0 ? " [\n" : " , [\n")
                << "\t\tui:plugin " << pluginUri() << " ;\n"
                << "\t\tlv2:symbol " << quoted (symbols[i]) << " ;\n"
                << "\t\tui:protocol ui:floatProtocol\n\t]";
        // Closes the last notification entry and the UI's statement.
        out << " .\n";
    }
}

// Holds only what a host needs to find the binaries. The plug-in and the UI both point to
// kPluginFile for their full descriptions.
std::string manifestTtl()
{
    std::ostringstream out;
    out << kPrefixes;
    out << pluginUri() << "\n\ta lv2:Plugin , lv2:ChorusPlugin ;\n"
        << "\tlv2:binary <" << kDspBinary << "> ;\n"
        << "\trdfs:seeAlso <" << kPluginFile << "> .\n";

    out << "\n" << uri (kUiUri) << "\n\ta ui:X11UI ;\n"
            << "\tlv2:binary <" << kUiBinary << "> ;\n"
            << "\trdfs:seeAlso <" << kPluginFile << "> .\n";

    // One entry per factory preset, under the same URI that presetsTtl uses, pointing to
    // kPresetsFile.
    for (const auto& preset : kFactoryPresets)
        out << "\n" << presetUri (preset) << "\n\ta pset:Preset ;\n"
            << "\tlv2:appliesTo " << pluginUri() << " ;\n"
            << "\trdfs:seeAlso <" << kPresetsFile << "> .\n";
    return out.str();
}

std::string pluginTtl (juce::AudioProcessor& processor, const ProductInfo& product)
{
    std::ostringstream out;
    out << kPrefixes;

    out << licenseUri() << "\n\trdfs:label " << quoted (kLicense) << " .\n\n";
    // The first letter tells "input" from "output" when choosing the group's class and name.
    for (const auto* group : { "input", "output" })
        out << groupUri (group) << "\n\ta pg:StereoGroup , pg:" << (group[0] == 'i' ? "InputGroup" : "OutputGroup") << " ;\n"
            << "\tlv2:symbol \"" << group << "\" ;\n"
            << "\tlv2:name \"" << (group[0] == 'i' ? "Input" : "Output") << "\" .\n\n";

    // Also a doap:Project, the class that maker, licence and description belong to.
    out << pluginUri() << "\n"
        << "\ta lv2:Plugin , lv2:ChorusPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted (processor.getName()) << " ;\n"
        << "\tdoap:maintainer [ foaf:name " << quoted (product.vendor) << " ] ;\n"
        << "\tdoap:license " << licenseUri() << " ;\n"
        << "\trdfs:comment " << quoted (kDescription) << " ;\n"
        << "\tlv2:minorVersion " << product.minorVersion << " ;\n"
        << "\tlv2:microVersion " << product.microVersion << " ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable , bufsz:boundedBlockLength , opts:options , urid:map ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        << "\tpg:mainInput " << groupUri ("input") << " ;\n"
        << "\tpg:mainOutput " << groupUri ("output") << " ;\n";
    // Links to the UI that writeUiDescription describes once the port list is closed.
    out << "\tui:ui " << uri (kUiUri) << " ;\n";

    out << "\tlv2:port\n";
    // The port indices come from the constants, so the order of these calls only sets the order of
    // the text.
    writeAudioPort (out, kInLeft, true, 0);
    writeAudioPort (out, kInRight, true, 1);
    writeAudioPort (out, kOutLeft, false, 0);
    writeAudioPort (out, kOutRight, false, 1);
    // portForParameter maps parameter i to its control port's index, the same mapping the UI uses
    // for its writes.
    for (std::uint32_t i = 0; i < kNumParameters; ++i)
        writeParameterPort (out, parameterAt (processor, i), portForParameter (i));
    writeHostPorts (out, processor.getLatencySamples());

    writeUiDescription (out, processor);
    return out.str();
}

std::string presetsTtl (juce::AudioProcessor& processor)
{
    std::ostringstream out;
    out << kPrefixes;
    for (const auto& preset : kFactoryPresets)
    {
        out << presetUri (preset) << "\n\ta pset:Preset ;\n"
            << "\tlv2:appliesTo " << pluginUri() << " ;\n"
            << "\trdfs:label " << quoted (preset.name) << " ;\n"
            << "\tlv2:port";
        for (std::uint32_t i = 0; i < kNumParameters; ++i)
        {
            const auto& parameter = parameterAt (processor, i);
            // kParameterFields holds pointers to members; entry i selects the field of a preset's
            // values that belongs to parameter i.
            const float value = preset.values.*kParameterFields[i];
            out << (i == 0 ? " [\n" : " , [\n")
                << "\t\tlv2:symbol " << quoted (parameter.getParameterID()) << " ;\n"
                << "\t\tpset:value " << decimal (value) << "\n\t]";
        }
        // Closes the preset's port list and its statement.
        out << " .\n\n";
    }
    return out.str();
}

} // namespace qx5::lv2
