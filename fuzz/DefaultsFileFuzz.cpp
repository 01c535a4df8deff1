// The shared-defaults file reader on any bytes, binary or XML. Another
// program, a crash or a person with an editor may leave anything in a suite
// file, and every process of the app group reads it. The reader gives a
// dictionary or a reason; a dictionary the suite's writer takes reads back,
// since both keep to the same limits.

#include "sys/defaults/SuiteFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const std::optional<lw::CPlist::Dictionary> values = lw::SuiteFromBytes(std::span<const uint8_t>(data, size), error);
    if (!values) {
        if (error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!lw::SuiteToBytes(*values, bytes, error))
        return 0;
    const std::optional<lw::CPlist::Dictionary> again = lw::SuiteFromBytes(bytes, error);
    if (!again || again->size() > values->size())
        std::abort(); // written, then refused: the limits differ
    return 0;
}
