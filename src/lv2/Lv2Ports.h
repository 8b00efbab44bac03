#pragma once

// The native LV2 plug-in's ports and identity, shared by the DSP wrapper, the UI wrapper and the
// Turtle writer, so that the three always agree on what each index means.

#include <cstdint>

namespace qx5::lv2
{

inline constexpr const char* kPluginUri = "https://www.velmor-audio.it/plugins/qx5";
inline constexpr const char* kUiUri = "https://www.velmor-audio.it/plugins/qx5#ui";

// File names inside the bundle QX-5.lv2.
inline constexpr const char* kBundleName = "QX-5.lv2";
inline constexpr const char* kDspBinary = "QX-5.so";
inline constexpr const char* kUiBinary = "QX-5_ui.so";

// Port indices. The eight parameters follow in host order (level ... on), starting at
// kFirstParameterPort.
enum Port : std::uint32_t
{
    kInLeft = 0,
    kInRight = 1,
    kOutLeft = 2,
    kOutRight = 3,
    kFirstParameterPort = 4, // level, intensity, depth, rate, mode, input, output, on
    kEnabled = kFirstParameterPort + 8, // lv2:enabled, the host's bypass: 0 bypasses
    kLatency = kEnabled + 1,            // output, lv2:reportsLatency
    kPeak = kLatency + 1,               // output, the block peak that lights the peak light
    kNumPorts = kPeak + 1
};

inline constexpr std::uint32_t kNumParameters = 8;

inline constexpr std::uint32_t portForParameter (std::uint32_t parameterIndex) noexcept
{
    return kFirstParameterPort + parameterIndex;
}

} // namespace qx5::lv2
