// The renderer's Standard MIDI File reader on any bytes: it reads a file or
// refuses it, and every event it gives lies at a finite, non-negative time.

#include "tools/render/MidiFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lw::render::MidiFile midi;
    std::string error;
    if (!midi.Parse(data, size, error))
        return error.empty() ? (std::abort(), 0) : 0;
    for (const auto& e : midi.Events())
        if (!std::isfinite(e.seconds) || e.seconds < 0)
            std::abort();
    return 0;
}
