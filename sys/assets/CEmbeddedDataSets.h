#pragma once
// The data sets linked into the binary. The table is generated at build
// time beside the generated data (library larkwell_datasets), so a plug-in
// copied anywhere still carries its content; only CAssets reads it.

#include <cstdint>
#include <span>

namespace lw {

struct CEmbeddedDataSet {
    const char* name;
    const uint8_t* begin;
    const uint8_t* end;
};

std::span<const CEmbeddedDataSet> EmbeddedDataSets();

} // namespace lw
