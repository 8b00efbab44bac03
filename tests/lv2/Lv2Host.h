#pragma once

// A small LV2 host on lilv, for the tests and the benchmark: it offers what plug-ins built with
// the framework's LV2 client require (URID map, options with the block lengths and sample rate,
// bounded block length), instantiates a plug-in by URI, runs audio through it, sets parameters
// with patch:Set messages, reads the patch:Set messages it sends back, and saves and restores its
// state through lilv.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx5::lv2host
{

struct HostError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// URIs to numbers and back, shared by every instance of a world so that saved states read back.
class UridMapper
{
public:
    UridMapper();

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<const std::string*> uris; // index urid - 1
};

// The plug-ins found on one search path.
class World
{
public:
    // Searches only the given folders (colon-separated, like LV2_PATH), whatever the
    // environment says, so that the plug-in under test is the one found.
    explicit World (const std::string& searchPath);
    ~World();

    World (const World&) = delete;
    World& operator= (const World&) = delete;

    LilvWorld* lilv() const { return world; }
    const LilvPlugin* findPlugin (const std::string& uri) const;
    UridMapper urids;

private:
    LilvWorld* world = nullptr;
};

// One running instance of a plug-in.
class Plugin
{
public:
    Plugin (World& world, const std::string& uri, double sampleRate, int maxBlockLength);
    ~Plugin();

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    // Where the plug-in was loaded from, as a file URI.
    std::string bundleUri() const { return lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)); }

    int numAudioInputs() const { return (int) audioInputs.size(); }
    int numAudioOutputs() const { return (int) audioOutputs.size(); }

    // Sends patch:Set for the property (a parameter's URI) with the next run.
    void setProperty (const std::string& propertyUri, float value);

    // Runs one block of at most the maximum block length; one pointer per audio port.
    void run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples);

    // The latency the plug-in reported through its latency port after the last run, if it has one.
    std::optional<float> latency() const;

    // Every property value the plug-in has announced with patch:Set since it was created, by URI.
    const std::map<std::string, float>& announcedProperties() const { return announced; }

    // The plug-in's state as lilv serialises it (Turtle), and its restoration from such text.
    std::string saveState();
    void restoreState (const std::string& text);

private:
    struct ControlPort
    {
        std::string symbol;
        bool isInput = false;
        float value = 0.0f;
    };

    // The value of the input control port with this symbol; throws if there is none.
    float& control (const std::string& symbol);

    void writeInputSequence();
    void readOutputSequence();
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    World& world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    int maxBlockLength = 0;

    int32_t blockLength = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<ControlPort> controls; // indexed by port
    std::optional<uint32_t> latencyPort;
    std::optional<uint32_t> atomInput, atomOutput;
    std::vector<uint64_t> inputSequence, outputSequence; // 64-bit words keep atoms aligned

    std::vector<std::pair<LV2_URID, float>> pendingSets;
    std::map<std::string, float> announced;
};

} // namespace qx5::lv2host
