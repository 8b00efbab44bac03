/*
 * Wraps a function in a read-only text value for assistive technology, and gives AccessibleLight a
 * static-text handler whose value is its current state name, announced again whenever setLit
 * changes it.
 */
#include "editor/Accessibility.h"

namespace qx5
{
    namespace
    {
        class SpokenValue : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit SpokenValue (std::function<juce::String()> wordsToSpeak) : words (std::move (wordsToSpeak)) {}

            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override { return words(); }
            // The value is read-only, so any text that assistive technology tries to set is
            // ignored.
            void setValueAsString (const juce::String&) override {}

        private:
            std::function<juce::String()> words;
        };
    }

    std::unique_ptr<juce::AccessibilityValueInterface> spokenValue (std::function<juce::String()> words)
    {
        return std::make_unique<SpokenValue> (std::move (words));
    }
}

AccessibleLight::AccessibleLight (const juce::String& title, const juce::String& description, States stateNames)
    : states (std::move (stateNames))
{
    setTitle (title);
    setDescription (description);
    // Neither the light nor its children take clicks, so mouse events pass through to whatever
    // lies beneath.
    setInterceptsMouseClicks (false, false);
}

void AccessibleLight::setLit (bool shouldBeLit)
{
    // Repeated calls with the same state send no event.
    if (lit == shouldBeLit)
        return;

    lit = shouldBeLit;
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

std::unique_ptr<juce::AccessibilityHandler> AccessibleLight::createAccessibilityHandler()
{
    // The lambda captures this, so the value reads the state name at the moment it is asked for.
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText, juce::AccessibilityActions{},
                                                         juce::AccessibilityHandler::Interfaces { qx5::spokenValue ([this] { return getStateName(); }) });
}
