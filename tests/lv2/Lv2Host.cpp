/*
 * Hosts one LV2 plug-in through lilv for the tests. A World loads plug-in descriptions from one
 * search path and owns the UridMapper, which numbers URIs from 1 upwards and maps them back. A
 * Plugin instantiates a plug-in in that world and connects every control port to a float it owns.
 * At each run it connects the audio ports to the caller's buffers. Saving and restoring go through
 * lilv's state functions, with static callbacks that get the Plugin back from their user pointer.
 * The options and feature lists point into the Plugin's own members, so they must not move while
 * the instance lives.
 */
#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>

#include <cmath>

namespace qx5::lv2host
{
namespace
{
    // Subject URI under which saveState writes the state's Turtle text.
    constexpr const char* kStateUri = "urn:qx5:lv2host:state";
}

UridMapper::UridMapper()
{
    mapFeature.handle = this;
    // Captureless lambdas convert to the C function pointers LV2 wants. The handles hold this
    // mapper's address, so a copy of the mapper would still point at the original.
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMapper*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMapper*> (self)->unmap (urid); };
}

LV2_URID UridMapper::map (const char* uri)
{
    // try_emplace inserts only a new URI, proposing the next number. The first URI gets 1, the
    // second 2, and a repeated URI returns its existing number, so 0 is never handed out.
    const auto [entry, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
    if (added)
        uris.push_back (&entry->first);
    return entry->second;
}

const char* UridMapper::unmap (LV2_URID urid) const
{
    // 0 and numbers past the last one handed out give nullptr.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

World::World (const std::string& searchPath) : world (lilv_world_new())
{
    Node path (lilv_new_string (world, searchPath.c_str()));
    // The option has to be set before lilv_world_load_all, which is where the path is read.
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_world_load_all (world);
}

World::~World() { lilv_world_free (world); }

const LilvPlugin* World::findPlugin (const std::string& uri) const
{
    Node node (lilv_new_uri (world, uri.c_str()));
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
}

Plugin::Plugin (World& w, const std::string& uri, double sampleRate, int announcedBlockLength, Features offered)
    : world (w), plugin (w.findPlugin (uri)), blockLength (announcedBlockLength), rate ((float) sampleRate)
{
    // findPlugin gives nullptr when no plug-in in the world has this URI.
    if (plugin == nullptr)
        throw HostError ("no LV2 plug-in with the URI " + uri);

    if (offered == Features::usual)
    {
        auto& urids = world.urids;
        const auto intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
        // The option values point at the blockLength and rate members rather than copies. Both
        // block-length keys announce the same number. The entry with key 0 and a null value ends
        // the list.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // featureStorage is filled in one go before pointers to its elements are taken. Growing it
        // afterwards would move the elements those pointers refer to.
        featureStorage = {
            { LV2_URID__map, &urids.mapFeature },
            { LV2_URID__unmap, &urids.unmapFeature },
            { LV2_OPTIONS__options, options.data() },
            { LV2_BUF_SIZE__boundedBlockLength, nullptr },
        };
        for (const auto& feature : featureStorage)
            features.push_back (&feature);
    }
    // The list always ends with nullptr. With Features::none it holds nothing else; instantiation
    // is then given nullptr, while saveState and restoreState still pass this one-element list.
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, offered == Features::usual ? features.data() : nullptr);
    if (instance == nullptr)
        throw HostError ("the plug-in " + uri + " could not be instantiated");

    Node audioClass (world.uri (LV2_CORE__AudioPort)), controlClass (world.uri (LV2_CORE__ControlPort)),
        inputClass (world.uri (LV2_CORE__InputPort));

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    // Only the defaults are asked for. A port without a default gives NaN, which becomes 0 below.
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // There is one slot per port, so a port index finds its entry directly; audio and other ports
    // leave their slot with an empty symbol.
    controls.resize (numPorts);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            (isInput ? audioInputs : audioOutputs).push_back (index);
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            auto& control = controls[index];
            control.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
            control.isInput = isInput;
            control.value = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            // controls is not resized after this loop, so these addresses stay valid for the
            // instance's whole life.
            lilv_instance_connect_port (instance, index, &control.value);
        }
        else
        {
            // Ports that are neither audio nor control are given no buffer.
            lilv_instance_connect_port (instance, index, nullptr);
        }
    }

    // Activation comes after every control port has its buffer.
    lilv_instance_activate (instance);
}

Plugin::~Plugin()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

void Plugin::reactivate()
{
    // Deactivate first, so that activate starts the instance afresh.
    lilv_instance_deactivate (instance);
    lilv_instance_activate (instance);
}

void Plugin::run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples)
{
    // Both vectors must match the audio port counts exactly. Any element may be nullptr, which is
    // passed on as a null connection.
    if (inputs.size() != audioInputs.size() || outputs.size() != audioOutputs.size())
        throw HostError ("a block with the wrong number of channels");

    for (size_t i = 0; i < inputs.size(); ++i)
        lilv_instance_connect_port (instance, audioInputs[i], const_cast<float*> (inputs[i]));
    for (size_t i = 0; i < outputs.size(); ++i)
        lilv_instance_connect_port (instance, audioOutputs[i], outputs[i]);

    lilv_instance_run (instance, (uint32_t) numSamples);
}

float& Plugin::control (const std::string& symbol)
{
    // Linear search by symbol. The reference returned is the connected value itself, so a write to
    // it reaches the plug-in's port at the next run.
    for (auto& control : controls)
        if (control.symbol == symbol)
            return control.value;
    throw HostError ("no control port '" + symbol + "'");
}

// Value callback for lilv_state_new_from_instance. Only input controls are offered. Any other
// symbol gets size and type 0 and nullptr.
const void* Plugin::portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto& plugin = *static_cast<Plugin*> (self);
    for (auto& control : plugin.controls)
    {
        if (control.isInput && control.symbol == symbol)
        {
            *size = sizeof (float);
            *type = plugin.world.urids.map (LV2_ATOM__Float);
            return &control.value;
        }
    }

    *size = *type = 0;
    return nullptr;
}

void Plugin::setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& plugin = *static_cast<Plugin*> (self);
    // Float, double and int values are accepted and converted to float. Any other size and type
    // pair is ignored.
    if (size == sizeof (float) && type == plugin.world.urids.map (LV2_ATOM__Float))
        plugin.control (symbol) = *static_cast<const float*> (value);
    else if (size == sizeof (double) && type == plugin.world.urids.map (LV2_ATOM__Double))
        plugin.control (symbol) = (float) *static_cast<const double*> (value);
    else if (size == sizeof (int32_t) && type == plugin.world.urids.map (LV2_ATOM__Int))
        plugin.control (symbol) = (float) *static_cast<const int32_t*> (value);
}

std::string Plugin::saveState()
{
    auto& urids = world.urids;
    // No directories are given, so only port values and POD state can be saved. portValue supplies
    // the input controls, and the flags mark the state plain and portable.
    auto* state = lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        throw HostError ("the plug-in's state could not be saved");

    // The text must be freed with lilv_free, which is why it is copied into a std::string first.
    char* text = lilv_state_to_string (world.lilv(), &urids.mapFeature, &urids.unmapFeature, state, kStateUri, nullptr);
    // The state is freed before the null check, so it is released on both paths.
    lilv_state_free (state);
    if (text == nullptr)
        throw HostError ("the plug-in's state could not be written out");

    std::string result (text);
    lilv_free (text);
    return result;
}

void Plugin::restoreState (const std::string& text)
{
    // lilv gives nullptr for text it cannot parse as a state.
    auto* state = lilv_state_new_from_string (world.lilv(), &world.urids.mapFeature, text.c_str());
    if (state == nullptr)
        throw HostError ("the saved state could not be read");

    restoreState (state);
    lilv_state_free (state);
}

void Plugin::restoreState (const LilvState* state)
{
    // lilv_state_restore calls setPortValue once for each port value in the state, passing this
    // Plugin as the user pointer; flags are 0.
    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
}

} // namespace qx5::lv2host
