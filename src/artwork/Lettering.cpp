#include "artwork/Lettering.h"

#include "artwork/Shapes.h"

#include <cmath>
#include <vector>

namespace qx5
{
    juce::Font plainFont (float height, bool bold)
    {
        return juce::Font ("Helvetica Neue", height, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::Font roundedFont (float height)
    {
        return juce::Font ("Arial Rounded MT Bold", height, juce::Font::plain);
    }

    void textOnArc (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float radius, bool lower)
    {
        constexpr auto letterGap = 1.2f;

        // A circle without a radius has no room along it.
        if (! (radius > 0.0f))
            return;

        struct Letter
        {
            juce::Path outline; // centred on the middle of the letter's box
            float width;        // the room it takes along the circle
        };

        const auto font = plainFont (8.5f, true);
        std::vector<Letter> letters;
        auto total = 0.0f;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addCurtailedLineOfText (font, juce::String::charToString (p.getAndAdvance()), 0.0f, 0.0f, 1.0e10f, false);
            const auto box = glyphs.getBoundingBox (0, -1, true);

            Letter letter { {}, box.getWidth() + letterGap };
            for (auto& glyph : glyphs)
                glyph.createPath (letter.outline);
            letter.outline.applyTransform (juce::AffineTransform::translation (-box.getCentreX(), -box.getCentreY()));

            total += letter.width;
            letters.push_back (std::move (letter));
        }

        auto start = -total / 2.0f;

        for (const auto& letter : letters)
        {
            const auto middle = start + letter.width / 2.0f;
            start += letter.width;

            // Below the centre the text runs counter-clockwise so that it still reads left to right;
            // its letters turn by the same angle as above, which keeps them upright to the viewer.
            const auto turn = (lower ? -middle : middle) / radius;
            const auto angle = turn + (lower ? juce::MathConstants<float>::pi : 0.0f);

            g.fillPath (letter.outline, juce::AffineTransform::rotation (turn)
                                            .translated (centre.x + radius * std::sin (angle),
                                                         centre.y - radius * std::cos (angle)));
        }
    }

    void footRing (juce::Graphics& g, juce::Point<float> centre, const char* upperLabel, const char* lowerLabel)
    {
        constexpr auto labelRadius = 22.5f;
        g.setColour (juce::Colour (0xff3a3835));
        g.fillEllipse (circleBounds (centre, 34.0f));
        g.setColour (juce::Colour (0x80000000));
        g.fillEllipse (circleBounds (centre, 31.0f).translated (1.0f, 2.0f));
        chrome (g, circleBounds (centre, 31.0f));
        g.setColour (juce::Colour (0xff222222));
        g.fillEllipse (circleBounds (centre, 15.0f));

        g.setColour (juce::Colour (0xff2a2a2a));
        textOnArc (g, upperLabel, centre, labelRadius, false);
        textOnArc (g, lowerLabel, centre, labelRadius, true);
    }
}
