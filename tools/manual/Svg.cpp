/*
 * Writes the manual's figures as standalone SVG text. A line plot is drawn on a fixed 720 by 340
 * canvas as a grid, tick values, axis titles, curves and a legend. A marked picture embeds the
 * pedal's PNG as base64 between two margins and joins each part's name to an outline of the part.
 * Shared helpers write the document head, text and lines; every caller's string passes through
 * escaped, and every coordinate is written with one decimal.
 */
#include "Svg.h"

#include <algorithm>
#include <cmath>

namespace qx5::manual
{

namespace
{
    constexpr auto kFonts = "'DejaVu Sans', 'Helvetica Neue', Helvetica, Arial, sans-serif";
    constexpr auto kInk = "#222222";
    constexpr auto kMarkColour = "#e2601e"; // the pedal's own orange

    // One decimal place: 12.345 is written as "12.3".
    juce::String number (double value) { return juce::String (value, 1); }

    juce::String svgStart (int width, int height, const juce::String& description)
    {
        // The xlink namespace is declared for the xlink:href that marked pictures use for their
        // image.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "width=\"" + juce::String (width) + "\" height=\"" + juce::String (height) + "\" viewBox=\"0 0 "
               + juce::String (width) + " " + juce::String (height) + "\" role=\"img\" font-family=\"" + kFonts + "\">\n"
               "<title>" + escaped (description) + "</title>\n";
    }

    juce::String text (double x, double y, const juce::String& content, const juce::String& attributes = {})
    {
        return "<text x=\"" + number (x) + "\" y=\"" + number (y) + "\"" + (attributes.isEmpty() ? "" : " " + attributes) + ">"
               + escaped (content) + "</text>\n";
    }

    juce::String line (juce::Point<double> from, juce::Point<double> to)
    {
        return "<line x1=\"" + number (from.x) + "\" y1=\"" + number (from.y) + "\" x2=\"" + number (to.x) + "\" y2=\""
               + number (to.y) + "\"/>\n";
    }

    // Colours and dashes that stay apart for readers who see colours differently, and in grey.
    struct CurveStyle { const char* colour; const char* dashes; };
    constexpr CurveStyle kCurveStyles[] = { { "#0072b2", "none" }, { "#d55e00", "9 4" }, { "#009e73", "2 3" } };
}

juce::String escaped (const juce::String& text)
{
    // The ampersand is replaced first, so the entities added afterwards are not escaped again: "<"
    // becomes "&lt;", not "&amp;lt;".
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String toSvg (const LinePlot& plot)
{
    constexpr int width = 720, height = 340;
    // This leaves 70 units on the left for the tick values and the rotated title, 44 at the top
    // for the legend at y 20, and 50 below the area's bottom at 290 for the tick values and the x
    // title at 332.
    const juce::Rectangle<double> area (70.0, 44.0, 630.0, 246.0);

    const auto xOf = [&] (double x) {
        // On a log scale from 20 to 20000, x = 632 gives log(31.6) / log(1000) = 0.5, which places
        // it at 70 + 315 = 385. The start of the range and every x must be positive for the
        // logarithm.
        const auto position = plot.logarithmicX ? std::log (x / plot.xRange.getStart()) / std::log (plot.xRange.getEnd() / plot.xRange.getStart())
                                                : (x - plot.xRange.getStart()) / plot.xRange.getLength();
        return area.getX() + position * area.getWidth();
    };
    const auto yOf = [&] (double y) {
        // SVG's y grows downward, so the value is measured up from the area's bottom: the range's
        // start lands at 290 and its end at 44.
        return area.getBottom() - (y - plot.yRange.getStart()) / plot.yRange.getLength() * area.getHeight();
    };

    auto svg = svgStart (width, height, plot.description);
    svg << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n";

    // The grid, with the ticks' values beside it.
    svg << "<g stroke=\"#d9d6cf\" stroke-width=\"1\">\n";
    // The grid is drawn first, so the tick values, frame and curves written after it lie on top.
    for (const auto& [x, label] : plot.xTicks)
        svg << line ({ xOf (x), area.getY() }, { xOf (x), area.getBottom() });
    for (const auto& [y, label] : plot.yTicks)
        svg << line ({ area.getX(), yOf (y) }, { area.getRight(), yOf (y) });
    svg << "</g>\n<g font-size=\"13\" fill=\"" << kInk << "\">\n";
    for (const auto& [x, label] : plot.xTicks)
        svg << text (xOf (x), area.getBottom() + 18.0, label, "text-anchor=\"middle\"");
    for (const auto& [y, label] : plot.yTicks)
        svg << text (area.getX() - 8.0, yOf (y) + 4.5, label, "text-anchor=\"end\"");
    svg << text (area.getCentreX(), height - 8.0, plot.xLabel, "text-anchor=\"middle\"");
    // The title is placed at the origin, then moved and turned a quarter turn back, so it reads
    // bottom to top, 18 units from the left edge and centred on the area.
    svg << text (0.0, 0.0, plot.yLabel, "text-anchor=\"middle\" transform=\"translate(18 " + number (area.getCentreY()) + ") rotate(-90)\"");
    svg << "</g>\n<rect x=\"" << number (area.getX()) << "\" y=\"" << number (area.getY()) << "\" width=\"" << number (area.getWidth())
        << "\" height=\"" << number (area.getHeight()) << "\" fill=\"none\" stroke=\"#8a877f\"/>\n";

    // The curves, clipped to the plot's area, with their legend above it.
    svg << "<clipPath id=\"area\"><rect x=\"" << number (area.getX()) << "\" y=\"" << number (area.getY()) << "\" width=\""
        << number (area.getWidth()) << "\" height=\"" << number (area.getHeight()) << "\"/></clipPath>\n";
    double legendX = area.getX();
    for (size_t i = 0; i < plot.curves.size(); ++i)
    {
        const auto& curve = plot.curves[i];
        // The styles repeat in a cycle: a fourth curve takes the first curve's colour and dashes.
        const auto& style = kCurveStyles[i % std::size (kCurveStyles)];
        juce::String points;
        for (const auto& p : curve.points)
            points << number (xOf (p.x)) << "," << number (yOf (p.y)) << " ";
        // The clip path keeps parts of a curve outside yRange or xRange from spilling over the
        // frame.
        svg << "<polyline clip-path=\"url(#area)\" fill=\"none\" stroke=\"" << style.colour << "\" stroke-width=\"2.2\" stroke-dasharray=\""
            << style.dashes << "\" stroke-linejoin=\"round\" points=\"" << points.trimEnd() << "\"/>\n";

        svg << "<line x1=\"" << number (legendX) << "\" y1=\"20\" x2=\"" << number (legendX + 30.0) << "\" y2=\"20\" stroke=\"" << style.colour
            << "\" stroke-width=\"2.2\" stroke-dasharray=\"" << style.dashes << "\"/>\n";
        svg << text (legendX + 38.0, 24.5, curve.label, "font-size=\"13\" fill=\"" + juce::String (kInk) + "\"");
        // A 10-character label advances the legend by 60 + 70 = 130 units: a 30-unit sample line,
        // an 8-unit gap, an estimate of 7 units per character, and the rest as spacing.
        legendX += 60.0 + 7.0 * curve.label.length();
    }
    return svg + "</svg>\n";
}

juce::String toSvg (const MarkedPicture& picture)
{
    constexpr double margin = 46.0;      // above and below the picture, for the names
    constexpr double gap = 14.0;         // at least this between two names
    constexpr double letterWidth = 8.2;  // about, at the names' size
    constexpr double markPadding = 5.0;  // between a part and its mark
    // The canvas is the picture plus 46 units above and below, 92 in all.
    const int width = picture.width, height = picture.height + 2 * (int) margin;

    // Each name sits as near above or below its part as the names beside it allow.
    struct Label { const MarkedPicture::Part* part; bool above; double x, halfWidth; };
    std::vector<Label> labels;
    for (const auto& part : picture.parts)
        labels.push_back ({ &part, part.area.getCentreY() < picture.height / 2.0f, part.area.getCentreX(),
                            0.5 * letterWidth * part.name.length() });
    // stable_sort keeps parts that share an x in their order in picture.parts.
    std::stable_sort (labels.begin(), labels.end(), [] (const Label& a, const Label& b) { return a.x < b.x; });
    for (const bool above : { true, false })
    {
        std::vector<Label*> row;
        for (auto& label : labels)
            if (label.above == above)
                row.push_back (&label);
        for (size_t i = 1; i < row.size(); ++i)
            row[i]->x = std::max (row[i]->x, row[i - 1]->x + row[i - 1]->halfWidth + gap + row[i]->halfWidth);
        // The right-to-left pass pulls names back so that each ends before its right neighbour's
        // gap, and the last one ends 4 units inside the canvas. For example, a last name with
        // half-width 40 on a 720-wide canvas stays at or left of 676.
        for (size_t i = row.size(); i-- > 0;)
        {
            const double rightmost = i + 1 < row.size() ? row[i + 1]->x - row[i + 1]->halfWidth - gap : width - 4.0;
            row[i]->x = std::min (row[i]->x, rightmost - row[i]->halfWidth);
        }
    }

    auto svg = svgStart (width, height, picture.description);
    // The PNG is drawn into the picture's own width and height, whatever its pixel size.
    svg << "<image x=\"0\" y=\"" << number (margin) << "\" width=\"" << picture.width << "\" height=\"" << picture.height
        << "\" xlink:href=\"data:image/png;base64," << juce::Base64::toBase64 (picture.png.getData(), picture.png.getSize()) << "\"/>\n";

    // The marks and their lines, each drawn on a pale halo so that it shows on the dark body and
    // the light panel alike.
    juce::String marks, leaders;
    for (const auto& label : labels)
    {
        // The part's area moves down by the margin to match the image's placement, then grows by 5
        // on each side.
        const auto area = label.part->area.translated (0.0f, (float) margin).expanded ((float) markPadding).toDouble();
        const auto centre = area.getCentre();
        // Each name sits 22 units into the margin, outside the image.
        const juce::Point<double> nameAt (label.x, label.above ? margin - 22.0 : height - margin + 22.0);
        juce::Point<double> edge;
        if (label.part->round)
        {
            const double radius = 0.5 * std::max (area.getWidth(), area.getHeight());
            marks << "<circle cx=\"" << number (centre.x) << "\" cy=\"" << number (centre.y) << "\" r=\"" << number (radius) << "\"/>\n";
            // The leader starts where the circle meets the straight line from its centre toward
            // the name.
            edge = centre + (nameAt - centre) * (radius / nameAt.getDistanceFrom (centre));
        }
        else
        {
            marks << "<rect x=\"" << number (area.getX()) << "\" y=\"" << number (area.getY()) << "\" width=\"" << number (area.getWidth())
                  << "\" height=\"" << number (area.getHeight()) << "\" rx=\"6\"/>\n";
            // For a rectangle, the leader leaves from the middle of the edge that faces the name.
            edge = { centre.x, label.above ? area.getY() : area.getBottom() };
        }
        // The leader stops 6 units below the baseline of a name above, or 16 units above the
        // baseline of a name below, short of the letters.
        leaders << line (edge, { nameAt.x, nameAt.y + (label.above ? 6.0 : -16.0) });
    }
    // The lines are thinner than the marks, so that the printing they cross stays legible.
    for (const auto& [shapes, thickness] : { std::pair (marks, 2.5), std::pair (leaders, 1.5) })
    {
        // Each set of shapes is drawn twice: first as a white stroke 2.5 units wider at 75 %
        // opacity, then in orange on top, so a 2.5 mark gets a 5.0 halo.
        svg << "<g fill=\"none\" stroke=\"#ffffff\" stroke-opacity=\"0.75\" stroke-width=\"" << number (thickness + 2.5) << "\">\n" << shapes << "</g>\n";
        svg << "<g fill=\"none\" stroke=\"" << kMarkColour << "\" stroke-width=\"" << number (thickness) << "\">\n" << shapes << "</g>\n";
    }

    svg << "<g font-size=\"14\" font-weight=\"bold\" fill=\"" << kInk << "\" text-anchor=\"middle\">\n";
    for (const auto& label : labels)
        svg << text (label.x, label.above ? margin - 22.0 : height - margin + 22.0 + 4.0, label.part->name);
    return svg + "</g>\n</svg>\n";
}

} // namespace qx5::manual
