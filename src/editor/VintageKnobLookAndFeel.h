#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pedal's rotary knobs: a chrome skirt with a drop shadow, a dark cap with fixed grip lines, a
// centre disc and a cream pointer that turns with the value, ringed by the focus mark while the
// knob has the keyboard's focus. Everything else is the base's.
class VintageKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
