#pragma once

// The eight parameter values, free of the framework, so that code outside the plug-in (the LV2
// host tests among it) can share the factory preset table.

#include <array>

namespace qx5
{

// The eight parameter values as the engine reads them once per block, in their own units.
struct ParameterValues
{
    float level = 0.5f, intensity = 0.6f, depth = 0.5f, rate = 0.5f;
    float mode = 0.0f, input = 0.0f, output = 0.0f, on = 1.0f;
};

// The fields in the parameters' host order, for code that walks all eight by index.
inline constexpr std::array<float ParameterValues::*, 8> kParameterFields {
    &ParameterValues::level, &ParameterValues::intensity, &ParameterValues::depth, &ParameterValues::rate,
    &ParameterValues::mode, &ParameterValues::input, &ParameterValues::output, &ParameterValues::on
};

} // namespace qx5
