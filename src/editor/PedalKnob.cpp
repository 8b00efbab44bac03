/*
 * Maps navigation keys to a target value and clamps it to the slider's range. It then sets the
 * value inside a drag notification, so the host sees a begin and an end of a gesture.
 */
#include "editor/PedalKnob.h"

#include <optional>

namespace
{
    // Page Up and Page Down move the knob by this many intervals.
    constexpr double pageSteps = 10.0;
}

bool PedalKnob::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto step = getInterval();
    const auto target = [&]() -> std::optional<double>
    {
        const auto code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)  return getValue() + step;
        if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) return getValue() - step;
        if (code == juce::KeyPress::pageUpKey)   return getValue() + pageSteps * step;
        if (code == juce::KeyPress::pageDownKey) return getValue() - pageSteps * step;
        if (code == juce::KeyPress::homeKey)     return getMinimum();
        if (code == juce::KeyPress::endKey)      return getMaximum();
        return std::nullopt;
    }();

    if (! target.has_value())
        return false;

    // At an end the key is still the knob's, but there is nothing to tell the host.
    const auto clamped = juce::jlimit (getMinimum(), getMaximum(), *target);
    if (! juce::approximatelyEqual (clamped, getValue()))
    {
        // Wraps the change in the slider's drag-start and drag-end notifications for as long as
        // this scope lasts.
        const ScopedDragNotification gesture (*this);
        setValue (clamped, juce::sendNotificationSync);
    }
    return true;
}
