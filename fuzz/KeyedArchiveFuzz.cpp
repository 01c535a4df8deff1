// The keyed-archive reader on any bytes: preset files and pasteboard data
// come from anywhere. It reads a dictionary or gives nothing with a reason;
// what it reads can be archived again and read back.

#include "sys/archive/KeyedArchive.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const std::optional<lw::CPlist> d = lw::DictionaryFromData(std::span<const uint8_t>(data, size), error);
    if (!d) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!d->IsDictionary())
        std::abort();
    const std::optional<lw::CPlist::Bytes> again = lw::DataFromDictionary(*d);
    if (!again || !lw::DictionaryFromData(*again, error))
        std::abort();
    return 0;
}
