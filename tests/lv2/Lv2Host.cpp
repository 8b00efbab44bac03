#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cmath>

namespace qx5::lv2host
{
namespace
{
    // Room for a patch:Set per parameter and then some, in each direction.
    constexpr size_t kSequenceBytes = 1 << 16;
    constexpr const char* kStateUri = "urn:qx5:lv2host:state";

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
}

UridMapper::UridMapper()
{
    mapFeature.handle = this;
    mapFeature.map = [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMapper*> (self)->map (uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [] (LV2_URID_Unmap_Handle self, LV2_URID urid) { return static_cast<UridMapper*> (self)->unmap (urid); };
}

LV2_URID UridMapper::map (const char* uri)
{
    const auto [entry, added] = ids.try_emplace (uri, (LV2_URID) (uris.size() + 1));
    if (added)
        uris.push_back (&entry->first);
    return entry->second;
}

const char* UridMapper::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

World::World (const std::string& searchPath) : world (lilv_world_new())
{
    Node path (lilv_new_string (world, searchPath.c_str()));
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path);
    lilv_world_load_all (world);
}

World::~World() { lilv_world_free (world); }

const LilvPlugin* World::findPlugin (const std::string& uri) const
{
    Node node (lilv_new_uri (world, uri.c_str()));
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
}

Plugin::Plugin (World& w, const std::string& uri, double sampleRate, int maxLength)
    : world (w), plugin (w.findPlugin (uri)), maxBlockLength (maxLength), blockLength (maxLength), rate ((float) sampleRate)
{
    if (plugin == nullptr)
        throw HostError ("no LV2 plug-in with the URI " + uri);

    auto& urids = world.urids;
    const auto intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    featureStorage = {
        { LV2_URID__map, &urids.mapFeature },
        { LV2_URID__unmap, &urids.unmapFeature },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };
    for (const auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
    if (instance == nullptr)
        throw HostError ("the plug-in " + uri + " could not be instantiated");

    auto* lilv = world.lilv();
    Node audioClass (lilv_new_uri (lilv, LV2_CORE__AudioPort)), controlClass (lilv_new_uri (lilv, LV2_CORE__ControlPort)),
        atomClass (lilv_new_uri (lilv, LV2_ATOM__AtomPort)), inputClass (lilv_new_uri (lilv, LV2_CORE__InputPort)),
        outputClass (lilv_new_uri (lilv, LV2_CORE__OutputPort)), latencyDesignation (lilv_new_uri (lilv, LV2_CORE__latency));

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    controls.resize (numPorts);
    inputSequence.resize (kSequenceBytes / sizeof (uint64_t));
    outputSequence.resize (kSequenceBytes / sizeof (uint64_t));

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
            lilv_instance_connect_port (instance, index, &control.value);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            (isInput ? atomInput : atomOutput) = index;
            lilv_instance_connect_port (instance, index, (isInput ? inputSequence : outputSequence).data());
        }
        else if (lilv_port_is_a (plugin, port, outputClass) || lilv_port_is_a (plugin, port, inputClass))
        {
            lilv_instance_connect_port (instance, index, nullptr);
        }
    }

    if (const auto* port = lilv_plugin_get_port_by_designation (plugin, outputClass, latencyDesignation))
        latencyPort = lilv_port_get_index (plugin, port);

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

void Plugin::setProperty (const std::string& propertyUri, float value)
{
    pendingSets.emplace_back (world.urids.map (propertyUri.c_str()), value);
}

void Plugin::run (const std::vector<const float*>& inputs, const std::vector<float*>& outputs, int numSamples)
{
    if (numSamples > maxBlockLength || inputs.size() != audioInputs.size() || outputs.size() != audioOutputs.size())
        throw HostError ("a block the plug-in was not prepared for");

    for (size_t i = 0; i < inputs.size(); ++i)
        lilv_instance_connect_port (instance, audioInputs[i], const_cast<float*> (inputs[i]));
    for (size_t i = 0; i < outputs.size(); ++i)
        lilv_instance_connect_port (instance, audioOutputs[i], outputs[i]);

    writeInputSequence();
    lilv_instance_run (instance, (uint32_t) numSamples);
    readOutputSequence();
}

void Plugin::writeInputSequence()
{
    if (! atomInput)
        return;

    auto& urids = world.urids;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urids.mapFeature);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inputSequence.data()), kSequenceBytes);

    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& [property, value] : pendingSets)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, property);
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    pendingSets.clear();

    // The output sequence offers its whole capacity to the plug-in, as the atom rules ask.
    if (atomOutput)
    {
        auto* out = reinterpret_cast<LV2_Atom*> (outputSequence.data());
        out->size = (uint32_t) (kSequenceBytes - sizeof (LV2_Atom));
        out->type = urids.map (LV2_ATOM__Chunk);
    }
}

void Plugin::readOutputSequence()
{
    auto& urids = world.urids;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (outputSequence.data());
    if (! atomOutput || sequence->atom.type != urids.map (LV2_ATOM__Sequence))
        return;

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != urids.map (LV2_ATOM__Object))
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);
        if (property != nullptr && property->type == urids.map (LV2_ATOM__URID) && value != nullptr
            && value->type == urids.map (LV2_ATOM__Float))
        {
            const auto* uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            announced[uri != nullptr ? uri : ""] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }
}

float& Plugin::control (const std::string& symbol)
{
    for (auto& control : controls)
        if (control.isInput && control.symbol == symbol)
            return control.value;
    throw HostError ("no input control port '" + symbol + "'");
}

std::optional<float> Plugin::latency() const
{
    if (! latencyPort)
        return std::nullopt;
    return controls[*latencyPort].value;
}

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
    if (size == sizeof (float) && type == plugin.world.urids.map (LV2_ATOM__Float))
        plugin.control (symbol) = *static_cast<const float*> (value);
}

std::string Plugin::saveState()
{
    auto& urids = world.urids;
    auto* state = lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        throw HostError ("the plug-in's state could not be saved");

    char* text = lilv_state_to_string (world.lilv(), &urids.mapFeature, &urids.unmapFeature, state, kStateUri, nullptr);
    lilv_state_free (state);
    if (text == nullptr)
        throw HostError ("the plug-in's state could not be written out");

    std::string result (text);
    lilv_free (text);
    return result;
}

void Plugin::restoreState (const std::string& text)
{
    auto* state = lilv_state_new_from_string (world.lilv(), &world.urids.mapFeature, text.c_str());
    if (state == nullptr)
        throw HostError ("the saved state could not be read");

    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
}

} // namespace qx5::lv2host
