#include "artwork/Lettering.h"

#include "artwork/Shapes.h"

#include <EmbeddedFonts.h>

#include <cmath>
#include <vector>

namespace qx5
{
    namespace
    {
        // A face embedded in the plug-in, to stand in where a requested face is not installed, so
        // that the pedal looks the same on every machine. On Windows the framework registers a face
        // read from memory with GDI, which finds it only by the family name and weight that the
        // face gives GDI (not by the full name the framework asks for): there the stand-in is asked
        // for by those, while the typeface read from memory keeps the registration alive.
        struct StandIn
        {
            juce::Typeface::Ptr typeface;
            const char* gdiFamily;
            bool gdiBold;
        };

        StandIn embedded (const char* data, int size, const char* gdiFamily, bool gdiBold)
        {
            return { juce::Typeface::createSystemTypefaceFor (data, (size_t) size), gdiFamily, gdiBold };
        }

        bool isInstalled (const juce::String& family)
        {
            static const auto installed = juce::Font::findAllTypefaceNames();
            return installed.contains (family);
        }

        juce::Font::FontStyleFlags styleFlags (bool bold) { return bold ? juce::Font::bold : juce::Font::plain; }

        // The requested face in the requested style where the machine has it, otherwise the
        // stand-in, which already is in that style. The one place that builds the lettering's fonts
        // the way the framework of this build (7.0.5) takes them.
        juce::Font face (const juce::String& requested, float height, bool bold, const StandIn& standIn)
        {
            if (isInstalled (requested))
                return juce::Font (requested, height, styleFlags (bold));

           #if JUCE_WINDOWS
            return juce::Font (standIn.gdiFamily, height, styleFlags (standIn.gdiBold));
           #else
            return juce::Font (standIn.typeface).withHeight (height);
           #endif
        }
    }

    juce::Font plainFont (float height, bool bold)
    {
        static const auto regular = embedded (fonts::texgyreherosregular_otf, fonts::texgyreherosregular_otfSize, "TeXGyreHeros", false);
        static const auto heavy = embedded (fonts::texgyreherosbold_otf, fonts::texgyreherosbold_otfSize, "TeXGyreHeros", true);
        return face ("Helvetica Neue", height, bold, bold ? heavy : regular);
    }

    juce::Font roundedFont (float height)
    {
        // The requested face is heavy in its plain style; so is the stand-in, whose weight (800) GDI
        // comes closest to when asked for bold.
        static const auto heavy = embedded (fonts::DosisExtraBold_otf, fonts::DosisExtraBold_otfSize, "Dosis", true);
        return face ("Arial Rounded MT Bold", height, false, heavy);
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
