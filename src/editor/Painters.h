#pragma once

#include <juce_graphics/juce_graphics.h>

// The painters of the editor's switches (see DrawnToggle) and its lights.
namespace qx5
{
    // A domed metal footswitch, smaller and darker in the middle while pressed; it looks the same
    // whether on or off, since the editor's lights show that.
    void paintFootswitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool down);

    // A vertical slide switch: the lever at the top when off, at the bottom when on.
    void paintSlideSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool down);

    // A horizontal two-way switch, "mono" on the left (on) and "stereo" on the right (off), with a
    // silver thumb under the chosen word.
    void paintOutputSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool down);

    // A round light of the given radius: dark at brightness 0, fully lit in colour at 1, with a glow
    // of three radii whenever the brightness is above 0.01.
    void led (juce::Graphics& g, juce::Point<float> centre, float radius, float brightness, juce::Colour colour);

    // The mark of the control that has the keyboard's focus: an orange ring, in the pedal's accent
    // colour, just inside the control's bounds, round at its short sides (a circle around a knob or
    // a footswitch, a pill around a switch).
    void paintFocusMark (juce::Graphics& g, juce::Rectangle<float> bounds);
}
