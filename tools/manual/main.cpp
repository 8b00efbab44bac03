// qx5-manual: writes the manual for musicians into a folder: its page, with the tables that come
// from the plug-in's own (which controls act in which mode, the factory presets, qx5-render's
// help) filled in, and its pictures, drawn and measured from the plug-in itself.
//
//   qx5-manual PAGE RENDER_HELP OUTPUT_FOLDER
//
// PAGE is the page's text with the markers @MODE_TABLE@, @PRESET_TABLE@, @RENDER_HELP@ and
// @VERSION@; RENDER_HELP holds what qx5-render --help prints.

#include "Measurements.h"
#include "Pedal.h"
#include "Svg.h"

#include "FactoryPresets.h"
#include "Platform.h"
#include "PluginProcessor.h"

#include <iostream>
#include <stdexcept>

using namespace qx5;
using namespace qx5::manual;

namespace
{
    // Two settings count as the same only when these eight fields match. A field the engine reads
    // but that is left out here would make a control that changes only that field show as "no
    // effect" in the mode table and as a dash in the preset table.
    bool sameSettings (const BlockSettings& a, const BlockSettings& b)
    {
        return a.voice.lfoHz == b.voice.lfoHz && a.voice.sweepMs == b.voice.sweepMs && a.voice.sineShape == b.voice.sineShape
               && a.wetGain == b.wetGain && a.inputGain == b.inputGain && a.driveTarget == b.driveTarget
               && a.effectTarget == b.effectTarget && a.mono == b.mono;
    }

    // Whether the control changes anything the engine does in the given mode (0 Chorus, 1 Vibrato).
    bool actsIn (float mode, size_t control)
    {
        // Every other control stays at its default, so a control that only matters once another
        // control leaves its default still reads as idle.
        ParameterValues base;
        base.mode = mode;
        auto moved = base;
        auto& value = moved.*kParameterFields[control];
        // The control is moved across at least half its span: a value above 0.5 goes to 0,
        // anything else goes to 1. For example, a default of 0.5 becomes 1 and a default of 0.7
        // becomes 0.
        value = value > 0.5f ? 0.0f : 1.0f;
        return ! sameSettings (BlockSettings::fromParameters (base), BlockSettings::fromParameters (moved));
    }

    constexpr float kChorus = 0.0f, kVibrato = 1.0f;

    // The IDs are compared as strings, not as pointers. The mode switch gets no row in the mode
    // table, since moving it changes the mode itself.
    bool isModeSwitch (size_t control) { return juce::String (kControls[control].parameterId) == ParamIDs::mode; }

    juce::String controlLink (size_t control)
    {
        // The link points at the control's anchor, so the page needs an element with that id.
        // filledIn does not check for it.
        return "<a href=\"#" + juce::String (kControls[control].anchor) + "\">" + kControls[control].name + "</a>";
    }

    juce::String modeTable()
    {
        // The table has one row for each control except the mode switch, with the Chorus column
        // before the Vibrato column.
        juce::String html = "<table class=\"modes\">\n<thead><tr><th>Control</th><th>Chorus</th><th>Vibrato</th></tr></thead>\n<tbody>\n";
        for (size_t control = 0; control < kControls.size(); ++control)
        {
            if (isModeSwitch (control))
                continue;
            html << "<tr><th>" << controlLink (control) << "</th>";
            // This list must stay in the same order as the header's Chorus and Vibrato columns.
            for (const auto mode : { kChorus, kVibrato })
                html << (actsIn (mode, control) ? "<td class=\"acts\">acts</td>" : "<td class=\"idle\">no effect</td>");
            html << "</tr>\n";
        }
        return html + "</tbody>\n</table>";
    }

    // The table has one row for each factory preset and one column for each control in kControls
    // order, the mode switch included. A cell shows the preset's value only when the control acts
    // in that preset's own mode.
    juce::String presetTable (VelmorEnsembleProcessor& processor)
    {
        juce::String html = "<table class=\"presets\">\n<thead><tr><th>Preset</th>";
        for (size_t control = 0; control < kControls.size(); ++control)
            html << "<th>" << controlLink (control) << "</th>";
        html << "</tr></thead>\n<tbody>\n";
        for (const auto& preset : kFactoryPresets)
        {
            html << "<tr><th><a href=\"#" << preset.slug << "\">" << preset.name << "</a></th>";
            for (size_t control = 0; control < kControls.size(); ++control)
            {
                // This is dereferenced without a null check. main has already matched every
                // control's ID against getParameters(), and a missing ID would have failed that
                // check.
                const auto& parameter = *processor.parameters.getParameter (kControls[control].parameterId);
                const auto value = preset.values.*kParameterFields[control];
                // The preset holds plain values. Each one is normalised and then rendered by the
                // parameter's own text function, at most 16 characters, so the cell reads as a
                // host would show it.
                html << (actsIn (preset.values.mode, control) ? "<td>" + parameter.getText (parameter.convertTo0to1 (value), 16) + "</td>"
                                                              : juce::String ("<td class=\"idle\">&mdash;</td>"));
            }
            html << "</tr>\n";
        }
        return html + "</tbody>\n</table>";
    }

    // The plot has three curves, with the knob at 0, 0.5 and 1 and every other value taken from
    // base. The y axis is fixed at 2 to 8 ms, and the x ticks fall at quarters: for 2 seconds they
    // are 0, 0.5, 1, 1.5 and 2.
    LinePlot sweepPlot (const juce::String& description, double seconds, const ParameterValues& base,
                        float ParameterValues::*knob, const juce::String& knobName)
    {
        LinePlot plot;
        plot.description = description;
        plot.xLabel = "time (seconds)";
        plot.yLabel = "delay (ms)";
        plot.xRange = { 0.0, seconds };
        plot.yRange = { 2.0, 8.0 };
        for (int step = 0; step <= 4; ++step)
            plot.xTicks.push_back ({ seconds * step / 4, juce::String (seconds * step / 4) });
        for (int ms = 2; ms <= 8; ++ms)
            plot.yTicks.push_back ({ ms, juce::String (ms) });
        for (const auto position : { 0.0f, 0.5f, 1.0f })
        {
            auto values = base;
            values.*knob = position;
            plot.curves.push_back ({ knobName + " " + juce::String (position), delaySweep (values, seconds) });
        }
        return plot;
    }

    LinePlot responsePlot()
    {
        LinePlot plot;
        plot.description = "The gain of the dry sound and of the swept copy over frequency, at the default settings";
        plot.xLabel = "frequency (Hz)";
        plot.yLabel = "gain (dB)";
        plot.logarithmicX = true;
        plot.xRange = { 20.0, 20000.0 };
        plot.yRange = { -36.0, 6.0 };
        for (const auto hz : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
            plot.xTicks.push_back ({ hz, hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz) });
        for (int db = -36; db <= 6; db += 6)
            plot.yTicks.push_back ({ db, juce::String (db) });

        // Both sets of values are defaults, and vibrato differs only in its mode.
        ParameterValues chorus, vibrato;
        vibrato.mode = kVibrato;
        constexpr int left = 0, right = 1; // in Stereo: the dry sound and the swept copy
        plot.curves = { { "dry (left)", frequencyResponse (chorus, left) },
                        { "swept, Chorus (right)", frequencyResponse (chorus, right) },
                        { "swept, Vibrato (right)", frequencyResponse (vibrato, right) } };
        return plot;
    }

    // Markers are replaced one key at a time, and every occurrence of a key is replaced. Each
    // presence check runs on the page as already filled, so a marker brought in only by an earlier
    // replacement still counts. A marker with no occurrence stops the run.
    juce::String filledIn (juce::String page, const juce::StringPairArray& markers)
    {
        for (const auto& marker : markers.getAllKeys())
        {
            if (! page.contains (marker))
                throw std::runtime_error ("the page has no " + marker.toStdString());
            page = page.replace (marker, markers[marker]);
        }
        return page;
    }

    void write (const juce::File& file, const juce::String& content)
    {
        // The text is written without a Unicode header and with "\n" line endings. A failure
        // throws, so main returns 1 and stops writing any later files.
        if (! file.replaceWithText (content, false, false, "\n"))
            throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    }
}

// The exit code is 2 for wrong usage, 1 for any failure reported through an exception, and 0
// otherwise.
int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto arguments = tools::commandLineArguments (argc, argv);
    if (arguments.size() != 3)
    {
        std::cerr << "usage: qx5-manual PAGE RENDER_HELP OUTPUT_FOLDER\n";
        return 2;
    }
    const auto here = juce::File::getCurrentWorkingDirectory();
    // Relative paths are taken from the working directory.
    const auto page = here.getChildFile (arguments[0]), renderHelp = here.getChildFile (arguments[1]);
    const auto folder = here.getChildFile (arguments[2]);

    try
    {
        // createDirectory also succeeds when the folder already exists.
        if (! page.existsAsFile() || ! renderHelp.existsAsFile() || ! folder.createDirectory())
            throw std::runtime_error ("cannot read the page or the help, or make the folder");

        // The tables take each control's value from the field at its parameter's index.
        VelmorEnsembleProcessor processor;
        for (size_t control = 0; control < kControls.size(); ++control)
            if (processor.parameters.getParameter (kControls[control].parameterId) != processor.getParameters()[(int) control])
                throw std::runtime_error ("the controls are not in the parameters' order");

        const auto text = page.loadFileAsString();
        // Each preset must appear on the page as an element's whole text, i.e. between '>' and
        // '<'.
        for (const auto& preset : kFactoryPresets)
            if (! text.contains (">" + juce::String (preset.name) + "<"))
                throw std::runtime_error ("the page does not describe the factory preset " + std::string (preset.name));

        juce::StringPairArray markers;
        markers.set ("@MODE_TABLE@", modeTable());
        markers.set ("@PRESET_TABLE@", presetTable (processor));
        // A Windows program run under Wine ends its lines with carriage returns.
        markers.set ("@RENDER_HELP@", escaped (renderHelp.loadFileAsString().removeCharacters ("\r").trimEnd()));
        markers.set ("@VERSION@", JucePlugin_VersionString);
        write (folder.getChildFile ("index.html"), filledIn (text, markers));

        // These are the bases for the sweep plots. Each plot moves a single knob and leaves the
        // other values at their defaults.
        ParameterValues chorus, vibrato;
        vibrato.mode = kVibrato;
        write (folder.getChildFile ("pedal.svg"), toSvg (markedPedal()));
        write (folder.getChildFile ("sweep-chorus.svg"),
               toSvg (sweepPlot ("The delay of the swept copy in Chorus over two seconds, at three settings of Intensity",
                                 2.0, chorus, &ParameterValues::intensity, "Intensity")));
        write (folder.getChildFile ("sweep-vibrato-rate.svg"),
               toSvg (sweepPlot ("The delay of the swept copy in Vibrato over one second, at three settings of Rate with Depth at 0.5",
                                 1.0, vibrato, &ParameterValues::rate, "Rate")));
        write (folder.getChildFile ("sweep-vibrato-depth.svg"),
               toSvg (sweepPlot ("The delay of the swept copy in Vibrato over one second, at three settings of Depth with Rate at 0.5",
                                 1.0, vibrato, &ParameterValues::depth, "Depth")));
        write (folder.getChildFile ("response.svg"), toSvg (responsePlot()));
    }
    catch (const std::exception& e)
    {
        std::cerr << "qx5-manual: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
