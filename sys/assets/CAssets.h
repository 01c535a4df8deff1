#pragma once
// The read-only data sets shipped inside the product ("Robot Banks",
// "Audio", ...), by name. They are compiled into the binary; reading one
// copies it out and unpacks it, or, opened as a stream, unpacks only what
// the reader takes, which the engine does once at start-up.
//
// Any thread.

#include "sys/assets/CUnpackStream.h"
#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lw {

class CAssets {
public:
    // The data set's bytes, unpacked when packed; nothing when there is no
    // data set of that name.
    static std::optional<std::vector<uint8_t>> DataSet(std::string_view name);

    // The data set as stored, to be unpacked piece by piece as it is read;
    // nothing when there is no data set of that name.
    static std::optional<CUnpackStream> OpenDataSet(std::string_view name);

    // The data set as a dictionary (a packed dictionary inside); nothing
    // when the data set is missing or holds no dictionary.
    static std::optional<CPlist> DictionaryFromDataSet(std::string_view name);

    // Tests only: from now on the named data set reads as these bytes (as
    // stored, so they may be packed), or as missing when given nothing.
    // RestoreDataSetsForTesting brings back the built-in content.
    static void OverrideDataSetForTesting(std::string_view name, std::optional<std::vector<uint8_t>> bytes);
    static void RestoreDataSetsForTesting();
};

} // namespace lw
