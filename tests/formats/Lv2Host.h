#pragma once
// A small LV2 host on lilv for tests: loads one of our plug-ins from the
// build's bundle, connects every port, runs blocks with MIDI, and reaches
// the plug-in's state interface directly so tests can hand it any blob.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lwtest {

class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    LilvWorld* world = nullptr;
    const LilvPlugin* Plugin(const std::string& uri) const;

    LV2_URID Map(const char* uri);
    const char* Unmap(LV2_URID id) const;
    const LV2_Feature* const* Features() const { return m_features.data(); }
    LV2_URID_Map* UridMap() { return &m_map; }

    // The presets the bundle offers for a plug-in: label -> preset URI.
    std::map<std::string, std::string> Presets(const std::string& pluginUri);
    // A preset's state, as a host loads it (null when it has none).
    LilvState* PresetState(const std::string& presetUri);

private:
    std::map<std::string, LV2_URID> m_ids;
    std::vector<std::string> m_uris;
    LV2_URID_Map m_map{};
    LV2_URID_Unmap m_unmap{};
    LV2_Feature m_mapFeature{}, m_unmapFeature{};
    std::vector<const LV2_Feature*> m_features;
};

class Lv2Instance {
public:
    Lv2Instance(Lv2World& world, const std::string& uri, double rate = 44100.0);
    ~Lv2Instance();
    bool ok() const { return m_instance != nullptr; }

    // Sets a control port by symbol (the four-character address).
    void Set(const std::string& symbol, float value);
    float Get(const std::string& symbol) const;
    // Queues a MIDI message for the next Run, at a frame within it.
    void Midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2);
    // Runs n frames of mono input (or silence); appends to left and right.
    void Run(const float* in, uint32_t n, std::vector<float>& left, std::vector<float>& right);

    LilvInstance* instance() const { return m_instance; }
    const LilvPlugin* plugin() const { return m_plugin; }
    const LV2_State_Interface* State() const;

    // Full save and restore through lilv, ports included.
    LilvState* Save();
    void Restore(const LilvState* state);

private:
    static const void* PortValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void SetPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    Lv2World& m_world;
    const LilvPlugin* m_plugin = nullptr;
    LilvInstance* m_instance = nullptr;
    std::map<std::string, uint32_t> m_symbols;
    std::vector<float> m_controls;
    std::vector<float> m_in, m_outL, m_outR;
    std::vector<uint8_t> m_events;
    struct PendingMidi {
        uint32_t frame;
        std::array<uint8_t, 3> bytes;
    };
    std::vector<PendingMidi> m_pendingMidi;
    uint32_t m_eventsPort = 0, m_inPort = UINT32_MAX, m_outLPort = 0, m_outRPort = 0;
};

} // namespace lwtest
