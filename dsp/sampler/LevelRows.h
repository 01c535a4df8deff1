#pragma once
// The level file of a recorded sample: for every 256 samples one row of one
// byte per band, the band's peak level on a log scale (0 ... 255 spans
// e^-5 ... 1, about 43 dB), followed by coarser copies for drawing long
// stretches at once: R/2 rows each the truncated mean of two rows of the
// level before, then R/4, ... down to a single row.
//
// Main or writer thread (file I/O); LevelByte is safe anywhere.

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// The byte of a band peak: clip(floor((ln(peak + 1e-10) / 5 + 1) * 256), 0, 255).
uint8_t LevelByte(float peak);

// Rows in each level of a file of `rows` finest rows: rows, rows/2, ... 1
// (nothing for 0 rows).
std::vector<int64_t> LevelCounts(int64_t rows);

// Cuts the level file to `rows` rows of `bands` bytes (a recording leaves a
// part row or rows beyond the samples) and appends the coarser levels.
// False when the file cannot be read or written.
bool CompleteLevelFile(const std::string& path, int bands, int64_t rows);

// Reads `count` rows from row `first` of pyramid level `level` (0 the
// finest) of a file whose finest level has `rows` rows. Empty when the range
// lies outside that level or the file is short.
std::vector<uint8_t> ReadLevelRows(const std::string& path, int bands, int64_t rows, int level, int64_t first,
                                   int64_t count);

} // namespace lw
