#pragma once

#include "PluginProcessor.h"
#include "editor/Accessibility.h"
#include "editor/DrawnToggle.h"
#include "editor/PedalKnob.h"
#include "editor/VintageKnobLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The pedal on screen: the rendered pedal face, four knobs, two footswitches, the input and output
// switches, each attached to its parameter, and the four lights, one of which flashes when the
// drive reaches the clipper's bend. Screen readers find every control by the words printed beside
// it and hear its value as the host shows it; Tab and Shift+Tab walk the controls in the face's
// reading order, and the keyboard turns the knobs and flips the switches.
class QX5Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit QX5Editor (VelmorEnsembleProcessor&);
    ~QX5Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // Takes the processor's peak and fades or lights the peak light; runs 30 times a second.
    void timerCallback() override;

    // Renders the pedal face into the background image, once per editor.
    void renderBackground();

    // The peak light's current brightness, from 0 to 1.
    float getPeakGlow() const noexcept { return peakGlow; }

    // The four lights, where paint draws them, in editor pixels (the manual marks them there too).
    struct Light { juce::Point<float> centre; float radius; };
    static constexpr Light effectLight { { 150.0f, 272.0f }, 7.0f }, modeLight { { 750.0f, 272.0f }, 7.0f },
                           peakLight { { 214.0f, 201.0f }, 5.0f }, powerLight { { 843.0f, 144.0f }, 5.0f };

private:
    VelmorEnsembleProcessor& processorRef;

    VintageKnobLookAndFeel knobLook;
    PedalKnob levelKnob, intensityKnob, depthKnob, rateKnob;
    DrawnToggle effectSwitch, modeSwitch, inputSwitch, outputSwitch;
    AccessibleLight accessiblePeakLight;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> levelAttachment, intensityAttachment, depthAttachment, rateAttachment;
    std::unique_ptr<ButtonAttachment> effectAttachment, modeAttachment, inputAttachment, outputAttachment;

    juce::Image background;
    float peakGlow = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QX5Editor)
};
