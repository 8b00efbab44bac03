#pragma once

// The native LV2 plug-in's ports and identity, shared by the DSP wrapper, the UI wrapper and the
// Turtle writer, so that the three always agree on what each index means.

#include "engine/ParameterValues.h"

#include <cstdint>

namespace qx5::lv2
{

inline constexpr const char* kPluginUri = "https://www.velmor-audio.it/plugins/qx5";
inline constexpr const char* kUiUri = "https://www.velmor-audio.it/plugins/qx5#ui";

// File names inside the bundle QX-5.lv2.
inline constexpr const char* kBundleName = "QX-5.lv2";
inline constexpr const char* kDspBinary = "QX-5.so";
inline constexpr const char* kUiBinary = "QX-5_ui.so";

// The parameters, in host order, as the processor and the preset table have them.
inline constexpr std::uint32_t kNumParameters = (std::uint32_t) kParameterFields.size();

// Port indices. The eight parameters follow in host order (level ... on), starting at
// kFirstParameterPort.
enum Port : std::uint32_t
{
    kInLeft = 0,
    kInRight = 1,
    kOutLeft = 2,
    kOutRight = 3,
    kFirstParameterPort = 4, // level, intensity, depth, rate, mode, input, output, on
    kEnabled = kFirstParameterPort + kNumParameters, // lv2:enabled, the host's bypass: 0 bypasses
    kLatency = kEnabled + 1,                         // output, lv2:reportsLatency
    kPeak = kLatency + 1,                            // output, the level that lights the peak light (below)
    kNumPorts = kPeak + 1
};

// The peak port carries the soft clip's largest magnitude (0 to 11, the clip ceiling) the way the
// processor publishes it to its own editor, held for a thirtieth of a second: each run reports the
// largest block peak since the last one it reported was set, or, once that is a thirtieth of a
// second old, its own. A UI reading the port at 30 Hz therefore sees every peak; it lights the peak
// light when the value is above 7, as the editor does. While the host bypasses the plug-in the
// peak is 0.

inline constexpr std::uint32_t portForParameter (std::uint32_t parameterIndex) noexcept
{
    return kFirstParameterPort + parameterIndex;
}

} // namespace qx5::lv2
