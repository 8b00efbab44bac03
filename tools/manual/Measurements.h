#pragma once

// What the manual's plots show, measured on the plug-in itself: its processor runs with the given
// settings, so the plots follow the sound whatever changes in the engine.

#include "engine/ParameterValues.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qx5::manual
{

using Points = std::vector<juce::Point<double>>;

// The sample rate the measurements run at.
inline constexpr double kMeasuringRate = 48000.0;

// The delay of the swept copy, in milliseconds, over the first `seconds` after the plug-in starts,
// as its delay voice holds it while the processor runs with the given values.
Points delaySweep (const ParameterValues&, double seconds);

// The plug-in's gain in decibels from its input to one output channel (0 left, 1 right) over the
// audible range, measured with quiet sines one frequency after another.
Points frequencyResponse (const ParameterValues&, int outputChannel);

} // namespace qx5::manual
