#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx5
{
    // The two typefaces of all of the pedal's lettering: "Helvetica Neue", bold or plain, and
    // "Arial Rounded MT Bold". Where a face is not installed, a face embedded in the plug-in stands
    // in: TeX Gyre Heros (Helvetica's metrics, with a real bold) and Dosis ExtraBold (a heavy
    // rounded sans).
    juce::Font plainFont (float height, bool bold);
    juce::Font roundedFont (float height);

    // Sets text along the circle of the given radius around centre, in the ring labels' font and the
    // current colour of g, centred on 12 o'clock, or on 6 o'clock when lower is set. Both read from
    // left to right: the upper text with the tops of its letters outwards, the lower one inwards.
    // Leaves the font and colour of g as they were.
    void textOnArc (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float radius, bool lower);

    // The chrome ring around a footswitch at centre, with its curved labels above and below.
    // Leaves the colour of g at the labels' colour.
    void footRing (juce::Graphics& g, juce::Point<float> centre, const char* upperLabel, const char* lowerLabel);
}
