/*
 * Builds a button whose look comes entirely from a painter function, and whose accessibility
 * handler reports it as a checkable toggle. Keyboard keys and both assistive actions all go
 * through flip, so each of them notifies listeners the same way.
 */
#include "editor/DrawnToggle.h"

#include "editor/Accessibility.h"
#include "editor/Painters.h"

namespace
{
    class SwitchAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        explicit SwitchAccessibilityHandler (DrawnToggle& toggleToWrap)
            : AccessibilityHandler (toggleToWrap, juce::AccessibilityRole::toggleButton,
                                    juce::AccessibilityActions()
                                        .addAction (juce::AccessibilityActionType::press, [&toggleToWrap] { toggleToWrap.flip(); })
                                        .addAction (juce::AccessibilityActionType::toggle, [&toggleToWrap] { toggleToWrap.flip(); }),
                                    Interfaces { qx5::spokenValue ([&toggleToWrap] { return toggleToWrap.getPositionName(); }) }),
              toggle (toggleToWrap)
        {
        }

        juce::AccessibleState getCurrentState() const override
        {
            // The toggle is always checkable, and it is marked checked only while its toggle state
            // is on.
            const auto state = AccessibilityHandler::getCurrentState().withCheckable();
            return toggle.getToggleState() ? state.withChecked() : state;
        }

        juce::String getHelp() const override { return toggle.getTooltip(); }

    private:
        DrawnToggle& toggle;
    };
}

DrawnToggle::DrawnToggle (Painter painterToUse, Positions positionNames)
    : juce::Button ({}), painter (std::move (painterToUse)), positions (std::move (positionNames))
{
    jassert (painter != nullptr);
    // The base class toggles the state on mouse clicks; flip covers the other routes.
    setClickingTogglesState (true);
}

void DrawnToggle::flip()
{
    setToggleState (! getToggleState(), juce::sendNotification);
}

void DrawnToggle::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto bounds = getLocalBounds().toFloat();
    painter (g, bounds, getToggleState(), shouldDrawButtonAsDown);

    // The focus mark is drawn after the painter, so it sits on top of the switch.
    if (hasKeyboardFocus (false))
        qx5::paintFocusMark (g, bounds);
}

bool DrawnToggle::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey || key == juce::KeyPress::returnKey)
    {
        flip();
        return true;
    }
    // Other keys are returned unhandled, so they travel on to parent components.
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> DrawnToggle::createAccessibilityHandler()
{
    return std::make_unique<SwitchAccessibilityHandler> (*this);
}
