#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A toggle button that leaves its whole look to a painter function. Every click flips its state.
class DrawnToggle : public juce::Button
{
public:
    // Paints the button into bounds (its local bounds), given its toggle state (on) and whether the
    // mouse is held down on it (down).
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float> bounds, bool on, bool down)>;

    explicit DrawnToggle (Painter painterToUse);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Painter painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawnToggle)
};
