#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx5
{
    // The box of the circle of the given radius around centre, for filling it as an ellipse.
    inline juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    }

    // Fills the ellipse inscribed in r with polished metal: light at the upper left, a dip and a
    // bright band past the middle, dark at the lower right. The knobs' skirts and the foot rings.
    void chrome (juce::Graphics& g, juce::Rectangle<float> r);
}
