#pragma once
// Suite files for the shared-defaults tests: bytes in and out, binary
// property lists of a tree, and hostile ones nested deep or holding
// themselves.

#include "sys/archive/PlistBinary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lwtest {

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Binary(const lw::CPlist& value)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(lw::PlistToBinary(value, bytes, error)) << error;
    return bytes;
}

// A binary property list of arrays each holding the next, depth of them,
// ending in a number, or, when cyclic, in a reference back to the first.
inline std::vector<uint8_t> NestedArrays(uint32_t depth, bool cyclic)
{
    auto big = [](std::vector<uint8_t>& out, uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.push_back(0xA1);
        big(out, cyclic && i + 1 == depth ? 0 : i + 1, 4);
    }
    const uint32_t objects = cyclic ? depth : depth + 1;
    if (!cyclic) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), {0x10, 0x07});
    }
    const uint64_t table = out.size();
    for (uint32_t offset : offsets)
        big(out, offset, 4);
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4});
    big(out, objects, 8);
    big(out, 0, 8);
    big(out, table, 8);
    return out;
}

} // namespace lwtest
