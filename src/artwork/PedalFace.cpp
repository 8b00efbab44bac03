/*
 * Paints the pedal's whole face once into an image at kFaceScale times its drawing size.
 * renderPedalFace lays down the background, the body's shadow and gradient, then specks, chips and
 * the control panel, and finishes with the light bezels, foot rings and bottom line of text. All
 * random marks come from one generator seeded with a fixed value, so every render draws the same
 * marks; adding, removing or reordering any random draw changes every mark drawn after it. The
 * panel and its printing are drawn through an origin raised by 78 pixels, while everything after
 * paintPanel uses the body's own coordinates.
 */
#include "artwork/PedalFace.h"

#include "artwork/Lettering.h"
#include "artwork/Palette.h"
#include "artwork/Shapes.h"

#include <cmath>
#include <initializer_list>

namespace qx5
{
    namespace
    {
        // The one seed of the generator that the specks, chips, grain and stains all draw from in
        // turn.
        constexpr juce::int64 seed = 1975;

        // The body's outline and the corners of its rounded rectangle.
        const juce::Rectangle<float> body { 12.0f, 6.0f, 876.0f, 302.0f };
        // Used for the body's shadow, its fill and the chips' clip outline alike, so the chips
        // stop exactly at the body's rounded edge.
        constexpr auto bodyCorner = 30.0f;

        // The panel and everything printed on it are drawn this much higher than their coordinates.
        constexpr int panelOffset = -78;

        const juce::Colour plateInk { 0xffd8d6cf }; // light printing on the dark dial plates and power strip
        const juce::Colour darkPlate { 0xff2a2a2a }; // dial plates, vibrato bar and ring labels

        // One piece of text with its own font, colour, box and justification.
        struct Label
        {
            juce::String text;
            juce::Font font;
            juce::Colour colour;
            juce::Rectangle<float> box;
            juce::Justification justification;
        };

        // Draws in list order and sets font and colour per label, so g is left with the last
        // label's colour; the final true lets drawText end text too wide for its box with an
        // ellipsis.
        void drawLabels (juce::Graphics& g, std::initializer_list<Label> labels)
        {
            for (const auto& label : labels)
            {
                g.setFont (label.font);
                g.setColour (label.colour);
                g.drawText (label.text, label.box, label.justification, true);
            }
        }

        // Eleven dots on a circle around centre, from 7:30 round the top to 4:30, 27 degrees apart.
        void dialDots (juce::Graphics& g, juce::Point<float> centre, float radius, float diameter, juce::Colour colour)
        {
            g.setColour (colour);
            for (int k = 0; k <= 10; ++k)
            {
                // k = 0 gives -135 degrees (7:30) and k = 10 gives 135 degrees (4:30); sin for x
                // and -cos for y put 0 degrees at 12 o'clock and turn clockwise, because y grows
                // downwards.
                const auto a = juce::degreesToRadians (-135.0f + 27.0f * (float) k);
                // circleBounds takes a radius, hence half the diameter.
                g.fillEllipse (circleBounds (centre + juce::Point<float> (std::sin (a), -std::cos (a)) * radius, diameter / 2.0f));
            }
        }

        // Paint chips along the body's edges and over it, with their shadows, clipped to the body.
        void paintChips (juce::Graphics& g, juce::Random& random)
        {
            constexpr int chips = 130;
            constexpr auto edgeShare = 0.6f;           // the share of chips that sit in an edge band
            constexpr auto rowBand = 14.0f, columnBand = 22.0f; // the bands' depths at top and bottom, left and right
            constexpr auto shadowOffset = 0.8f;

            // The saved state ends the clip to the body's outline when this returns, so the panel
            // drawn next is not clipped by it.
            const juce::Graphics::ScopedSaveState saved (g);
            juce::Path outline;
            outline.addRoundedRectangle (body, bodyCorner);
            g.reduceClipRegion (outline);

            for (int i = 0; i < chips; ++i)
            {
                float x, y;

                // About 60% of chips land in an edge band, the rest anywhere in the body's box.
                if (random.nextFloat() < edgeShare)
                {
                    // Side 0 is the top, 1 the bottom, 2 the left, 3 the right; t runs along the
                    // edge and d goes into the band, at most 14 deep at top and bottom and 22 at
                    // the sides.
                    const auto side = random.nextInt (4);
                    const auto t = random.nextFloat();
                    const auto d = random.nextFloat();

                    switch (side)
                    {
                        case 0:  x = body.getX() + body.getWidth() * t; y = body.getY() + rowBand * d; break;
                        case 1:  x = body.getX() + body.getWidth() * t; y = body.getBottom() - rowBand * d; break;
                        case 2:  x = body.getX() + columnBand * d; y = body.getY() + body.getHeight() * t; break;
                        default: x = body.getRight() - columnBand * d; y = body.getY() + body.getHeight() * t; break;
                    }
                }
                else
                {
                    x = body.getX() + body.getWidth() * random.nextFloat();
                    y = body.getY() + body.getHeight() * random.nextFloat();
                }

                const auto u = random.nextFloat();
                // The fourth power keeps most chips small: u = 0.5 gives 1 + 9 * 0.0625 = 1.5625,
                // and only u near 1 approaches 10.
                const auto size = 1.0f + 9.0f * u * u * u * u; // mostly small, up to just under 10

                // The shadow goes first, 0.8 down and right, so the chip drawn over it leaves only
                // a thin dark edge showing.
                chipShape (g, random, x + shadowOffset, y + shadowOffset, size, juce::Colour (0x30000000));
                // Chips are 45% to 85% opaque.
                const auto alpha = 0.45f + 0.4f * random.nextFloat();
                chipShape (g, random, x, y, size, kChip.withAlpha (alpha));
            }
        }

        // The panel's grain: faint, almost horizontal strokes that never pass its right edge.
        void paintBrushedLines (juce::Graphics& g, juce::Random& random)
        {
            constexpr int lines = 260;

            for (int i = 0; i < lines; ++i)
            {
                const auto y = kPanel.getY() + kPanel.getHeight() * random.nextFloat();
                const auto x = kPanel.getX() + kPanel.getWidth() * random.nextFloat();
                // A stroke is 10 to 130 long before clamping; one that starts near the right edge
                // is cut short there.
                const auto x2 = juce::jmin (x + 10.0f + 120.0f * random.nextFloat(), kPanel.getRight());
                // An alpha of 0x0f is about 6%, so each stroke is barely visible alone and the
                // grain builds up from overlaps.
                g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha ((juce::uint8) 0x0f));
                // The end lies within one pixel above or below the start, so strokes tilt only
                // slightly.
                const auto y2 = y + 2.0f * random.nextFloat() - 1.0f;
                g.drawLine (x, y, x2, y2, 0.8f);
            }
        }

        // Faint oval stains over the panel.
        void paintStains (juce::Graphics& g, juce::Random& random)
        {
            constexpr int stains = 90;

            for (int i = 0; i < stains; ++i)
            {
                g.setColour (juce::Colour (0xff8f8b80).withAlpha (0.08f + 0.12f * random.nextFloat()));
                const auto size = 2.0f + 9.0f * random.nextFloat();
                const auto x = kPanel.getX() + kPanel.getWidth() * random.nextFloat();
                const auto y = kPanel.getY() + kPanel.getHeight() * random.nextFloat();
                // The position is the oval's top-left corner and the oval is 1.4 times as wide as
                // tall, so a stain starting near the right or bottom edge can reach up to 15.4 or
                // 11 past the panel.
                g.fillEllipse (x, y, 1.4f * size, size);
            }
        }

        void paintPanel (juce::Graphics& g, juce::Random& random)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // With the origin at -78 everything here is given in kPanel's coordinates: the plate's
            // top at 104 lands at 26 in the image. The saved state restores the origin for the
            // bezels and rings.
            g.setOrigin ({ 0, panelOffset });

            g.setColour (juce::Colour (0xff2c2a27));
            // The dark border runs 14 beyond the plate at the sides and 12 above and below.
            g.fillRoundedRectangle (kPanel.expanded (14.0f, 12.0f), 14.0f);
            g.setGradientFill ({ juce::Colour (0xffe4e3de), kPanel.getTopLeft(), juce::Colour (0xffbcbab4), kPanel.getBottomRight(), false });
            g.fillRoundedRectangle (kPanel, 4.0f);

            // Grain and stains go on after the plate's fill and before the printing, so the
            // printing sits on top of them.
            paintBrushedLines (g, random);
            paintStains (g, random);

            // The input switch's frame, labels and screws.
            g.setColour (kInkDark);
            // The frame shares its box with the "input" label drawn into it.
            g.drawRoundedRectangle ({ 112.0f, 116.0f, 46.0f, 20.0f }, 10.0f, 1.6f);
            drawLabels (g, { { "input", plainFont (14.0f, true), kInkDark, { 112.0f, 116.0f, 46.0f, 20.0f }, juce::Justification::centred },
                             { "high", plainFont (14.0f, true), kInkDark, { 150.0f, 172.0f, 40.0f, 16.0f }, juce::Justification::centredLeft },
                             { "low", plainFont (14.0f, true), kInkDark, { 150.0f, 208.0f, 40.0f, 16.0f }, juce::Justification::centredLeft } });

            // Two screws, each a 12-pixel disc with a slot across its middle.
            for (const auto screwTop : { 146.0f, 240.0f })
            {
                g.setColour (juce::Colour (0xff6d5a4c));
                g.fillEllipse (127.0f, screwTop, 12.0f, 12.0f);
                g.setColour (juce::Colour (0xff3a2d24));
                g.drawLine (129.0f, screwTop + 6.0f, 137.0f, screwTop + 6.0f, 1.4f);
            }

            // The level knob's dial and labels, with the peak light's label.
            dialDots (g, { 262.0f, 192.0f }, 46.0f, 3.0f, kInkDark);
            drawLabels (g, { { "level", plainFont (19.0f, true), kInkDark, { 212.0f, 236.0f, 100.0f, 20.0f }, juce::Justification::centred },
                             { "control", plainFont (14.0f, false), kInkDark, { 212.0f, 254.0f, 100.0f, 16.0f }, juce::Justification::centred },
                             { "peak level", plainFont (14.0f, false), kInkDark, { 223.0f, 271.0f, 100.0f, 16.0f }, juce::Justification::centredLeft } });

            // The maker's mark: a monogram in an orange box, the maker's word under it.
            const juce::String maker ("VELMOR");
            g.setColour (kOrange);
            g.drawRect (juce::Rectangle<float> (322.0f, 166.0f, 40.0f, 44.0f), 2.6f);
            // The monogram is the word's first letter in lower case, in the rounded face.
            drawLabels (g, { { maker.substring (0, 1).toLowerCase(), roundedFont (34.0f), kOrange, { 322.0f, 163.0f, 40.0f, 44.0f }, juce::Justification::centred },
                             { maker, plainFont (9.0f, true), kInkDark, { 312.0f, 213.0f, 60.0f, 10.0f }, juce::Justification::centred } });

            // The dark dial plates of the intensity, depth and rate knobs; the bar joins the last two.
            g.setColour (darkPlate);
            // The bar is drawn before the plates so that the two plates it joins cover its ends;
            // it runs between their centres, 7 above and below y = 192.
            g.fillRect (600.0f, 185.0f, 122.0f, 14.0f);
            for (const auto plateCentre : { juce::Point<float> (452.0f, 192.0f), { 600.0f, 192.0f }, { 722.0f, 192.0f } })
            {
                g.setColour (darkPlate);
                g.fillEllipse (circleBounds (plateCentre, 56.0f));
                // Dots at radius 49 lie inside the 56-radius plate, in the light ink.
                dialDots (g, plateCentre, 49.0f, 3.2f, plateInk);
            }
            drawLabels (g, { { "chorus", plainFont (21.0f, true), kInkDark, { 392.0f, 106.0f, 120.0f, 22.0f }, juce::Justification::centred },
                             { "intensity", plainFont (14.0f, false), kInkDark, { 392.0f, 124.0f, 120.0f, 14.0f }, juce::Justification::centred },
                             { "vibrato", plainFont (19.0f, true), kInkDark, { 611.0f, 106.0f, 100.0f, 22.0f }, juce::Justification::centred } });

            // The bracket over the vibrato pair, open in the middle for its word.
            g.setColour (kInkDark);
            // The bracket's top runs in from each end only to 623 and from 699, leaving the gap
            // for "vibrato"; the short drops at 600 and 722 sit over the depth and rate knobs.
            for (const auto& stroke : { juce::Line<float> (600.0f, 117.0f, 623.0f, 117.0f), { 600.0f, 117.0f, 600.0f, 124.0f },
                                        { 699.0f, 117.0f, 722.0f, 117.0f }, { 722.0f, 117.0f, 722.0f, 124.0f } })
                g.drawLine (stroke, 1.6f);
            drawLabels (g, { { "depth", plainFont (14.0f, false), kInkDark, { 560.0f, 122.0f, 80.0f, 14.0f }, juce::Justification::centred },
                             { "rate", plainFont (14.0f, false), kInkDark, { 682.0f, 122.0f, 80.0f, 14.0f }, juce::Justification::centred } });

            drawLabels (g, { { "QX-5", roundedFont (38.0f), kOrange, { 352.0f, 252.0f, 120.0f, 44.0f }, juce::Justification::centredLeft },
                             { "Ondaveil", roundedFont (31.0f), kOrange, { 470.0f, 255.0f, 330.0f, 40.0f }, juce::Justification::centredLeft } });

            // The power strip: its channel, the light's window and the window's top.
            g.setColour (juce::Colour (0xff1c1c1c));
            g.fillRoundedRectangle ({ 826.0f, 116.0f, 34.0f, 156.0f }, 6.0f);
            g.setColour (juce::Colour (0xff2e2e2e));
            g.fillRoundedRectangle ({ 832.0f, 132.0f, 22.0f, 56.0f }, 3.0f);
            g.setColour (juce::Colour (0xff454545));
            // The lighter top covers the upper 22 pixels of the 56-pixel window.
            g.fillRoundedRectangle ({ 832.0f, 132.0f, 22.0f, 22.0f }, 3.0f);
            drawLabels (g, { { "power", plainFont (13.0f, true), plateInk, { 818.0f, 248.0f, 50.0f, 16.0f }, juce::Justification::centred } });
        }
    }

    // Scatters 4500 faint specks over the body's bounding box, each white or black at 5% to 10%
    // opacity.
    void paintSpecks (juce::Graphics& g, juce::Random& random)
    {
        constexpr int specks = 4500;
        constexpr auto diameter = 2.2f;

        for (int i = 0; i < specks; ++i)
        {
            const auto x = body.getX() + body.getWidth() * random.nextFloat();
            const auto y = body.getY() + body.getHeight() * random.nextFloat();
            const auto base = random.nextBool() ? juce::Colours::white : juce::Colours::black;
            g.setColour (base.withAlpha (0.05f + 0.05f * random.nextFloat()));
            g.fillEllipse (x, y, diameter, diameter);
        }
    }

    // A polygon of 7 to 11 corners at evenly spaced angles around (x, y), each at 45% to 100% of
    // size from it and stretched 1.3 times sideways; it takes one random draw for the count and
    // one per corner.
    void chipShape (juce::Graphics& g, juce::Random& random, float x, float y, float size, juce::Colour colour)
    {
        constexpr auto stretch = 1.3f; // chips are wider than they are tall

        const auto corners = 7 + random.nextInt (5);
        juce::Path chip;

        for (int i = 0; i < corners; ++i)
        {
            const auto reach = (0.45f + 0.55f * random.nextFloat()) * size;
            // The angles only increase, so the outline never crosses itself whatever the reaches.
            const auto theta = juce::MathConstants<float>::twoPi * (float) i / (float) corners;
            const juce::Point<float> corner (x + stretch * reach * std::cos (theta), y + reach * std::sin (theta));

            if (i == 0)
                chip.startNewSubPath (corner);
            else
                chip.lineTo (corner);
        }

        chip.closeSubPath();
        g.setColour (colour);
        g.fillPath (chip);
    }

    juce::Image renderPedalFace()
    {
        // The cleared image is kFaceScale times the face's size, and the scale transform lets all
        // drawing use face coordinates.
        juce::Image image (juce::Image::ARGB, kFaceWidth * kFaceScale, kFaceHeight * kFaceScale, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) kFaceScale));
        juce::Random random (seed);

        g.fillAll (juce::Colour (0xff242322));

        g.setColour (juce::Colour (0x8c000000));
        // The body's shadow sits 4 pixels lower, at about 55% black.
        g.fillRoundedRectangle (body.translated (0.0f, 4.0f), bodyCorner);
        // A vertical gradient from lighter paint at the body's top to darker at its bottom; x is
        // fixed at 0, so it does not change across the width.
        g.setGradientFill ({ kHammer.brighter (0.15f), 0.0f, body.getY(), kHammer.darker (0.25f), 0.0f, body.getBottom(), false });
        g.fillRoundedRectangle (body, bodyCorner);

        // This order fixes which random draws each step gets: specks, then chips, then the panel's
        // grain and stains.
        paintSpecks (g, random);
        paintChips (g, random);
        paintPanel (g, random);

        // The bezels of the effect and mode lights.
        for (const auto bezelCentre : { juce::Point<float> (150.0f, 272.0f), { 750.0f, 272.0f } })
        {
            g.setColour (juce::Colour (0xff3a3835));
            // A 14-radius ring around a 10-radius dark well.
            g.fillEllipse (circleBounds (bezelCentre, 14.0f));
            g.setColour (juce::Colour (0xff1c1b1a));
            g.fillEllipse (circleBounds (bezelCentre, 10.0f));
        }

        // The rings are drawn after the panel, in body coordinates, so no offset applies to their
        // centres.
        footRing (g, { 210.0f, 272.0f }, "EFFECT", "NORMAL");
        footRing (g, { 690.0f, 272.0f }, "VIBRATO", "CHORUS");

        // Drawn without the panel's offset, in the body's own coordinates.
        drawLabels (g, { { "WWW.VELMOR-AUDIO.IT", plainFont (14.0f, true), juce::Colour (0xccd6d3cb), { 330.0f, 262.0f, 240.0f, 20.0f }, juce::Justification::centred } });

        return image;
    }
}
