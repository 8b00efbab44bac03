// qx5-lv2-ttl: writes the LV2 bundle's Turtle files into a folder, from the processor's own
// parameters and the factory presets. Run by the build; a cross build runs a copy built for the
// build machine (or this one under emulation), since the files do not depend on the target.
//
//     qx5-lv2-ttl <bundle folder>

#include "lv2/TurtleWriter.h"

#include "PluginProcessor.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace
{
    // Any rate will do: the latency the oversampler adds is the same at every rate.
    constexpr double kPrepareRate = 48000.0;
    constexpr int kPrepareBlock = 512;

    void writeFile (const std::string& folder, const char* name, const std::string& text)
    {
        const auto path = folder + "/" + name;
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (! file)
            throw std::runtime_error ("cannot write " + path);
    }
}

int main (int argc, char* argv[])
{
    const qx5::lv2::ProductInfo product { QX5_VENDOR, QX5_VERSION_MINOR, QX5_VERSION_MICRO };
    if (argc != 2 || argv[1][0] == '-')
    {
        std::cerr << "usage: qx5-lv2-ttl <bundle folder>\n";
        return 2;
    }
    const std::string folder = argv[1];

    try
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        VelmorEnsembleProcessor processor;
        processor.prepareToPlay (kPrepareRate, kPrepareBlock);

        writeFile (folder, qx5::lv2::kManifestFile, qx5::lv2::manifestTtl());
        writeFile (folder, qx5::lv2::kPluginFile, qx5::lv2::pluginTtl (processor, product));
        writeFile (folder, qx5::lv2::kPresetsFile, qx5::lv2::presetsTtl (processor));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "qx5-lv2-ttl: " << error.what() << "\n";
        return 1;
    }
}
