/*
 * Stateless painting functions that draw each switch from its bounds and state, an LED from its
 * brightness, and the focus ring. The switch painters match DrawnToggle's Painter signature, and
 * the shared slot colour gives both slide switches the same dark channel.
 */
#include "editor/Painters.h"

#include "artwork/Lettering.h"
#include "artwork/Palette.h"
#include "artwork/Shapes.h"

namespace qx5
{
    namespace
    {
        const juce::Colour slot { 0xff1c1c1c }; // the dark channel of both slide switches
    }

    void paintFootswitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool, bool down)
    {
        // Pressing shrinks the dome by one pixel of radius.
        const auto radius = down ? 10.5f : 11.5f;
        const auto centre = bounds.getCentre();
        const auto dome = circleBounds (centre, radius);

        g.setColour (juce::Colour (0x8c000000));
        // A translucent copy, offset right and down, serves as the drop shadow.
        g.fillEllipse (dome.translated (1.0f, 2.0f));

        // A radial gradient runs from white at a point up and left of the centre to dark grey one
        // radius down and right, with a darker mid stop while pressed.
        juce::ColourGradient shine (juce::Colours::white, centre + juce::Point<float> (-0.4f, -0.5f) * radius,
                                    juce::Colour (0xff5d6064), centre + juce::Point<float> (radius, radius), true);
        shine.addColour (0.5, juce::Colour (down ? 0xffaeb0b3 : 0xffc4c6c9));
        g.setGradientFill (shine);
        g.fillEllipse (dome);
    }

    void paintSlideSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool)
    {
        constexpr auto margin = 4.0f;
        constexpr auto gripSpacing = 3.0f;

        g.setColour (slot);
        g.fillRoundedRectangle (bounds, 3.0f);

        const auto leverHeight = juce::jmax (0.0f, 0.45f * bounds.getHeight());
        // For a switch 40 pixels high, the lever is 18 high: when off its top sits at 4, and when
        // on it sits at 40 - 4 - 18 = 18.
        const juce::Rectangle<float> lever (bounds.getX() + margin,
                                            on ? bounds.getBottom() - margin - leverHeight : bounds.getY() + margin,
                                            juce::jmax (0.0f, bounds.getWidth() - 2.0f * margin),
                                            leverHeight);
        g.setGradientFill ({ juce::Colour (0xff5a5a5a), lever.getTopLeft(), juce::Colour (0xff222222), lever.getBottomLeft(), false });
        g.fillRoundedRectangle (lever, 2.0f);

        const auto gripLeft = lever.getX() + 2.0f, gripRight = lever.getRight() - 2.0f;
        if (gripLeft < gripRight)
        {
            g.setColour (juce::Colour (0x40ffffff));
            // Grip rows are drawn every 3 pixels from the lever's top, stopping 2 pixels short of
            // its bottom.
            for (auto row = lever.getY() + gripSpacing; row < lever.getBottom() - 2.0f; row += gripSpacing)
                g.drawHorizontalLine ((int) row, gripLeft, gripRight);
        }
    }

    void paintOutputSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool)
    {
        constexpr auto thumbSplit = 0.42f; // of the inner width: the left thumb is the narrower one
        constexpr auto monoWidth = 0.44f, stereoStart = 0.42f; // of the full width; the boxes overlap

        g.setColour (slot);
        g.fillRoundedRectangle (bounds, 0.5f * bounds.getHeight());

        const auto inner = bounds.reduced (3.0f);
        const auto split = thumbSplit * inner.getWidth();
        g.setColour (kSilver);
        // With an inner width of 100, the on thumb covers the left 42 and the off thumb covers the
        // right 58.
        g.fillRoundedRectangle (on ? inner.withWidth (split) : inner.withTrimmedLeft (split), 0.5f * inner.getHeight());

        g.setFont (plainFont (13.0f, true));
        // The chosen word is drawn in dark ink on the silver thumb, and the other word in silver
        // on the slot.
        g.setColour (on ? kInkDark : kSilver);
        g.drawText ("mono", bounds.withWidth (monoWidth * bounds.getWidth()), juce::Justification::centred, true);
        g.setColour (on ? kSilver : kInkDark);
        g.drawText ("stereo", bounds.withTrimmedLeft (stereoStart * bounds.getWidth()), juce::Justification::centred, true);
    }

    void led (juce::Graphics& g, juce::Point<float> centre, float radius, float brightness, juce::Colour colour)
    {
        constexpr auto glowRadii = 3.0f;

        if (brightness > 0.01f)
        {
            // The glow fades radially, from an alpha of 0.6 times the brightness at the centre to
            // nothing at three radii.
            g.setGradientFill ({ colour.withAlpha (0.6f * brightness), centre,
                                 colour.withAlpha (0.0f), centre.translated (glowRadii * radius, 0.0f), true });
            g.fillEllipse (circleBounds (centre, glowRadii * radius));
        }

        // At brightness 0 the body is the colour darkened by 2.8, and at 1 it is the colour
        // itself.
        g.setColour (colour.darker (2.8f).interpolatedWith (colour, brightness));
        g.fillEllipse (circleBounds (centre, radius));

        g.setColour (juce::Colours::white.withAlpha (0.15f + 0.45f * brightness));
        // A small highlight in the upper left grows stronger as the light brightens: alpha 0.15
        // when dark, up to 0.6 when fully lit.
        g.fillEllipse (centre.x - 0.5f * radius, centre.y - 0.6f * radius, 0.6f * radius, 0.45f * radius);
    }

    void paintFocusMark (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        constexpr auto thickness = 2.0f;

        // The ring is inset by half the stroke width, so the whole ring stays inside the bounds.
        const auto ring = bounds.reduced (0.5f * thickness);
        g.setColour (kOrange);
        // A corner radius of half the short side rounds the short sides fully.
        g.drawRoundedRectangle (ring, 0.5f * juce::jmin (ring.getWidth(), ring.getHeight()), thickness);
    }
}
