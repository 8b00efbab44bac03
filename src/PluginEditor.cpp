#include "PluginEditor.h"

#include "artwork/Palette.h"
#include "artwork/PedalFace.h"
#include "artwork/Shapes.h"
#include "editor/Painters.h"

#include <cmath>

namespace
{
    // The peak light's square (the only part of the editor its changes repaint) and its fade.
    const auto peakLightArea = juce::Rectangle<int> (40, 40).withCentre (QX5Editor::peakLight.centre.toInt());
    constexpr auto peakThreshold = 7.0f;   // the drive at the clipper's bend
    constexpr auto peakFade = 0.85f;       // per tick
    constexpr auto peakGlowStep = 0.01f;   // smaller changes are not shown

    // The light counts as lit while it still fades visibly; it then rests at a faint glow.
    bool peakLightLit (float glow) { return (1.0f - peakFade) * glow > peakGlowStep; }

    // What a screen reader says of a control: the words printed beside it on the face, and what it
    // does to the sound.
    struct Words
    {
        const char* title;
        const char* description;
    };
}

QX5Editor::QX5Editor (VelmorEnsembleProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      effectSwitch (qx5::paintFootswitch, { "Normal", "Effect" }),
      modeSwitch (qx5::paintFootswitch, { "Chorus", "Vibrato" }),
      inputSwitch (qx5::paintSlideSwitch, { "High", "Low" }),
      outputSwitch (qx5::paintOutputSwitch, { "Stereo", "Mono" }),
      accessiblePeakLight ("Peak level", "Lights when the input drives the pedal into clipping",
                 { "Not clipping", "Clipping" })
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

    addAndMakeVisible (accessiblePeakLight);

    // In the face's reading order, which is also the order of the keyboard's focus. A click never
    // takes the keyboard's focus for a control, so that keys such as the host's space bar still
    // reach the host after playing the pedal with the mouse.
    const std::pair<juce::Component*, Words> controls[] = {
        { &inputSwitch, { "Input", "Input sensitivity: High for loud sources, Low for quiet ones such as guitars, which it drives harder" } },
        { &outputSwitch, { "Output", "Stereo: the dry sound on the left and the effect on the right; Mono: both sides carry the blend" } },
        { &levelKnob, { "Level", "How hard the sound drives the pedal: louder and warmer as it rises, gritty near the top" } },
        { &intensityKnob, { "Chorus intensity", "The speed and width of the chorus together; acts in Chorus mode" } },
        { &depthKnob, { "Vibrato depth", "How far the vibrato bends the pitch; acts in Vibrato mode" } },
        { &rateKnob, { "Vibrato rate", "How fast the vibrato bends the pitch; acts in Vibrato mode" } },
        { &effectSwitch, { "Effect", "Footswitch: the chorus or vibrato in (Effect) or out (Normal)" } },
        { &modeSwitch, { "Mode", "Footswitch: Chorus or Vibrato" } },
    };
    int focusOrder = 0;
    for (const auto& [control, words] : controls)
    {
        control->setTitle (words.title);
        control->setDescription (words.description);
        control->setWantsKeyboardFocus (true);
        control->setMouseClickGrabsKeyboardFocus (false);
        control->setExplicitFocusOrder (++focusOrder);
    }

    // The pedal as a whole takes the focus when its window does, so that keys go to the controls
    // only after Tab has chosen one.
    setTitle ("QX-5");
    setDescription ("Chorus and vibrato pedal");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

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
    accessiblePeakLight.setBounds (qx5::circleBounds (peakLight.centre, peakLight.radius).toNearestInt());
}

bool QX5Editor::keyPressed (const juce::KeyPress& key)
{
    // From a control on, the framework moves the focus along the face's reading order; with the
    // pedal itself focused, Tab enters that order at its start and Shift+Tab at its end.
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::tabKey || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()
        || ! hasKeyboardFocus (false))
        return false;

    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (this);
    if (controls.empty())
        return false;

    (mods.isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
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
        accessiblePeakLight.setLit (peakLightLit (peakGlow));
    }
}
