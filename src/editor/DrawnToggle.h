#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A toggle button that leaves its whole look to a painter function. Every click flips its state, and
// so do Space and Return while it has the keyboard's focus, when it also wears the focus mark.
// Assistive technology sees a toggle button whose value is the position it is in, in the face's
// words, and flips it as a click does.
class DrawnToggle : public juce::Button
{
public:
    // Paints the button into bounds (its local bounds), given its toggle state (on) and whether the
    // mouse is held down on it (down).
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<float> bounds, bool on, bool down)>;

    // The words for the switch's two positions, as the face prints them.
    struct Positions
    {
        juce::String off, on;
    };

    DrawnToggle (Painter painterToUse, Positions positionNames);

    // The position the switch is in, in the face's words.
    const juce::String& getPositionName() const noexcept { return getToggleState() ? positions.on : positions.off; }

    // Flips the switch as a click does: its state changes and its listeners, an attachment to a
    // parameter among them, hear of it as a click.
    void flip();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Painter painter;
    Positions positions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawnToggle)
};
