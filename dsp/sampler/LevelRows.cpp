/*
 * Builds and reads the level file. LevelByte maps a peak to one byte, and LevelCounts gives the
 * row count of each pyramid level. CompleteLevelFile trims the finest rows and appends every
 * coarser level after them. ReadLevelRows finds a level's start by summing the counts of the
 * levels before it.
 */
#include "dsp/sampler/LevelRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace lw {

uint8_t LevelByte(float peak)
{
    // Peak 0.5: ln 0.5 / 5 + 1 = 0.861, x 256 = 220. Peak 1 gives 256, which is clamped to 255.
    // The 1e-10 keeps a zero peak away from log(0).
    const double v = std::floor((std::log(static_cast<double>(peak) + 1e-10) / 5.0 + 1.0) * 256.0);
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

std::vector<int64_t> LevelCounts(int64_t rows)
{
    std::vector<int64_t> counts;
    if (rows <= 0)
        return counts;
    counts.push_back(rows);
    for (int64_t r = rows / 2; r >= 1; r /= 2)
        counts.push_back(r);
    return counts;
}

bool CompleteLevelFile(const std::string& path, int bands, int64_t rows)
{
    const auto b = static_cast<size_t>(bands);
    std::error_code ec;
    // Truncates a file holding a part row or extra rows, or zero-extends a short one, to exactly
    // rows x bands bytes.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(rows) * b, ec);
    if (ec)
        return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    std::vector<uint8_t> level(static_cast<size_t>(rows) * b);
    bool ok = std::fread(level.data(), 1, level.size(), f) == level.size();
    ok = ok && std::fseek(f, 0, SEEK_END) == 0;
    // An odd level drops its last row: 5 rows give 2 (built from rows 0 to 3), then 1, matching
    // LevelCounts.
    for (int64_t r = rows / 2; ok && r >= 1; r /= 2) {
        // Each row of the next level is the mean of two rows of this one.
        std::vector<uint8_t> next(static_cast<size_t>(r) * b);
        for (size_t k = 0; k < static_cast<size_t>(r); ++k)
            for (size_t i = 0; i < b; ++i)
                next[k * b + i] = static_cast<uint8_t>((level[2 * k * b + i] + level[(2 * k + 1) * b + i]) >> 1);
        ok = std::fwrite(next.data(), 1, next.size(), f) == next.size();
        level.swap(next);
    }
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadLevelRows(const std::string& path, int bands, int64_t rows, int level, int64_t first,
                                   int64_t count)
{
    const auto counts = LevelCounts(rows);
    if (level < 0 || level >= static_cast<int>(counts.size()) || first < 0 || count <= 0 ||
        first + count > counts[static_cast<size_t>(level)])
        return {};
    // With 5 finest rows, level 2 starts after 5 + 2 = 7 rows, so the seek goes to byte 7 x bands
    // plus first x bands.
    int64_t offset = first;
    for (int l = 0; l < level; ++l)
        offset += counts[static_cast<size_t>(l)];
    std::vector<uint8_t> out(static_cast<size_t>(count * bands));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    const bool ok = std::fseek(f, static_cast<long>(offset * bands), SEEK_SET) == 0 &&
                    std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok ? out : std::vector<uint8_t>{};
}

} // namespace lw
