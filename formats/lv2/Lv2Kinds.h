#pragma once
// The three Larkwell plug-ins of the LV2 bundle and their port layout, shared
// by the binding and the generator of the bundle's description, so the two
// can never disagree.
//
// Ports, in index order: the event input (MIDI for the kinds that take notes,
// and the host's time position for all), the audio input of the effect kinds
// (one channel: the voice), the left and right outputs, the latency the
// unit reports (in frames, an output), then the 57
// parameters in their tree order with their four-character
// addresses as symbols.

#include <cstdint>

namespace lw::lv2 {

struct Lv2Kind {
    const char* kind;   // "aumu", "aufx", "aumf"
    const char* uri;
    const char* name;
    bool audioIn;
    bool midiIn;
};

inline constexpr Lv2Kind kKinds[] = {
    {"aumu", "https://larkwell.net/lv2/instrument", "Larkwell Instrument", false, true},
    {"aufx", "https://larkwell.net/lv2/effect", "Larkwell Effect", true, false},
    {"aumf", "https://larkwell.net/lv2/music-effect", "Larkwell Music Effect", true, true},
};

inline constexpr const char* kStateKey = "https://larkwell.net/lv2#fullState";

// Port indices for a kind.
struct Lv2Ports {
    uint32_t events = 0;
    int32_t audioIn = -1; // none for the instrument
    uint32_t outLeft, outRight, latency, firstParameter;

    explicit constexpr Lv2Ports(const Lv2Kind& k)
        : audioIn(k.audioIn ? 1 : -1)
        , outLeft(k.audioIn ? 2 : 1)
        , outRight(outLeft + 1)
        , latency(outRight + 1)
        , firstParameter(latency + 1)
    {
    }
};

} // namespace lw::lv2
