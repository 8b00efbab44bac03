#pragma once

// The factory presets: one table of the eight values, in the units the host shows. The LV2
// presets, the VST3 preset files and qx5-render's --preset are all made from it.

#include "engine/ParameterValues.h"

#include <array>

namespace qx5
{

struct FactoryPreset
{
    const char* slug;  // for file names, URIs and the command line
    const char* name;  // what hosts list
    ParameterValues values; // level, intensity, depth, rate, mode, input, output, on
};

// Choice and switch values are their indices: mode 0 Chorus / 1 Vibrato, input 0 High / 1 Low,
// output 0 Stereo / 1 Mono, on 1. In Mono the effect is blended with the dry sound, which is
// the classic chorus; Stereo keeps the dry sound on the left and the swept one on the right.
inline constexpr std::array<FactoryPreset, 6> kFactoryPresets { {
    { "subtle-chorus",      "Subtle Chorus",      { 0.45f, 0.25f, 0.50f, 0.50f, 0.0f, 0.0f, 1.0f, 1.0f } },
    { "wide-stereo-chorus", "Wide Stereo Chorus", { 0.50f, 0.70f, 0.50f, 0.50f, 0.0f, 0.0f, 0.0f, 1.0f } },
    { "lush-chorus",        "Lush Chorus",        { 0.50f, 0.90f, 0.50f, 0.50f, 0.0f, 0.0f, 1.0f, 1.0f } },
    { "gentle-vibrato",     "Gentle Vibrato",     { 0.50f, 0.60f, 0.25f, 0.20f, 1.0f, 0.0f, 0.0f, 1.0f } },
    { "fast-wobble",        "Fast Wobble",        { 0.55f, 0.60f, 0.90f, 0.85f, 1.0f, 0.0f, 0.0f, 1.0f } },
    { "driven-chorus",      "Driven Chorus",      { 0.80f, 0.55f, 0.50f, 0.50f, 0.0f, 1.0f, 1.0f, 1.0f } },
} };

} // namespace qx5
