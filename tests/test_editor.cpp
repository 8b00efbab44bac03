// The editor and its controls: the knob look, the switch painters and lights, and the editor
// window with its attachments, peak light and lifetime.
#include "Pixels.h"
#include "TestSupport.h"

#include "PluginEditor.h"
#include "artwork/Palette.h"
#include "editor/Painters.h"

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

namespace
{
    using juce::MathConstants;

    // Every image here is drawn at four device pixels per editor pixel, and pixelAt is given the
    // same factor to read it back.
    constexpr float zoom = 4.0f;
    // The pointer bar's colour. The knob test matches it within a tolerance of 8.
    const juce::Colour cream { 0xfff2f0e8 };

    // A knob drawn at the given position into an image of width x height, by default filling it.
    juce::Image knob (int width, int height, float position, std::optional<juce::Rectangle<int>> area = {})
    {
        // drawRotarySlider takes the position as a proportion directly, so this slider's own value
        // is never set.
        juce::Slider slider;
        VintageKnobLookAndFeel look;
        // Without an area the knob gets the whole image, so knob (80, 80, p) draws into (0, 0, 80,
        // 80).
        const auto bounds = area.value_or (juce::Rectangle<int> (width, height));
        return drawn (width, height, zoom, [&] (juce::Graphics& g)
        {
            // These are the same angles the editor's sliders use. The sweep is 1.5π: from 1.25π
            // (half past seven) to 2.75π, which lands on 0.75π (half past four) after a full turn.
            look.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), position,
                                   1.25f * MathConstants<float>::pi, 2.75f * MathConstants<float>::pi, slider);
        });
    }

    // The point at the given distance from centre in the direction of angle, clockwise from 12 o'clock.
    juce::Point<float> along (juce::Point<float> centre, float angle, float distance)
    {
        // sin and -cos turn a clockwise angle from 12 o'clock into screen offsets, where y grows
        // downwards. For example, angle π/2 at distance 10 from (40, 40) gives (50, 40).
        return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
    }

    // Closes an editor as a host's wrapper does: the processor lets go of it first.
    struct CloseEditor
    {
        void operator() (juce::AudioProcessorEditor* editor) const
        {
            // The processor lets go of the editor before it is deleted, so getActiveEditor returns
            // null afterwards, as the EditorLifetime tests expect.
            editor->processor.editorBeingDeleted (editor);
            delete editor;
        }
    };

    using OpenEditor = std::unique_ptr<QX5Editor, CloseEditor>;

    OpenEditor openEditor (VelmorEnsembleProcessor& processor)
    {
        // If the processor's editor is not a QX5Editor, the cast gives null. unique_ptr never
        // calls CloseEditor on a null pointer.
        return OpenEditor (dynamic_cast<QX5Editor*> (processor.createEditorIfNeeded()));
    }

    juce::Image painted (void (*painter) (juce::Graphics&, juce::Rectangle<float>, bool, bool), int width, int height, bool on, bool down)
    {
        // The painter fills the whole image. on is the parameter's state and down is whether the
        // switch is held.
        return drawn (width, height, zoom, [&] (juce::Graphics& g) { painter (g, { (float) width, (float) height }, on, down); });
    }
}

//==============================================================================
TEST (Knob, PointerGoesFromHalfPastSevenOverTheTopToHalfPastFour)
{
    const juce::Point<float> centre (40.0f, 40.0f);
    // Position p maps to 1.25π + p × 1.5π. So 0 gives 1.25π, 0.5 gives 2π (written as the top, 0),
    // and 1 gives 2.75π (written as 0.75π).
    const float lowerLeft = 1.25f * MathConstants<float>::pi, top = 0.0f, lowerRight = 0.75f * MathConstants<float>::pi;
    struct Case { float position, angle; };

    for (const auto& c : { Case { 0.0f, lowerLeft }, Case { 0.5f, top }, Case { 1.0f, lowerRight } })
    {
        SCOPED_TRACE (c.position);
        const auto image = knob (80, 80, c.position);

        // Along the pointer (which spans 8.4 to 24.3 pixels from the centre of an 80 pixel knob) the
        // bar is cream; where the other two positions would put it the cap stays dark (inside the
        // grip lines, which start at 21.1).
        for (const auto angle : { lowerLeft, top, lowerRight })
            for (const auto distance : { 10.0f, 15.0f, 20.0f })
            {
                const auto p = pixelAt (image, along (centre, angle, distance), zoom);
                // An exact comparison works because each loop angle is one of the same three
                // constants the cases hold.
                if (angle == c.angle)
                    EXPECT_TRUE (sameColour (p, cream, 8)) << p << " at " << distance;
                else
                    EXPECT_LT (p.getBrightness(), 0.3f) << p << " at angle " << angle << ", " << distance;
            }
    }
}

TEST (Knob, DrawsInTheLargestCentredSquare)
{
    struct Case { int width, height; juce::Rectangle<int> square; };
    // A 100 x 80 area leaves 20 spare columns, so the centred 80 square starts at x 10. A 80 x 100
    // area likewise starts at y 10.
    for (const auto& c : { Case { 100, 80, { 10, 0, 80, 80 } }, Case { 80, 100, { 0, 10, 80, 80 } } })
        EXPECT_TRUE (identical (knob (c.width, c.height, 0.3f), knob (c.width, c.height, 0.3f, c.square)))
            << c.width << " x " << c.height;

    // Without room nothing is drawn.
    EXPECT_TRUE (inkBounds (knob (50, 50, 0.3f, juce::Rectangle<int> (0, 0, 0, 50))).isEmpty());
}

TEST (Knob, GripLinesStayPutWhileThePointerTurns)
{
    // Compares the band of the grip lines (21 to 26.4 pixels out on an 80 pixel knob) between two
    // values, away from where either pointer lies.
    const juce::Point<float> centre (40.0f, 40.0f);
    // The full turn a knob makes from position 0 to 1, used to place the second pointer.
    const auto sweep = 1.5f * MathConstants<float>::pi;
    const auto reference = knob (80, 80, 0.0f);

    for (const auto position : { 0.25f, 0.5f, 1.0f })
    {
        const auto other = knob (80, 80, position);
        int compared = 0;

        for (int y = 0; y < reference.getHeight(); ++y)
            for (int x = 0; x < reference.getWidth(); ++x)
            {
                // Each device pixel's centre, in editor units, relative to the knob's centre.
                // Pixel (160, 0) maps to (40.125, 0.125) - (40, 40) = (0.125, -39.875).
                const auto offset = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) / zoom - centre;
                const auto distance = offset.getDistanceFromOrigin();
                const auto angle = std::atan2 (offset.x, -offset.y); // clockwise from 12 o'clock
                const auto awayFrom = [angle] (float pointer)
                {
                    // std::remainder folds the difference into [-π, π], so angles on either side
                    // of the 12 o'clock seam still compare. Pixels within 0.4 rad of a pointer are
                    // skipped.
                    return std::abs (std::remainder (angle - pointer, MathConstants<float>::twoPi)) > 0.4f;
                };

                // The reference pointer sits at 1.25π. The other sits at 1.25π + position × 1.5π;
                // for example, 0.25 puts it at 1.625π.
                if (distance > 21.0f && distance < 26.5f && awayFrom (1.25f * MathConstants<float>::pi)
                    && awayFrom (1.25f * MathConstants<float>::pi + position * sweep))
                {
                    ++compared;
                    // ASSERT ends the test at the first pixel that differs, rather than reporting
                    // every one in the band.
                    ASSERT_EQ (reference.getPixelAt (x, y), other.getPixelAt (x, y)) << "position " << position << " at " << x << ", " << y;
                }
            }

        // The comparison would pass vacuously if the band and angle filters left almost no pixels.
        // This count rules that out.
        EXPECT_GT (compared, 5000);
    }
}

//==============================================================================
TEST (Switches, FootswitchDomeShrinksAndDarkensWhilePressed)
{
    const juce::Point<float> centre (15.0f, 15.0f);
    struct Case { bool down; float radius; juce::Colour middle; };

    // Released, the dome has radius 11.5; pressed, 10.5. Each has its own middle colour.
    for (const auto& c : { Case { false, 11.5f, juce::Colour (0xffc4c6c9) }, Case { true, 10.5f, juce::Colour (0xffaeb0b3) } })
    {
        SCOPED_TRACE (c.down ? "pressed" : "released");
        const auto image = painted (qx5::paintFootswitch, 30, 30, false, c.down);

        // The dome's left edge (the shadow lies to the lower right) and its colour halfway out.
        EXPECT_GT (pixelAt (image, centre.translated (-c.radius + 0.2f, 0.0f), zoom).getAlpha(), 200);
        // Just 0.2 outside the dome's left edge the image is fully transparent, since no shadow
        // falls on that side.
        EXPECT_EQ (pixelAt (image, centre.translated (-c.radius - 0.2f, 0.0f), zoom).getAlpha(), 0);
        // The offset (0.3, 0.25) × radius gives a probe at (3.45, 2.875) from the centre when
        // released.
        const auto middle = pixelAt (image, centre + juce::Point<float> (0.3f, 0.25f) * c.radius, zoom);
        EXPECT_TRUE (sameColour (middle, c.middle, 3)) << middle;

        // The lights show the state; the switch looks the same either way.
        EXPECT_TRUE (identical (image, painted (qx5::paintFootswitch, 30, 30, true, c.down)));
    }
}

TEST (Switches, SlideLeverIsAtTheTopWhenOffAndAtTheBottomWhenOn)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        const auto image = painted (qx5::paintSlideSwitch, 26, 60, on, false);
        const auto nearTop = pixelAt (image, { 13.0f, 5.5f }, zoom);    // the off lever's top end
        const auto nearBottom = pixelAt (image, { 13.0f, 30.5f }, zoom); // the on lever's top end

        // The lever's end reads above 0.3 brightness, while the slot around it is darker. So
        // whichever lever end is present shows the state.
        EXPECT_EQ (nearTop.getBrightness() > 0.3f, ! on) << nearTop;
        EXPECT_EQ (nearBottom.getBrightness() > 0.3f, on) << nearBottom;
        // The end the lever has left shows the bare slot: y 5.5 when on, y 54.5 when off.
        EXPECT_EQ (pixelAt (image, { 13.0f, on ? 5.5f : 54.5f }, zoom), juce::Colour (0xff1c1c1c)); // bare slot

        // A grip line is lighter than the lever just above it.
        const auto gripRow = on ? 32.0f : 7.0f;
        // The grip row sits 1.5 below the lever's top end in either state (7 off, 32 on). The
        // pixel half a unit below it must be at least 0.05 brighter than half a unit above.
        EXPECT_GT (pixelAt (image, { 13.0f, gripRow + 0.5f }, zoom).getBrightness(),
                   pixelAt (image, { 13.0f, gripRow - 0.5f }, zoom).getBrightness() + 0.05f);

        // down does not change this painter's output.
        EXPECT_TRUE (identical (image, painted (qx5::paintSlideSwitch, 26, 60, on, true)));
    }
}

TEST (Switches, OutputThumbSitsUnderTheChosenWordInDarkInk)
{
    // Rows 6 to 20 of the 130 x 26 switch, inside the straight middle part of either thumb.
    const juce::Rectangle<float> monoSide (14.0f, 6.0f, 30.0f, 14.0f), stereoSide (70.0f, 6.0f, 45.0f, 14.0f);
    // The lambda samples every quarter of an editor pixel, which is each device pixel at zoom 4.
    // It counts samples within 12 of the colour.
    const auto count = [] (const juce::Image& image, juce::Rectangle<float> area, juce::Colour colour)
    {
        int n = 0;
        for (auto y = area.getY(); y < area.getBottom(); y += 0.25f)
            for (auto x = area.getX(); x < area.getRight(); x += 0.25f)
                n += sameColour (pixelAt (image, { x, y }, zoom), colour, 12) ? 1 : 0;
        return n;
    };

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "mono (on)" : "stereo (off)");
        const auto image = painted (qx5::paintOutputSwitch, 130, 26, on, false);
        // On (mono) puts the thumb on the left part and leaves the right as bare track. Off swaps
        // them.
        const auto thumb = on ? monoSide : stereoSide, track = on ? stereoSide : monoSide;

        // Row 4 lies above the word, so it shows only the thumb's plain silver or the track's dark
        // fill.
        EXPECT_EQ (pixelAt (image, { thumb.getCentreX(), 4.0f }, zoom), qx5::kSilver);
        EXPECT_EQ (pixelAt (image, { track.getCentreX(), 4.0f }, zoom), juce::Colour (0xff1c1c1c));
        EXPECT_GT (count (image, thumb, qx5::kInkDark), 20);  // the chosen word, dark on silver
        EXPECT_GT (count (image, track, qx5::kSilver), 20);   // the other word, silver on the track
    }
}

TEST (Lights, BodyHighlightAndGlowFollowTheBrightness)
{
    const juce::Point<float> centre (30.0f, 30.0f);
    constexpr float radius = 7.0f;
    const juce::Colour dark (0xff430d08);

    // glowAtCentre is the glow's alpha at the light's centre. The probe at 1.5 radii should show
    // half of it.
    struct Case { float brightness; int glowAtCentre; juce::Colour body; int highlightAlpha; };
    // The cases are off, barely lit, 0.0631 (the level the peak light rests at) and full.
    // Highlight alpha rises from 38 to 153 along them.
    const Case cases[] = {
        { 0.0f, 0, dark, 38 },
        { 0.01f, 0, dark.interpolatedWith (qx5::kRedLed, 0.01f), 39 },
        { 0.0631f, 10, dark.interpolatedWith (qx5::kRedLed, 0.0631f), 45 },
        { 1.0f, 153, qx5::kRedLed, 153 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.brightness);
        const auto image = drawn (60, 60, zoom, [&] (juce::Graphics& g) { qx5::led (g, centre, radius, c.brightness, qx5::kRedLed); });

        // The body colour is the dark red blended toward kRedLed by the brightness.
        EXPECT_TRUE (sameColour (pixelAt (image, centre, zoom), c.body, 1)) << pixelAt (image, centre, zoom);

        const auto white = juce::Colours::white.withAlpha ((juce::uint8) c.highlightAlpha);
        // The expected highlight is translucent white laid over the body colour.
        const auto highlight = c.body.overlaidWith (white);
        // The probe sits up and to the left of the centre: (-1.4, -2.625) for radius 7.
        const auto probe = pixelAt (image, centre.translated (-0.2f * radius, -0.375f * radius), zoom);
        EXPECT_TRUE (sameColour (probe, highlight, 2)) << probe << " expected " << highlight;

        // The glow fades linearly to nothing at three radii; halfway out it has half its alpha.
        const auto glow = pixelAt (image, centre.translated (1.5f * radius, 0.0f), zoom);
        // 1.5 radii is half of the three radii the glow fades over, so full brightness gives about
        // 153 / 2 = 76.5, within 2.
        EXPECT_NEAR (glow.getAlpha(), (float) c.glowAtCentre / 2.0f, 2.0f);
        if (c.glowAtCentre == 0)
        {
            // With no glow expected, the ink must spread no further than the unlit light's ink.
            EXPECT_EQ (inkBounds (image), inkBounds (drawn (60, 60, zoom, [&] (juce::Graphics& g) { qx5::led (g, centre, radius, 0.0f, qx5::kRedLed); })));
        }
        else
        {
            EXPECT_GT (glow.getAlpha(), 0);
        }
        if (c.brightness == 1.0f)
        {
            // At full brightness the glow's colour, ignoring alpha, is the LED colour itself.
            EXPECT_TRUE (sameColour (glow.withAlpha (1.0f), qx5::kRedLed, 6)) << glow;
        }
    }
}

//==============================================================================
namespace
{
    // A desktop window that keeps the areas it is asked to repaint instead of drawing anything, and
    // through which mouse events reach the editor as a host's window would deliver them.
    class RecordingPeer : public juce::ComponentPeer
    {
    public:
        explicit RecordingPeer (juce::Component& c) : ComponentPeer (c, 0) {}

        using ComponentPeer::localToGlobal;
        using ComponentPeer::globalToLocal;

        // Every area asked to be repainted, in order. Tests clear the list before acting and read
        // it afterwards.
        std::vector<juce::Rectangle<int>> repainted;

        void repaint (const juce::Rectangle<int>& area) override { repainted.push_back (area); }

        // Any handle at all: the framework gives accessibility handlers only to components in a
        // window that has one.
        void* getNativeHandle() const override { return const_cast<RecordingPeer*> (this); }
        // Window operations the tests never observe do nothing. Only bounds and focus are kept as
        // state.
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        // Both conversions shift by the window's position, which the fixture keeps at the origin.
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        // The test is in local coordinates, so any point inside the window's size counts as
        // inside.
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (ComponentPeer*) override {}
        bool isFocused() const override { return focused; }
        // Only records the state that isFocused reports. Focus gain is delivered by the tests
        // through handleFocusGain.
        void grabFocus() override { focused = true; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        // Nothing is ever drawn, so the recorded repaints are never flushed.
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }

    private:
        juce::Rectangle<int> bounds;
        bool focused = false;
    };

    class RecordingWindow : public juce::Component
    {
    protected:
        // Every peer of this window is a RecordingPeer, which the fixture's peer() relies on in
        // its dynamic_cast.
        juce::ComponentPeer* createNewPeer (int, void*) override { return new RecordingPeer (*this); }
    };

    // A fresh processor's editor, shown in a recording window at the window's origin.
    class EditorWindow : public ::testing::Test
    {
    protected:
        EditorWindow()
        {
            // The window takes the editor's size at the origin, so window, peer and editor
            // coordinates coincide.
            window.setBounds (editor->getBounds());
            window.addAndMakeVisible (*editor);
            window.addToDesktop (0);
            window.setVisible (true);
            // Showing the window requests repaints of its own. They are dropped so each test sees
            // only what it causes.
            repaints().clear();
        }

        // Restores the static modifier state that the alt-click test sets, so it cannot carry over
        // into the next test.
        ~EditorWindow() override { juce::ModifierKeys::currentModifiers = {}; }

        RecordingPeer& peer() { return dynamic_cast<RecordingPeer&> (*window.getPeer()); }
        std::vector<juce::Rectangle<int>>& repaints() { return peer().repainted; }

        // True when the recorded areas together cover all of area, even if no single repaint does.
        bool repainted (juce::Rectangle<int> area)
        {
            juce::RectangleList<int> all;
            for (const auto& r : repaints())
                all.add (r);
            return all.containsRectangle (area);
        }

        juce::Slider& knobAt (int index) { return dynamic_cast<juce::Slider&> (*editor->getChildComponent (index)); }
        // Children 0 to 3 are the knobs and 4 to 7 the toggles, so toggleAt (0) is editor child 4.
        DrawnToggle& toggleAt (int index) { return dynamic_cast<DrawnToggle&> (*editor->getChildComponent (4 + index)); }

        void mouse (juce::Point<float> position, juce::ModifierKeys buttons)
        {
            // Each event's time advances by 20 ms. Two clicks in a row are then close enough to
            // count as a double-click unless pause is called between them.
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
        }

        void click (juce::Point<float> position)
        {
            // A move, a press and a release at one point, which is one click.
            mouse (position, {});
            mouse (position, juce::ModifierKeys::leftButtonModifier);
            mouse (position, {});
        }

        // Separate clicks, far enough apart in time not to make a double-click.
        void pause() { time += 2000; }

        // Renders the editor alone at scale 1, so pixelAt reads editor coordinates without a zoom.
        juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

        // Members are built in this order and destroyed in reverse. The editor is made from the
        // processor, and the window goes first, then the editor, then the processor.
        VelmorEnsembleProcessor processor;
        OpenEditor editor = openEditor (processor);
        RecordingWindow window;
        juce::int64 time = 100000;
    };

    struct Control
    {
        // For knobs this is the editor child index. For toggles it is the index toggleAt takes.
        int child;
        const char* id;
        juce::Rectangle<int> bounds;
    };

    // Every knob centres on y 114: 78 + 72 / 2 for level, 74 + 80 / 2 for the others.
    const Control knobs[] = {
        { 0, qx5::ParamIDs::level, { 226, 78, 72, 72 } },
        { 1, qx5::ParamIDs::intensity, { 412, 74, 80, 80 } },
        { 2, qx5::ParamIDs::depth, { 560, 74, 80, 80 } },
        { 3, qx5::ParamIDs::rate, { 682, 74, 80, 80 } },
    };

    // Input is toggleAt (2), which is editor child 6. Output is toggleAt (3), editor child 7.
    const Control toggles[] = {
        { 0, qx5::ParamIDs::on, { 195, 257, 30, 30 } },
        { 1, qx5::ParamIDs::mode, { 675, 257, 30, 30 } },
        { 2, qx5::ParamIDs::input, { 120, 88, 26, 60 } },
        { 3, qx5::ParamIDs::output, { 172, 42, 130, 26 } },
    };

    // The square the peak light repaints. Its centre, (214, 201), is where the light's
    // accessibility child sits.
    const juce::Rectangle<int> peakLightArea { 194, 181, 40, 40 };
}

TEST_F (EditorWindow, ControlsSitOverThePedalFace)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 316));
    EXPECT_FALSE (editor->isResizable());
    // Nine children: four knobs, four toggles, and the peak light's child at index 8.
    ASSERT_EQ (editor->getNumChildComponents(), 9);

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& slider = knobAt (k.child);
        EXPECT_EQ (slider.getBounds(), k.bounds);
        EXPECT_EQ (slider.getBounds().getCentreY(), 114);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        // The same start and end angles the knob helper draws with.
        EXPECT_FLOAT_EQ (slider.getRotaryParameters().startAngleRadians, 1.25f * MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (slider.getRotaryParameters().endAngleRadians, 2.75f * MathConstants<float>::pi);
        EXPECT_NE (dynamic_cast<VintageKnobLookAndFeel*> (&slider.getLookAndFeel()), nullptr);
    }

    for (const auto& t : toggles)
        EXPECT_EQ (toggleAt (t.child).getBounds(), t.bounds) << t.id;

    // Output is the toggle whose tooltip the test checks.
    EXPECT_EQ (toggleAt (3).getTooltip(), "output");

    // The ninth child only gives the peak light a name for screen readers: it lies over the light,
    // draws nothing and lets clicks through.
    const auto& light = *editor->getChildComponent (8);
    EXPECT_EQ (light.getBounds().getCentre(), juce::Point<int> (214, 201));
    bool takesClicks = true, childrenTakeClicks = true;
    // The framework reports through the two references. Both start true, so a false value was
    // really written.
    light.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
}

TEST_F (EditorWindow, HostChangesMoveTheControls)
{
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        repaints().clear();
        auto& param = parameter (processor, k.id);
        // 0.8 is a normalised value. The knob holds the raw value, so the next check converts back
        // through its proportion of length.
        param.setValueNotifyingHost (0.8f);
        EXPECT_DOUBLE_EQ (knobAt (k.child).getValue(), rawValue (processor, k.id));
        EXPECT_NEAR (knobAt (k.child).valueToProportionOfLength (knobAt (k.child).getValue()), 0.8, 1.0e-6);
        EXPECT_TRUE (repainted (k.bounds));
    }

    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.id);
        auto& param = parameter (processor, t.id);
        for (int i = 0; i < 2; ++i)
        {
            // Flips from whatever state the switch holds, twice, so each toggle is tested going on
            // and going off.
            const auto on = ! toggleAt (t.child).getToggleState();
            repaints().clear();
            param.setValueNotifyingHost (on ? 1.0f : 0.0f);
            EXPECT_EQ (toggleAt (t.child).getToggleState(), on);
            EXPECT_TRUE (repainted (editor->getLocalBounds())); // the lights are the editor's
        }
    }
}

TEST_F (EditorWindow, FootswitchLightsShowTheirParameters)
{
    // The effect light sits under the left footswitch and the mode light under the right one.
    const juce::Point<float> effectLight (150.5f, 272.5f), modeLight (750.5f, 272.5f);
    const juce::Colour dark (0xff430d08);

    struct Case { float on, mode; };
    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 0.0f, 1.0f } })
    {
        parameter (processor, qx5::ParamIDs::on).setValueNotifyingHost (c.on);
        parameter (processor, qx5::ParamIDs::mode).setValueNotifyingHost (c.mode);
        const auto image = snapshot();
        // The comparison is exact: lit shows kRedLed, unlit shows the dark red.
        EXPECT_EQ (pixelAt (image, effectLight), c.on > 0.5f ? qx5::kRedLed : dark);
        EXPECT_EQ (pixelAt (image, modeLight), c.mode > 0.5f ? qx5::kRedLed : dark);
    }

    // The power light is always lit, and the pedal face lies behind everything.
    const auto image = snapshot();
    EXPECT_EQ (pixelAt (image, { 843.5f, 144.5f }), qx5::kRedLed);
    EXPECT_EQ (pixelAt (image, { 450.0f, 20.0f }), juce::Colour (0xff2c2a27));
}

TEST_F (EditorWindow, ClicksFlipTheSwitchesAndTheirParameters)
{
    for (const auto& t : toggles)
    {
        SCOPED_TRACE (t.id);
        for (int i = 0; i < 2; ++i)
        {
            const auto before = toggleAt (t.child).getToggleState();
            repaints().clear();
            // Each click is followed by a pause, so the next click is not taken as the second half
            // of a double-click.
            click (t.bounds.getCentre().toFloat());
            pause();
            EXPECT_NE (toggleAt (t.child).getToggleState(), before);
            // The parameter follows the switch: on means a raw value above 0.5.
            EXPECT_EQ (rawValue (processor, t.id) > 0.5f, ! before);
            EXPECT_TRUE (repainted (editor->getLocalBounds()));
        }
    }
}

TEST_F (EditorWindow, DraggingAKnobUpRaisesItsParameter)
{
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& param = parameter (processor, k.id);
        // Starts low so the drag has room to raise the value.
        param.setValueNotifyingHost (0.2f);
        const auto start = k.bounds.getCentre().toFloat();
        // Hover, press, five 10-pixel steps upward while held, then release 50 pixels above the
        // start.
        mouse (start, {});
        mouse (start, juce::ModifierKeys::leftButtonModifier);
        for (int step = 1; step <= 5; ++step)
            mouse (start.translated (0.0f, -10.0f * (float) step), juce::ModifierKeys::leftButtonModifier);
        mouse (start.translated (0.0f, -50.0f), {});
        pause();

        // Above 0.3 shows a rise from 0.2 without depending on the drag's exact sensitivity.
        EXPECT_GT (param.getValue(), 0.3f);
        EXPECT_DOUBLE_EQ (knobAt (k.child).getValue(), rawValue (processor, k.id));
    }
}

TEST_F (EditorWindow, DoubleClickOrAltClickResetsAKnob)
{
    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        auto& param = parameter (processor, k.id);
        const auto centre = k.bounds.getCentre().toFloat();

        param.setValueNotifyingHost (0.05f);
        // Two clicks 20 ms apart, with no pause between, form a double-click.
        click (centre);
        click (centre);
        pause();
        EXPECT_FLOAT_EQ (param.getValue(), param.getDefaultValue()) << "double-click";

        param.setValueNotifyingHost (0.05f);
        // The modifier is set in the static current state only for this click, then cleared before
        // the check.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
        click (centre);
        juce::ModifierKeys::currentModifiers = {};
        pause();
        EXPECT_FLOAT_EQ (param.getValue(), param.getDefaultValue()) << "alt-click";
    }
}

//==============================================================================
TEST_F (EditorWindow, PeaksAboveTheBendLightThePeakLight)
{
    struct Case { float peak; bool lights; };
    // Peaks of 7 or less, and NaN, leave the light dark. Anything strictly above 7, from the next
    // float after 7 up to infinity, lights it.
    const Case cases[] = {
        { 7.0f, false }, { 0.0f, false }, { -100.0f, false }, { std::nanf (""), false },
        { std::nextafter (7.0f, 8.0f), true }, { 8.0f, true }, { std::numeric_limits<float>::infinity(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        // The old editor must be closed first: createEditorIfNeeded would otherwise hand back the
        // same editor with its glow already set.
        editor = nullptr;
        editor = openEditor (processor);
        window.addAndMakeVisible (*editor);
        repaints().clear();

        processor.peakLevel = c.peak;
        // One tick reads the peak, resets it to 0 and sets the glow.
        editor->timerCallback();

        EXPECT_EQ (processor.peakLevel.load(), 0.0f);
        EXPECT_EQ (editor->getPeakGlow(), c.lights ? 1.0f : 0.0f);
        // Only a lit case repaints, and only the light's square.
        EXPECT_EQ (repaints(), c.lights ? std::vector<juce::Rectangle<int>> { peakLightArea } : std::vector<juce::Rectangle<int>> {});
    }

    // Lit, the peak light shows the orange brightened by 0.3.
    EXPECT_EQ (pixelAt (snapshot(), { 214.5f, 201.5f }), juce::Colour (0xffe88451));
}

TEST_F (EditorWindow, PeakLightFadesToARestAndStaysThere)
{
    processor.peakLevel = 8.0f;
    editor->timerCallback();
    ASSERT_EQ (editor->getPeakGlow(), 1.0f);

    // Each tick takes 15 % off and repaints the light's square, until a step would be 0.01 or less.
    auto expected = 1.0f;
    // After 17 ticks the glow is 0.85^17 ≈ 0.0631. Tick 17's step was 0.15 × 0.0743 ≈ 0.011, while
    // an 18th would be 0.15 × 0.0631 ≈ 0.0095, which is 0.01 or less, so the fade stops.
    for (int tick = 1; tick <= 17; ++tick)
    {
        SCOPED_TRACE (tick);
        repaints().clear();
        // A peak of exactly 7 does not relight the light, but it is still cleared.
        processor.peakLevel = 7.0f;
        editor->timerCallback();
        expected *= 0.85f;
        EXPECT_FLOAT_EQ (editor->getPeakGlow(), expected);
        EXPECT_EQ (repaints(), std::vector<juce::Rectangle<int>> { peakLightArea });
        EXPECT_EQ (processor.peakLevel.load(), 0.0f);
    }
    EXPECT_NEAR (editor->getPeakGlow(), 0.06311345f, 1.0e-6f);

    repaints().clear();
    // Thirty more ticks at rest change nothing and ask for no repaint.
    for (int tick = 0; tick < 30; ++tick)
        editor->timerCallback();
    EXPECT_NEAR (editor->getPeakGlow(), 0.06311345f, 1.0e-6f);
    EXPECT_TRUE (repaints().empty());

    // The next peak lights it fully again; peaks on every tick keep it there without repainting.
    for (int tick = 0; tick < 5; ++tick)
    {
        repaints().clear();
        processor.peakLevel = 9.0f;
        editor->timerCallback();
        EXPECT_EQ (editor->getPeakGlow(), 1.0f);
        // Only the tick that jumps from rest to 1 repaints. Staying at 1 needs none.
        EXPECT_EQ (repaints().size(), tick == 0 ? 1u : 0u);
    }
}

//==============================================================================
namespace
{
    // What the host hears of one parameter: gesture begins and ends, and value changes between.
    class HostLog : public juce::AudioProcessorParameter::Listener
    {
    public:
        // Registers on construction and unregisters on destruction, so a scoped HostLog hears only
        // what happens within its scope.
        explicit HostLog (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
        ~HostLog() override { param.removeListener (this); }

        void parameterValueChanged (int, float) override { events += "value "; }
        void parameterGestureChanged (int, bool starting) override { events += starting ? "begin " : "end "; }

        // One whole gesture, as a mouse drag makes: begin, the changes, end.
        bool heardOneWholeGesture() const
        {
            // "begin value value end " passes. "begin value end begin value end " fails because of
            // its second begin. "begin end " fails because it has no value.
            return events.startsWith ("begin value ") && events.endsWith ("end ")
                && events.indexOf (1, "begin") < 0 && events.indexOf ("end") == events.length() - 4;
        }

        juce::String events;

    private:
        juce::AudioProcessorParameter& param;
    };

    // The editor's children in the face's reading order, which Tab follows: the input and output
    // switches, the four knobs, the two footswitches.
    const int readingOrder[] = { 6, 7, 0, 1, 2, 3, 4, 5 };

    // A key press with the given modifiers and no text character.
    juce::KeyPress key (int code, juce::ModifierKeys modifiers = {}) { return { code, modifiers, 0 }; }
}

TEST_F (EditorWindow, ScreenReadersFindEachControlByItsWordsOnTheFace)
{
    namespace ids = qx5::ParamIDs;
    using Role = juce::AccessibilityRole;

    // The editor's own handler stands for the whole pedal. Its children are the controls.
    auto* pedal = editor->getAccessibilityHandler();
    ASSERT_NE (pedal, nullptr);
    EXPECT_EQ (pedal->getTitle(), "QX-5");

    // Each control with its value before and after a screen reader sets it (a knob to 0.73, a
    // switch toggled); a second action then steps the knob up by its interval, or presses the
    // switch back.
    struct Case { const char* title; Role role; const char* id; const char* before; const char* after; const char* second; };
    // Knob changes move in steps of 0.01, so the second action takes 0.73 to 0.74. The after
    // values differ from every default.
    const Case cases[] = {
        { "Input", Role::toggleButton, ids::input, "High", "Low", "High" },
        { "Output", Role::toggleButton, ids::output, "Stereo", "Mono", "Stereo" },
        { "Level", Role::slider, ids::level, "0.50", "0.73", "0.74" },
        { "Chorus intensity", Role::slider, ids::intensity, "0.60", "0.73", "0.74" },
        { "Vibrato depth", Role::slider, ids::depth, "0.50", "0.73", "0.74" },
        { "Vibrato rate", Role::slider, ids::rate, "0.50", "0.73", "0.74" },
        { "Effect", Role::toggleButton, ids::on, "Effect", "Normal", "Effect" },
        { "Mode", Role::toggleButton, ids::mode, "Chorus", "Vibrato", "Chorus" },
    };

    const auto controls = pedal->getChildren();
    // One child per control, then the peak light last.
    ASSERT_EQ (controls.size(), std::size (cases) + 1);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.title);
        // The test expects the handler's children in the same order as the cases.
        auto& control = *controls[i];
        auto& param = parameter (processor, c.id);
        auto* value = control.getValueInterface();
        ASSERT_NE (value, nullptr);

        EXPECT_EQ (control.getTitle(), c.title);
        EXPECT_EQ (control.getRole(), c.role);
        EXPECT_TRUE (control.getDescription().isNotEmpty());
        EXPECT_EQ (value->getCurrentValueAsString(), c.before);

        const auto act = [&] (int step)
        {
            // A fresh log for each action, so each action is checked as a single gesture.
            const HostLog host (param);
            if (c.role == Role::slider)
                value->setValue (step == 0 ? 0.73 : value->getCurrentValue() + value->getRange().getInterval());
            else
                EXPECT_TRUE (control.getActions().invoke (step == 0 ? juce::AccessibilityActionType::toggle
                                                                    : juce::AccessibilityActionType::press));
            EXPECT_TRUE (host.heardOneWholeGesture()) << host.events;
        };

        act (0);
        EXPECT_EQ (value->getCurrentValueAsString(), c.after);
        // Because after differs from the default, this confirms the parameter itself moved, not
        // only the control.
        EXPECT_NE (rawValue (processor, c.id), param.getDefaultValue());
        if (c.role == Role::slider)
            EXPECT_EQ (param.getCurrentValueAsText(), c.after); // as the host shows it
        else
            EXPECT_EQ (control.getCurrentState().isChecked(), rawValue (processor, c.id) > 0.5f);

        act (1);
        EXPECT_EQ (value->getCurrentValueAsString(), c.second);
        if (c.role == Role::slider)
            EXPECT_FLOAT_EQ (rawValue (processor, c.id), 0.74f);
        else
            EXPECT_EQ (rawValue (processor, c.id), param.getDefaultValue());
    }

    // The peak light reads as clipping while it is lit, and as not clipping once it rests again.
    auto& light = *controls.back();
    EXPECT_EQ (light.getTitle(), "Peak level");
    EXPECT_EQ (light.getValueInterface()->getCurrentValueAsString(), "Not clipping");
    processor.peakLevel = 8.0f;
    editor->timerCallback();
    EXPECT_EQ (light.getValueInterface()->getCurrentValueAsString(), "Clipping");
    // Thirty ticks bring the glow to rest, where the light reads "Not clipping" again.
    for (int tick = 0; tick < 30; ++tick)
        editor->timerCallback();
    EXPECT_EQ (light.getValueInterface()->getCurrentValueAsString(), "Not clipping");
}

TEST_F (EditorWindow, TabWalksTheControlsInTheFacesReadingOrder)
{
    // The window's focus goes to the pedal as a whole; Tab then enters the controls.
    peer().handleFocusGain();
    // Focus is on the editor itself, not on any child, before the first Tab.
    ASSERT_TRUE (editor->hasKeyboardFocus (false));

    // The second round shows that Tab wraps from the last footswitch back to the input switch.
    for (int round = 0; round < 2; ++round)
        for (const auto child : readingOrder)
        {
            EXPECT_TRUE (peer().handleKeyPress (key (juce::KeyPress::tabKey)));
            EXPECT_TRUE (editor->getChildComponent (child)->hasKeyboardFocus (false)) << "round " << round << ", child " << child;
        }

    // After two rounds, focus is on child 5. Shift+Tab walks back from child 4 down to child 6.
    for (auto it = std::rbegin (readingOrder) + 1; it != std::rend (readingOrder); ++it)
    {
        EXPECT_TRUE (peer().handleKeyPress (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));
        EXPECT_TRUE (editor->getChildComponent (*it)->hasKeyboardFocus (false)) << "child " << *it;
    }

    // From the pedal as a whole, Shift+Tab enters at the end.
    editor->grabKeyboardFocus();
    EXPECT_TRUE (peer().handleKeyPress (key (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier)));
    // toggleAt (1) is editor child 5, the last in reading order.
    EXPECT_TRUE (toggleAt (1).hasKeyboardFocus (false));
}

TEST_F (EditorWindow, KeysTurnTheFocusedKnobOneWholeGestureAtATime)
{
    struct Case { int key; float from, to; };
    // Arrows move 0.01, page keys 0.1, and Home and End jump to the ends. The last two cases start
    // near an end: page up from 0.95 stops at 1, and down from 0 stays at 0.
    const Case cases[] = {
        { juce::KeyPress::upKey, 0.5f, 0.51f }, { juce::KeyPress::rightKey, 0.5f, 0.51f },
        { juce::KeyPress::downKey, 0.5f, 0.49f }, { juce::KeyPress::leftKey, 0.5f, 0.49f },
        { juce::KeyPress::pageUpKey, 0.5f, 0.6f }, { juce::KeyPress::pageDownKey, 0.5f, 0.4f },
        { juce::KeyPress::homeKey, 0.5f, 0.0f }, { juce::KeyPress::endKey, 0.5f, 1.0f },
        { juce::KeyPress::pageUpKey, 0.95f, 1.0f }, { juce::KeyPress::downKey, 0.0f, 0.0f },
    };

    peer().handleFocusGain();
    for (const auto& k : knobs)
    {
        auto& param = parameter (processor, k.id);
        knobAt (k.child).grabKeyboardFocus();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (k.id) + " key " + juce::String (c.key) + " from " + juce::String (c.from));
            // Set before the log exists, so this setup change is not counted.
            param.setValueNotifyingHost (c.from);
            const HostLog host (param);
            EXPECT_TRUE (peer().handleKeyPress (key (c.key)));
            EXPECT_FLOAT_EQ (rawValue (processor, k.id), c.to);
            // At an end the key changes nothing, and the host hears nothing.
            EXPECT_TRUE (c.from == c.to ? host.events.isEmpty() : host.heardOneWholeGesture()) << host.events;
        }
    }
}

TEST_F (EditorWindow, SpaceAndReturnFlipTheFocusedSwitchOneWholeGestureAtATime)
{
    peer().handleFocusGain();
    for (const auto& t : toggles)
    {
        auto& param = parameter (processor, t.id);
        toggleAt (t.child).grabKeyboardFocus();
        for (const auto code : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
        {
            SCOPED_TRACE (juce::String (t.id) + " key " + juce::String (code));
            const auto before = rawValue (processor, t.id);
            const HostLog host (param);
            EXPECT_TRUE (peer().handleKeyPress (key (code)));
            // 1 - before flips 0 to 1 and 1 to 0.
            EXPECT_EQ (rawValue (processor, t.id), 1.0f - before);
            EXPECT_EQ (toggleAt (t.child).getToggleState(), before < 0.5f);
            EXPECT_TRUE (host.heardOneWholeGesture()) << host.events;
        }
    }
}

TEST_F (EditorWindow, KeysThePedalDoesNotUseGoToTheHost)
{
    // Whatever has the focus: the pedal as a whole, a knob or a switch.
    struct Case { int child; juce::KeyPress key; };
    // Child -1 means the editor itself. Child 0 is the level knob and child 5 the mode footswitch.
    const Case cases[] = {
        { -1, key (juce::KeyPress::spaceKey) }, { -1, key ('a') }, { -1, key (juce::KeyPress::upKey) },
        { 0, key (juce::KeyPress::spaceKey) }, { 0, key (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier) },
        { 0, key (juce::KeyPress::homeKey, juce::ModifierKeys::shiftModifier) }, { 0, key ('z') },
        { 5, key (juce::KeyPress::upKey) }, { 5, key (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier) },
        { 5, key (juce::KeyPress::escapeKey) },
    };

    peer().handleFocusGain();
    // The whole parameter state as XML. It is compared after all the keys to show that none
    // changed a value.
    const auto before = processor.parameters.copyState().toXmlString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("child " + juce::String (c.child) + ", " + c.key.getTextDescription());
        (c.child < 0 ? static_cast<juce::Component&> (*editor) : *editor->getChildComponent (c.child)).grabKeyboardFocus();
        // false means the pedal did not consume the key, so it passes on to the host.
        EXPECT_FALSE (peer().handleKeyPress (c.key));
    }
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), before);
}

TEST_F (EditorWindow, FocusMarkShowsOnlyWhileTheKeyboardHasAControl)
{
    const auto unfocused = snapshot();

    // Clicks play the pedal without taking the keyboard's focus, so they leave no mark.
    peer().handleFocusGain();
    click (knobs[0].bounds.getCentre().toFloat());
    pause();
    // Puts level back to 0.5, the value the unfocused snapshot shows, in case the click moved it.
    parameter (processor, qx5::ParamIDs::level).setValueNotifyingHost (0.5f);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_TRUE (identical (snapshot(), unfocused));

    // Tab marks each control in turn with an orange ring just inside its bounds, on its left edge
    // half-way down; everything else is drawn as without focus.
    for (const auto child : readingOrder)
    {
        SCOPED_TRACE (child);
        peer().handleKeyPress (key (juce::KeyPress::tabKey));
        const auto bounds = editor->getChildComponent (child)->getBounds().toFloat();
        const auto image = snapshot();
        // The ring is checked one pixel in from the control's left edge, at its vertical centre.
        EXPECT_TRUE (sameColour (pixelAt (image, { bounds.getX() + 1.0f, bounds.getCentreY() }), qx5::kOrange, 4));
        EXPECT_FALSE (identical (image, unfocused));
        EXPECT_TRUE (identical (image, unfocused, bounds.toNearestInt()));
    }

    // A click on the pedal's face hands the focus back to the pedal as a whole: no mark is left.
    click ({ 450.0f, 20.0f });
    pause();
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_TRUE (identical (snapshot(), unfocused));
}

//==============================================================================
TEST (EditorLifetime, OpensAndClosesManyTimes)
{
    VelmorEnsembleProcessor processor;

    for (int i = 0; i < 20; ++i)
    {
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        // createEditorIfNeeded registers the new editor as the processor's active one.
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        editor->createComponentSnapshot (editor->getLocalBounds());
        // Closing through CloseEditor must clear the active editor each time, or the next open
        // would reuse it.
        editor = nullptr;
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}

TEST (EditorLifetime, OpensAndClosesWhileAudioRuns)
{
    VelmorEnsembleProcessor processor;
    constexpr int blockSize = 256;
    // 48 kHz with 256-sample blocks, prepared before the audio thread starts calling processBlock.
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // The audio thread fills both channels with noise in [-1, 1) and processes blocks until told
    // to stop. Meanwhile the main thread opens editors, ticks their timers and moves a parameter.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        // Each editor closes at the end of its round, while audio keeps running.
        const auto editor = openEditor (processor);
        for (int tick = 0; tick < 5; ++tick)
            editor->timerCallback();
        // Depth walks 0, 0.05 … 0.95 over the 20 rounds.
        parameter (processor, qx5::ParamIDs::depth).setValueNotifyingHost ((float) i / 20.0f);
        editor->createComponentSnapshot (editor->getLocalBounds());
    }

    // The audio thread is stopped and joined before the processor goes out of scope.
    running = false;
    audio.join();
    // Shows that the audio thread really ran at least one block while editors came and went.
    EXPECT_GT (blocks.load(), 0);
}
