#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <functional>

// Draws into a new transparent ARGB image of width x height editor pixels, magnified by scale so
// that small shapes can be probed away from their anti-aliased edges.
inline juce::Image drawn (int width, int height, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

// The pixel under the point p given in editor pixels, in an image drawn at scale.
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p, float scale = 1.0f)
{
    return image.getPixelAt ((int) std::floor (p.x * scale), (int) std::floor (p.y * scale));
}

inline bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// True when both images hold the same pixels, those inside the area left out excepted.
inline bool identical (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> leftOut = {})
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    const auto sameRun = [&] (int y, int fromX, int toX)
    {
        const auto offset = (size_t) (fromX * pa.pixelStride);
        return fromX >= toX
            || std::memcmp (pa.getLinePointer (y) + offset, pb.getLinePointer (y) + offset, (size_t) ((toX - fromX) * pa.pixelStride)) == 0;
    };

    const auto skipped = leftOut.getIntersection (a.getBounds());
    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto rowSkipped = y >= skipped.getY() && y < skipped.getBottom();
        if (! (rowSkipped ? sameRun (y, 0, skipped.getX()) && sameRun (y, skipped.getRight(), a.getWidth())
                          : sameRun (y, 0, a.getWidth())))
            return false;
    }
    return true;
}

// The bounds of every pixel whose alpha is above the threshold, in image pixels.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int alphaAbove = 0)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > alphaAbove)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

namespace juce
{
    // Lets the test framework print colours and rectangles in its failure messages.
    inline std::ostream& operator<< (std::ostream& out, Colour c) { return out << c.toDisplayString (true); }
    inline std::ostream& operator<< (std::ostream& out, Rectangle<int> r) { return out << r.toString(); }
}
