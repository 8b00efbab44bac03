#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qx5
{
    // A read-only value for assistive technology, told in words by the given function.
    std::unique_ptr<juce::AccessibilityValueInterface> spokenValue (std::function<juce::String()> words);
}

// One of the face's lights as assistive technology sees it. The editor draws the light; this
// component lies over it, paints nothing and takes no clicks, and gives the light its name and its
// state in words.
class AccessibleLight : public juce::Component
{
public:
    // The words for the light's two states.
    struct States
    {
        juce::String dark, lit;
    };

    AccessibleLight (const juce::String& title, const juce::String& description, States stateNames);

    // Tells assistive technology when the light goes on or off.
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    const juce::String& getStateName() const noexcept { return lit ? states.lit : states.dark; }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    States states;
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccessibleLight)
};
