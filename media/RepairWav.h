#pragma once
// Puts right the header of a WAV file our writer left open: a recording cut
// short by a crash or a kill has 44 zero bytes where the header belongs and
// whole frames of good audio after them. The header is written for the
// frames the file holds (a torn last frame is left out of the count).
//
// A file that starts with anything but zeros is not touched, nor is one a
// writer still has open (it holds a lock on it, perhaps in another process).
//
// [main thread] File I/O on the calling thread.

#include <string>

namespace lw {

enum class WavRepair { Intact, Repaired, InUse, Missing, Failed };

WavRepair RepairWavHeader(const std::string& path, int channels, int rate, std::string* error = nullptr);

} // namespace lw
