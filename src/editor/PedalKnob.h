#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A rotary knob that the keyboard turns too: the arrow keys step it along its grid, Page Up and Page
// Down by ten steps, Home and End to its ends. Each key press reaches the host as a whole gesture,
// as a mouse drag does, so hosts record it in automation and undo. Keys with a modifier, and every
// other key, are left to the host.
class PedalKnob : public juce::Slider
{
public:
    bool keyPressed (const juce::KeyPress&) override;
};
