#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx5
{
    // The pedal's fixed colours.
    inline const juce::Colour kHammer { 0xff5b5853 };  // hammered paint of the body
    inline const juce::Colour kChip { 0xffb3b1ab };    // bare metal showing in the paint chips
    inline const juce::Colour kSilver { 0xffd9d8d3 };  // the output switch's thumb and idle word
    inline const juce::Colour kOrange { 0xffe2601e };  // maker's mark, badge, tagline and peak light
    inline const juce::Colour kInkDark { 0xff222222 }; // the panel's printing
    inline const juce::Colour kRedLed { 0xffff3322 };  // effect, mode and power lights

    // The control panel plate, in the panel's own drawing coordinates: the artwork draws the whole
    // panel 78 pixels higher, so in the editor the plate covers (98, 26, 704, 196).
    inline const juce::Rectangle<float> kPanel { 98.0f, 104.0f, 704.0f, 196.0f };
}
