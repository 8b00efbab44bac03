// The pedal face: the chrome disc, the lettering along the foot rings and the procedural background.
#include "Pixels.h"
#include "TestSupport.h"

#include "artwork/Lettering.h"
#include "artwork/PedalFace.h"
#include "artwork/Shapes.h"

namespace
{
   #if JUCE_WINDOWS
    // The face GDI really selects when asked for this family and weight.
    juce::String faceGdiDraws (const juce::String& family, bool bold)
    {
        const auto dc = CreateCompatibleDC (nullptr);
        const auto font = CreateFontW (-32, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                       OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH,
                                       family.toWideCharPointer());
        const auto previous = SelectObject (dc, font);
        wchar_t face[LF_FACESIZE] {};
        GetTextFaceW (dc, LF_FACESIZE, face);
        SelectObject (dc, previous);
        DeleteObject (font);
        DeleteDC (dc);
        return juce::String (face);
    }
   #endif

    constexpr float zoom = 4.0f;
    const juce::Point<float> ringCentre { 50.0f, 50.0f };
    constexpr float ringRadius = 30.0f;

    juce::Image arcText (const juce::String& text, bool lower, float radius = ringRadius)
    {
        return drawn (100, 100, zoom, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            qx5::textOnArc (g, text, ringCentre, radius, lower);
        });
    }

    // The middle of the ink, in editor pixels.
    juce::Point<float> inkCentre (const juce::Image& image)
    {
        return inkBounds (image, 40).toFloat().getCentre() / zoom;
    }

    // The row of the ink's box that holds the most ink, from 0 (top) to 1 (bottom).
    float heaviestRow (const juce::Image& image)
    {
        const auto ink = inkBounds (image, 40);
        auto best = ink.getY(), bestCount = -1;
        for (int y = ink.getY(); y < ink.getBottom(); ++y)
        {
            int count = 0;
            for (int x = ink.getX(); x < ink.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            if (count > bestCount)
                std::tie (best, bestCount) = std::tie (y, count);
        }
        return (float) (best - ink.getY()) / (float) ink.getHeight();
    }
}

TEST (Shapes, ChromeDiscWithoutRoomDrawsNothing)
{
    EXPECT_TRUE (inkBounds (drawn (10, 10, zoom, [] (juce::Graphics& g) { qx5::chrome (g, { 5.0f, 5.0f, 0.0f, 0.0f }); })).isEmpty());
}

TEST (Lettering, FacesAreTheRequestedOnesOrTheEmbeddedStandIns)
{
    // Where the machine lacks a requested face (as the test machines do), the face embedded in the
    // plug-in stands in, in the style asked for. On Windows the stand-in goes by the family name and
    // weight GDI knows it by, and GDI must really find it there: it would draw a substitute
    // silently, under its own name.
    struct Case { juce::Font font; const char* requested; const char* standIn; const char* standInStyle; bool bold; };
   #if JUCE_WINDOWS
    const Case cases[] = {
        { qx5::plainFont (14.0f, false), "Helvetica Neue", "TeXGyreHeros", "Regular", false },
        { qx5::plainFont (8.5f, true), "Helvetica Neue", "TeXGyreHeros", "Bold", true },
        { qx5::roundedFont (34.0f), "Arial Rounded MT Bold", "Dosis", "Bold", false },
    };
   #else
    const Case cases[] = {
        { qx5::plainFont (14.0f, false), "Helvetica Neue", "TeX Gyre Heros", "Regular", false },
        { qx5::plainFont (8.5f, true), "Helvetica Neue", "TeX Gyre Heros", "Bold", true },
        { qx5::roundedFont (34.0f), "Arial Rounded MT Bold", "Dosis", "ExtraBold", false },
    };
   #endif
    const auto installed = juce::Font::findAllTypefaceNames();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.requested) + (c.bold ? " bold" : ""));
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);

        if (installed.contains (c.requested))
        {
            EXPECT_EQ (typeface->getName(), c.requested);
            EXPECT_EQ (c.font.isBold(), c.bold);
            continue;
        }

        EXPECT_EQ (typeface->getName(), c.standIn);
        EXPECT_EQ (typeface->getStyle(), c.standInStyle);
       #if JUCE_WINDOWS
        EXPECT_EQ (faceGdiDraws (c.standIn, juce::String (c.standInStyle) == "Bold"), c.standIn);
       #endif
    }
}

TEST (Lettering, BoldLabelsAreHeavierThanPlainOnes)
{
    // The ink of a word, in whole pixels' worth of alpha per letter.
    const auto inkPerLetter = [] (const juce::String& word, const juce::Font& font)
    {
        const auto image = drawn (200, 40, zoom, [&] (juce::Graphics& g)
        {
            g.setFont (font);
            g.setColour (juce::Colours::black);
            g.drawText (word, juce::Rectangle<float> (200.0f, 40.0f), juce::Justification::centred, false);
        });
        auto ink = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getFloatAlpha();
        return ink / word.length();
    };

    for (const auto height : { 8.5f, 14.0f, 21.0f })
        for (const auto* word : { "input", "chorus", "EFFECT" })
        {
            const auto plain = inkPerLetter (word, qx5::plainFont (height, false));
            EXPECT_GT (inkPerLetter (word, qx5::plainFont (height, true)), 1.3 * plain) << word << " at " << height;
        }
}

TEST (Lettering, NothingToSetDrawsNothing)
{
    struct Case { const char* text; float radius; };
    for (const auto& c : { Case { "", ringRadius }, Case { " ", ringRadius }, Case { "AB", 0.0f }, Case { "AB", -5.0f } })
        for (const bool lower : { false, true })
            EXPECT_TRUE (inkBounds (arcText (c.text, lower, c.radius)).isEmpty())
                << "'" << c.text << "' at radius " << c.radius << (lower ? " below" : " above");
}

TEST (Lettering, SingleLetterSitsUprightOnTwelveOrSix)
{
    for (const bool lower : { false, true })
    {
        SCOPED_TRACE (lower ? "below" : "above");
        const auto image = arcText ("T", lower);
        const auto middle = inkCentre (image);

        EXPECT_NEAR (middle.x, ringCentre.x, 0.5f);
        // The letter's box, not its ink, is centred on the circle: allow for the face's ascent.
        EXPECT_NEAR (middle.y, ringCentre.y + (lower ? ringRadius : -ringRadius), 2.5f);
        // The bar of the T is at the top of its ink: the letter stands upright to the viewer.
        EXPECT_LT (heaviestRow (image), 0.25f);
    }
}

TEST (Lettering, BothTextsReadLeftToRight)
{
    // A space takes room along the circle and draws no ink, so it pushes the letter to one side.
    for (const bool lower : { false, true })
    {
        SCOPED_TRACE (lower ? "below" : "above");
        EXPECT_LT (inkCentre (arcText ("T ", lower)).x, ringCentre.x - 1.0f);
        EXPECT_GT (inkCentre (arcText (" T", lower)).x, ringCentre.x + 1.0f);
    }
}

TEST (Lettering, TextOnArcLeavesFontAndColourAlone)
{
    const auto font = qx5::roundedFont (30.0f);
    const auto image = drawn (100, 100, 1.0f, [&] (juce::Graphics& g)
    {
        g.setFont (font);
        g.setColour (juce::Colours::blue);
        qx5::textOnArc (g, "CHORUS", ringCentre, ringRadius, true);
        EXPECT_EQ (g.getCurrentFont(), font);
        g.fillRect (0, 0, 10, 10);
    });
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::blue);
}

TEST (Lettering, FootRingHasCollarChromeHoleAndBothLabels)
{
    const auto image = drawn (100, 100, zoom, [] (juce::Graphics& g)
    {
        qx5::footRing (g, ringCentre, "VIBRATO", "CHORUS");
        g.fillRect (0, 0, 5, 5); // in the colour footRing leaves behind
    });
    const auto at = [&] (float dx, float dy) { return pixelAt (image, ringCentre.translated (dx, dy), zoom); };

    EXPECT_EQ (pixelAt (image, { 2.0f, 2.0f }, zoom), juce::Colour (0xff2a2a2a));
    EXPECT_EQ (at (0.0f, 0.0f), juce::Colour (0xff222222));  // the hole
    EXPECT_EQ (at (-33.0f, 0.0f), juce::Colour (0xff3a3835)); // the collar, clear of the shadow

    const auto band = at (27.0f, 0.0f); // chrome at 3 o'clock, where no label runs
    EXPECT_GT (band.getBrightness(), 0.5f);
    EXPECT_LT (band.getSaturation(), 0.1f);

    // Dark letters on the chrome band above and below the hole.
    for (const float side : { -1.0f, 1.0f })
    {
        int dark = 0;
        for (float dx = -15.0f; dx <= 15.0f; dx += 0.25f)
            for (float r = 18.0f; r <= 27.0f; r += 0.25f)
                dark += at (dx, side * r).getBrightness() < 0.3f ? 1 : 0;
        EXPECT_GT (dark, 50) << (side < 0 ? "upper label" : "lower label");
    }
}

TEST (PedalFace, EveryRenderingIsTheSameOpaqueImage)
{
    const auto first = qx5::renderPedalFace();
    const auto second = qx5::renderPedalFace();

    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 1800, 632));
    EXPECT_EQ (first.getFormat(), juce::Image::ARGB);
    EXPECT_TRUE (identical (first, second));
    EXPECT_EQ (inkBounds (first, 254), first.getBounds());
}

TEST (PedalFace, FirstSpecksOfTheSeed)
{
    juce::Random random (1975);
    const auto specks = drawn (900, 316, 2.0f, [&] (juce::Graphics& g) { qx5::paintSpecks (g, random); });

    // The middles of the first two specks' boxes.
    const auto first = pixelAt (specks, { 166.98f + 1.1f, 206.03f + 1.1f }, 2.0f);
    EXPECT_TRUE (sameColour (first, juce::Colours::black.withAlpha ((juce::uint8) 13), 1)) << first;
    const auto second = pixelAt (specks, { 35.82f + 1.1f, 278.20f + 1.1f }, 2.0f);
    EXPECT_EQ (second.getRed() + second.getGreen() + second.getBlue(), 0) << second;
    EXPECT_GT (second.getAlpha(), 0) << second;
}

TEST (PedalFace, PanelIsDrawnSeventyEightPixelsHigher)
{
    const auto face = qx5::renderPedalFace();
    const auto at = [&] (float x, float y) { return pixelAt (face, { x, y }, 2.0f); };

    EXPECT_EQ (at (452.0f, 114.0f), juce::Colour (0xff2a2a2a)); // the intensity dial plate's middle
    EXPECT_NE (at (452.0f, 192.0f), juce::Colour (0xff2a2a2a));
    EXPECT_EQ (at (450.0f, 20.0f), juce::Colour (0xff2c2a27));  // the recess above the plate
    EXPECT_EQ (at (843.0f, 150.0f), juce::Colour (0xff1c1c1c)); // the power strip around the power light

    // The light bezels below the panel are not moved.
    EXPECT_EQ (at (150.0f, 272.0f), juce::Colour (0xff1c1b1a));
    EXPECT_EQ (at (750.0f, 272.0f), juce::Colour (0xff1c1b1a));
}

TEST (PedalFace, ChorusAndIntensityDoNotTouch)
{
    // The rows of the image above the intensity knob's dial plate, between x 392 and 512 in the
    // editor, that hold any of the panel's dark ink: "chorus", then "intensity" under it.
    const auto face = qx5::renderPedalFace();
    std::vector<int> inkRows;
    for (int y = 2 * 26; y < 2 * 58; ++y)
        for (int x = 2 * 392; x < 2 * 512; ++x)
            if (face.getPixelAt (x, y).getBrightness() < 0.45f)
            {
                inkRows.push_back (y);
                break;
            }

    // Two runs of rows with a clear gap between them: at least two editor pixels.
    std::vector<std::pair<int, int>> runs;
    for (const auto y : inkRows)
        if (runs.empty() || y > runs.back().second + 1)
            runs.emplace_back (y, y);
        else
            runs.back().second = y;

    ASSERT_EQ (runs.size(), 2u);
    EXPECT_GE (runs[1].first - runs[0].second - 1, 4) << "chorus ends on row " << runs[0].second << ", intensity starts on row " << runs[1].first;
}

TEST (PedalFace, ChipsStayInsideTheBodyOutline)
{
    const auto face = qx5::renderPedalFace();

    // Outside the body there is only the backdrop, the body's shadow and faint specks; a chip's
    // bare metal would be far brighter.
    juce::Path bodyOutline;
    bodyOutline.addRoundedRectangle (juce::Rectangle<float> (12.0f, 6.0f, 876.0f, 302.0f).expanded (0.5f), 30.5f);
    const juce::Rectangle<float> clearlyInside (44.0f, 38.0f, 812.0f, 238.0f);

    int checked = 0;
    for (int y = 0; y < face.getHeight(); ++y)
        for (int x = 0; x < face.getWidth(); ++x)
        {
            const juce::Point<float> p ((float) x / 2.0f + 0.25f, (float) y / 2.0f + 0.25f);
            if (clearlyInside.contains (p) || bodyOutline.contains (p))
                continue;
            ++checked;
            ASSERT_LT (face.getPixelAt (x, y).getBrightness(), 0.35f) << "at " << p.toString();
        }
    EXPECT_GT (checked, 10000);
}
