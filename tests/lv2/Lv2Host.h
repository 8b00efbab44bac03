#pragma once

// A small LV2 host on lilv, for the tests and the benchmark: it instantiates a plug-in by URI,
// offering either nothing at all or what hosts usually offer (URID map, options with the block
// lengths and sample rate, bounded block length), connects every control port to a value of its
// own, runs audio through it, and saves and restores port values through lilv's state functions,
// the way hosts keep sessions and load presets.

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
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

// A lilv node that frees itself.
struct Node
{
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    operator const LilvNode*() const { return node; }
    LilvNode* node;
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
    LilvNode* uri (const char* text) const { return lilv_new_uri (world, text); }
    UridMapper urids;

private:
    LilvWorld* world = nullptr;
};

enum class Features
{
    none,  // an empty feature list, as the simplest hosts give
    usual  // URID map and unmap, options (block lengths, sample rate), bounded block length
};

// One running instance of a plug-in.
class Plugin
{
public:
    // announcedBlockLength goes into the options (with Features::usual); blocks of any length may
    // be run all the same.
    Plugin (World& world, const std::string& uri, double sampleRate, int announcedBlockLength, Features = Features::usual);
    ~Plugin();

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    // Where the plug-in was loaded from, as a file URI.
    std::string bundleUri() const { return lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)); }

    int numAudioInputs() const { return (int) audioInputs.size(); }
    int numAudioOutputs() const { return (int) audioOutputs.size(); }

    // The value of the control port with this symbol, input or output; throws if there is none.
    // Input values take effect with the next run.
    float& control (const std::string& symbol);

    // Deactivates and activates the instance again, as a host does to start afresh; it must not run
    // meanwhile.
    void reactivate();

    // Runs one block; one pointer per audio port. The pointers may be the same memory for an
    // input and an output (an in-place host).
    void run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples);

    // The input control values as lilv serialises a state (Turtle), and their restoration from
    // such text, or from a state lilv found in the world (a preset).
    std::string saveState();
    void restoreState (const std::string& text);
    void restoreState (const LilvState* state);

private:
    struct ControlPort
    {
        std::string symbol;
        bool isInput = false;
        float value = 0.0f;
    };

    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    World& world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;

    int32_t blockLength = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    std::vector<uint32_t> audioInputs, audioOutputs;
    std::vector<ControlPort> controls; // indexed by port
};

} // namespace qx5::lv2host
