/*
 * Draws the rotary knob in layers from back to front inside the largest centred square: shadow,
 * chrome skirt, cap, grip lines, disc and pointer, then the focus ring while focused.
 */
#include "editor/VintageKnobLookAndFeel.h"

#include "artwork/Shapes.h"
#include "editor/Painters.h"

#include <cmath>

void VintageKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    constexpr auto capInset = 0.17f;   // of the knob's size
    constexpr auto discInset = 0.12f;  // of the cap's size
    constexpr auto gripLines = 30;
    constexpr auto gripFrom = 0.4f, gripTo = 0.5f; // of the cap's size, from the centre
    constexpr auto pointerWidth = 3.2f, pointerCorner = 1.2f;
    constexpr auto pointerTip = 0.46f, pointerLength = 0.3f; // of the cap's size

    const auto size = (float) juce::jmin (width, height);

    // A knob without room draws nothing (zero-length grip lines would still leave dots).
    if (size <= 0.0f)
        return;

    // For an 80 by 60 area at 0,0, size is 60 and the square starts at x 10, y 0.
    const juce::Rectangle<float> knob ((float) x + ((float) width - size) / 2.0f, (float) y + ((float) height - size) / 2.0f, size, size);
    const auto centre = knob.getCentre();

    g.setColour (juce::Colour (0x80000000));
    g.fillEllipse (knob.translated (2.0f, 3.0f));

    qx5::chrome (g, knob);

    // The cap is inset by 0.17 of the size on every side, so a 60-pixel knob gets a cap of 39.6.
    const auto cap = knob.reduced (capInset * size);
    const auto capSize = cap.getWidth();
    g.setGradientFill ({ juce::Colour (0xff3b3b3d), centre.x, cap.getY(), juce::Colour (0xff0b0b0c), centre.x, cap.getBottom(), false });
    g.fillEllipse (cap);

    // The angle runs linearly from the start angle to the end angle with the slider's proportional
    // position.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colour (0x28ffffff));
    // The grip lines sit 12 degrees apart and do not turn with the value.
    for (int k = 0; k < gripLines; ++k)
    {
        const auto a = juce::MathConstants<float>::twoPi * (float) k / (float) gripLines;
        const juce::Point<float> direction (std::sin (a), -std::cos (a));
        g.drawLine ({ centre + direction * (gripFrom * capSize), centre + direction * (gripTo * capSize) }, 1.0f);
    }

    g.setColour (juce::Colour (0xff1a1a1b));
    g.fillEllipse (cap.reduced (discInset * capSize));

    juce::Path pointer;
    // The pointer is built pointing straight up from the origin, from 0.46 to 0.16 of the cap size
    // above it, then rotated by the angle and moved to the centre.
    pointer.addRoundedRectangle (-pointerWidth / 2.0f, -pointerTip * capSize, pointerWidth, pointerLength * capSize, pointerCorner);
    g.setColour (juce::Colour (0xfff2f0e8));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));

    if (slider.hasKeyboardFocus (false))
        qx5::paintFocusMark (g, knob);
}
