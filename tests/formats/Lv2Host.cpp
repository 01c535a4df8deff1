#include "formats/Lv2Host.h"

#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>

namespace lwtest {

Lv2World::Lv2World()
{
    world = lilv_world_new();
    LilvNode* path = lilv_new_string(world, LARKWELL_LV2_PATH);
    lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world);

    m_map.handle = this;
    m_map.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2World*>(h)->Map(uri); };
    m_unmap.handle = this;
    m_unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<Lv2World*>(h)->Unmap(id); };
    m_mapFeature = {LV2_URID__map, &m_map};
    m_unmapFeature = {LV2_URID__unmap, &m_unmap};
    m_features = {&m_mapFeature, &m_unmapFeature, nullptr};
}

Lv2World::~Lv2World()
{
    lilv_world_free(world);
}

const LilvPlugin* Lv2World::Plugin(const std::string& uri) const
{
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return p;
}

std::map<std::string, std::string> Lv2World::Presets(const std::string& pluginUri)
{
    std::map<std::string, std::string> presets;
    const LilvPlugin* plugin = Plugin(pluginUri);
    if (!plugin)
        return presets;
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        lilv_world_load_resource(world, preset);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        if (name)
            presets[lilv_node_as_string(name)] = lilv_node_as_uri(preset);
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return presets;
}

LilvState* Lv2World::PresetState(const std::string& presetUri)
{
    LilvNode* node = lilv_new_uri(world, presetUri.c_str());
    LilvState* state = lilv_state_new_from_world(world, &m_map, node);
    lilv_node_free(node);
    return state;
}

LV2_URID Lv2World::Map(const char* uri)
{
    auto [it, added] = m_ids.emplace(uri, static_cast<LV2_URID>(m_uris.size() + 1));
    if (added)
        m_uris.emplace_back(uri);
    return it->second;
}

const char* Lv2World::Unmap(LV2_URID id) const
{
    return id >= 1 && id <= m_uris.size() ? m_uris[id - 1].c_str() : nullptr;
}

Lv2Instance::Lv2Instance(Lv2World& world, const std::string& uri, double rate)
    : m_world(world)
{
    m_plugin = world.Plugin(uri);
    if (!m_plugin)
        return;
    m_instance = lilv_plugin_instantiate(m_plugin, rate, world.Features());
    if (!m_instance)
        return;
    const uint32_t ports = lilv_plugin_get_num_ports(m_plugin);
    m_controls.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(m_plugin, mins.data(), maxs.data(), defaults.data());
    m_in.assign(8192, 0.0f);
    m_outL.assign(8192, 0.0f);
    m_outR.assign(8192, 0.0f);
    m_events.assign(65536, 0);
    LilvNode* audio = lilv_new_uri(world.world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world.world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world.world, LV2_CORE__InputPort);
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(m_plugin, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(m_plugin, port));
        m_symbols[symbol] = i;
        if (lilv_port_is_a(m_plugin, port, control)) {
            m_controls[i] = defaults[i];
            lilv_instance_connect_port(m_instance, i, &m_controls[i]);
        } else if (lilv_port_is_a(m_plugin, port, audio)) {
            if (lilv_port_is_a(m_plugin, port, input)) {
                m_inPort = i;
                lilv_instance_connect_port(m_instance, i, m_in.data());
            } else if (symbol == "out_l") {
                m_outLPort = i;
                lilv_instance_connect_port(m_instance, i, m_outL.data());
            } else {
                m_outRPort = i;
                lilv_instance_connect_port(m_instance, i, m_outR.data());
            }
        } else {
            m_eventsPort = i;
            lilv_instance_connect_port(m_instance, i, m_events.data());
        }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_instance_activate(m_instance);
}

Lv2Instance::~Lv2Instance()
{
    if (!m_instance)
        return;
    lilv_instance_deactivate(m_instance);
    lilv_instance_free(m_instance);
}

void Lv2Instance::Set(const std::string& symbol, float value)
{
    m_controls.at(m_symbols.at(symbol)) = value;
}

float Lv2Instance::Get(const std::string& symbol) const
{
    return m_controls.at(m_symbols.at(symbol));
}

void Lv2Instance::Midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2)
{
    m_pendingMidi.push_back({frame, {status, data1, data2}});
}

void Lv2Instance::Run(const float* in, uint32_t n, std::vector<float>& left, std::vector<float>& right)
{
    // The event port's sequence: this block's MIDI in time order.
    const LV2_URID sequence = m_world.Map(LV2_ATOM__Sequence);
    const LV2_URID midi = m_world.Map(LV2_MIDI__MidiEvent);
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(m_events.data());
    seq->atom.type = sequence;
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    std::stable_sort(m_pendingMidi.begin(), m_pendingMidi.end(),
        [](const PendingMidi& a, const PendingMidi& b) { return a.frame < b.frame; });
    for (const PendingMidi& m : m_pendingMidi) {
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
        ev->time.frames = m.frame;
        ev->body.type = midi;
        ev->body.size = 3;
        std::memcpy(ev + 1, m.bytes.data(), 3);
        seq->atom.size += static_cast<uint32_t>(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3));
    }
    m_pendingMidi.clear();

    if (in)
        std::copy(in, in + n, m_in.begin());
    else
        std::fill(m_in.begin(), m_in.begin() + n, 0.0f);
    lilv_instance_run(m_instance, n);
    left.insert(left.end(), m_outL.begin(), m_outL.begin() + n);
    right.insert(right.end(), m_outR.begin(), m_outR.begin() + n);
}

const LV2_State_Interface* Lv2Instance::State() const
{
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(m_instance, LV2_STATE__interface));
}

const void* Lv2Instance::PortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    auto* me = static_cast<Lv2Instance*>(self);
    const auto it = me->m_symbols.find(symbol);
    if (it == me->m_symbols.end()) {
        *size = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = me->m_world.Map(LV2_ATOM__Float);
    return &me->m_controls[it->second];
}

void Lv2Instance::SetPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto* me = static_cast<Lv2Instance*>(self);
    const auto it = me->m_symbols.find(symbol);
    if (it != me->m_symbols.end() && size == sizeof(float) && type == me->m_world.Map(LV2_ATOM__Float))
        std::memcpy(&me->m_controls[it->second], value, sizeof(float));
}

LilvState* Lv2Instance::Save()
{
    LV2_URID_Map* map = nullptr;
    LV2_URID_Unmap* unmap = nullptr;
    for (const LV2_Feature* const* f = m_world.Features(); *f; ++f) {
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<LV2_URID_Map*>((*f)->data);
        if (std::strcmp((*f)->URI, LV2_URID__unmap) == 0)
            unmap = static_cast<LV2_URID_Unmap*>((*f)->data);
    }
    (void)unmap;
    return lilv_state_new_from_instance(m_plugin, m_instance, map, nullptr, nullptr, nullptr, nullptr, PortValue, this,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, m_world.Features());
}

void Lv2Instance::Restore(const LilvState* state)
{
    lilv_state_restore(state, m_instance, SetPortValue, this, 0, m_world.Features());
}

} // namespace lwtest
