#include "editor/DrawnToggle.h"

DrawnToggle::DrawnToggle (Painter painterToUse)
    : juce::Button ({}), painter (std::move (painterToUse))
{
    jassert (painter != nullptr);
    setClickingTogglesState (true);
}

void DrawnToggle::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    painter (g, getLocalBounds().toFloat(), getToggleState(), shouldDrawButtonAsDown);
}
