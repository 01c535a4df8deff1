// The packed-data readers on any bytes: the header check, unpacking in every
// mode and the packed dictionary. They read what is there or give nothing;
// what they give can be written back.

#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPacker.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    (void)lw::CPacker::IsPacked(bytes);
    const std::vector<uint8_t> plain = lw::CPacker::Unpack(bytes);
    if (const std::optional<lw::CPlist> d = lw::CPacker::DictionaryFromData(bytes))
        if (!d->IsDictionary())
            std::abort();
    if (const std::optional<lw::CPlist> d = lw::CPackedDictionary::Decode(plain.empty() ? bytes : std::span<const uint8_t>(plain)))
        (void)lw::CPackedDictionary::Encode(*d);
    return 0;
}
