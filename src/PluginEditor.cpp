#include "PluginEditor.h"

#include "artwork/Palette.h"
#include "artwork/PedalFace.h"
#include "editor/Painters.h"

#include <cmath>

namespace
{
    // The peak light's square (the only part of the editor its changes repaint) and its fade.
    const auto peakLightArea = juce::Rectangle<int> (40, 40).withCentre (QX5Editor::peakLight.centre.toInt());
    constexpr auto peakThreshold = 7.0f;   // the drive at the clipper's bend
    constexpr auto peakFade = 0.85f;       // per tick
    constexpr auto peakGlowStep = 0.01f;   // smaller changes are not shown
}

QX5Editor::QX5Editor (VelmorEnsembleProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      effectSwitch (qx5::paintFootswitch),
      modeSwitch (qx5::paintFootswitch),
      inputSwitch (qx5::paintSlideSwitch),
      outputSwitch (qx5::paintOutputSwitch)
{
    using juce::MathConstants;

    for (auto* knob : { &levelKnob, &intensityKnob, &depthKnob, &rateKnob })
    {
        knob->setLookAndFeel (&knobLook);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // From 7:30 through the top to 4:30, clockwise from straight up.
        knob->setRotaryParameters (1.25f * MathConstants<float>::pi, 2.75f * MathConstants<float>::pi, true);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (*knob);
    }

    // The footswitches' lights are the editor's, so any change of a switch repaints the editor.
    for (auto* toggle : { &effectSwitch, &modeSwitch, &inputSwitch, &outputSwitch })
    {
        toggle->onStateChange = [this] { repaint(); };
        addAndMakeVisible (*toggle);
    }

    namespace ids = qx5::ParamIDs;
    auto& state = processorRef.parameters;
    levelAttachment = std::make_unique<SliderAttachment> (state, ids::level, levelKnob);
    intensityAttachment = std::make_unique<SliderAttachment> (state, ids::intensity, intensityKnob);
    depthAttachment = std::make_unique<SliderAttachment> (state, ids::depth, depthKnob);
    rateAttachment = std::make_unique<SliderAttachment> (state, ids::rate, rateKnob);
    effectAttachment = std::make_unique<ButtonAttachment> (state, ids::on, effectSwitch);
    modeAttachment = std::make_unique<ButtonAttachment> (state, ids::mode, modeSwitch);
    inputAttachment = std::make_unique<ButtonAttachment> (state, ids::input, inputSwitch);
    outputAttachment = std::make_unique<ButtonAttachment> (state, ids::output, outputSwitch);

    setSize (qx5::kFaceWidth, qx5::kFaceHeight);
    renderBackground();
    startTimerHz (30);
}

QX5Editor::~QX5Editor()
{
    for (auto* knob : { &levelKnob, &intensityKnob, &depthKnob, &rateKnob })
        knob->setLookAndFeel (nullptr);
}

void QX5Editor::renderBackground()
{
    background = qx5::renderPedalFace();
}

void QX5Editor::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());

    const auto lit = [] (const juce::Button& b) { return b.getToggleState() ? 1.0f : 0.0f; };
    qx5::led (g, effectLight.centre, effectLight.radius, lit (effectSwitch), qx5::kRedLed);
    qx5::led (g, modeLight.centre, modeLight.radius, lit (modeSwitch), qx5::kRedLed);
    qx5::led (g, peakLight.centre, peakLight.radius, peakGlow, qx5::kOrange.brighter (0.3f));
    qx5::led (g, powerLight.centre, powerLight.radius, 1.0f, qx5::kRedLed);
}

void QX5Editor::resized()
{
    levelKnob.setBounds (226, 78, 72, 72);
    intensityKnob.setBounds (412, 74, 80, 80);
    depthKnob.setBounds (560, 74, 80, 80);
    rateKnob.setBounds (682, 74, 80, 80);
    effectSwitch.setBounds (195, 257, 30, 30);
    modeSwitch.setBounds (675, 257, 30, 30);
    inputSwitch.setBounds (120, 88, 26, 60);
    outputSwitch.setBounds (172, 42, 130, 26);

    outputSwitch.setTooltip ("output");
}

void QX5Editor::timerCallback()
{
    // A peak that is not a number is not above the bend.
    const auto peak = processorRef.peakLevel.exchange (0.0f);
    const auto next = peak > peakThreshold ? 1.0f : peakFade * peakGlow;

    if (std::abs (next - peakGlow) > peakGlowStep)
    {
        peakGlow = next;
        repaint (peakLightArea);
    }
}
