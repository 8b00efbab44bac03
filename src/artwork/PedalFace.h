#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx5
{
    // The pedal face's drawing size, in editor pixels, and the scale at which it is rendered.
    inline constexpr int kFaceWidth = 900, kFaceHeight = 316;
    inline constexpr int kFaceScale = 2;

    // Renders the whole static face of the pedal (body, panel, printing, screws, bezels and foot
    // rings) into a new ARGB image of twice the face's size. Every call gives the same pixels.
    juce::Image renderPedalFace();

    // The hammered paint's 4500 faint specks over the body, drawn from random in its order of draws.
    void paintSpecks (juce::Graphics& g, juce::Random& random);

    // Fills one random chip polygon of 7 to 11 corners around (x, y), stretched sideways.
    void chipShape (juce::Graphics& g, juce::Random& random, float x, float y, float size, juce::Colour colour);
}
