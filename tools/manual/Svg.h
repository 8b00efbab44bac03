#pragma once

// The manual's pictures as SVG: line plots, and the pedal's picture with its parts marked.

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace qx5::manual
{

// Text made safe for SVG and HTML.
juce::String escaped (const juce::String& text);

// A line plot of a few curves on common axes.
struct LinePlot
{
    struct Curve
    {
        juce::String label;
        std::vector<juce::Point<double>> points;
    };

    using Ticks = std::vector<std::pair<double, juce::String>>; // value and its text

    juce::String description; // what the picture shows, for readers that cannot see it
    juce::String xLabel, yLabel;
    juce::Range<double> xRange, yRange;
    bool logarithmicX = false;
    Ticks xTicks, yTicks;
    std::vector<Curve> curves;
};

juce::String toSvg (const LinePlot&);

// A picture with some of its parts marked and named around it.
struct MarkedPicture
{
    struct Part
    {
        juce::String name;
        juce::Rectangle<float> area; // in the picture's pixels
        bool round = true;           // marked by a circle, or else by a rounded rectangle
    };

    juce::String description;
    juce::MemoryBlock png;     // the picture, at any resolution
    int width = 0, height = 0; // the size it is shown at, which the parts' areas are given in
    std::vector<Part> parts;
};

// The picture with the names of the parts in its upper half above it and the others below it,
// each joined to its part by a line.
juce::String toSvg (const MarkedPicture&);

} // namespace qx5::manual
