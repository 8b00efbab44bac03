#pragma once

// The LV2 bundle's description in Turtle, written at build time from the processor's own parameter
// list and the factory preset table, so that names, ranges, defaults and texts cannot drift from
// what the other formats show.

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace qx5::lv2
{

struct ProductInfo
{
    std::string vendor;
    int minorVersion = 0, microVersion = 0; // the product version's second and third numbers
};

// The bundle's three files: the manifest listing the plug-in, its UI and the presets; the
// plug-in's and UI's description; the presets with their port values. The processor supplies the
// parameters (host order: the control ports' order) and, once prepared, its latency.
std::string manifestTtl();
std::string pluginTtl (juce::AudioProcessor& processor, const ProductInfo&);
std::string presetsTtl (juce::AudioProcessor& processor);

inline constexpr const char* kManifestFile = "manifest.ttl";
inline constexpr const char* kPluginFile = "QX-5.ttl";
inline constexpr const char* kPresetsFile = "presets.ttl";

} // namespace qx5::lv2
