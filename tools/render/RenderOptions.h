#pragma once
// Command line of larkwell-render.

#include "sys/codec/AudioFile.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lw::render {

// A host parameter change at a time (--automate).
struct Automation {
    int32_t address;
    float value;
    double seconds;
};

struct RenderOptions {
    std::string kind = "aufx"; // the unit to instantiate: "aumu", "aufx" or "aumf"
    std::string input;
    bool inputFromSample = false; // no INPUT given: the render lasts as long as the --sample
    std::string output;
    int block = 256;
    SampleFormat format = SampleFormat::Float32;
    std::vector<std::pair<std::string, std::string>> sets; // NAME, VALUE in order given
    bool hasKeys = false;
    std::vector<int> keys;
    bool hasRegisters = false;
    std::vector<int> registers;
    int hostRate = 0; // 0: the input file's rate
    double tail = 0.0;
    std::string preset;       // a file or a library preset's name, applied first
    bool plain = false;       // start from the built-in settings, not the preset a fresh unit selects
    std::string exportPreset; // the settings the render starts from
    std::string tapeOut;      // the render recorded as a tape, exported here (.wav or .m4a)
    std::string sample;       // an audio file imported as a sample, or a library sample's name, played in sampler mode
    bool keepSample = false;  // the imported sample stays in the library
    std::string midi;
    std::vector<Automation> automations;
    bool listEvents = false;
    bool quiet = false;
    bool help = false;
    bool listSettings = false;
    bool listPresets = false;
    bool listSamples = false;
};

// Parses argv. On failure returns false with a one-line reason in error.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions& out, std::string& error);

const char* RenderUsage();

} // namespace lw::render
