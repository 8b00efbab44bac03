/*
 * Fills the ellipse inscribed in a rectangle with a diagonal metal gradient, light at the upper
 * left and dark at the lower right, with a mid-tone and a bright stop between.
 */
#include "artwork/Shapes.h"

namespace qx5
{
    void chrome (juce::Graphics& g, juce::Rectangle<float> r)
    {
        juce::ColourGradient metal (juce::Colour (0xfff5f5f3), r.getTopLeft(), juce::Colour (0xff7d7f82), r.getBottomRight(), false);
        metal.addColour (0.5, juce::Colour (0xffc8c9ca));
        metal.addColour (0.65, juce::Colour (0xffeeeeee));
        g.setGradientFill (metal);
        g.fillEllipse (r);
    }
}
