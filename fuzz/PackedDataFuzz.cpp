// The packed-data readers on any bytes: the header check, unpacking in every
// mode (whole, and as a stream read in pieces), the packed dictionary and its
// record-by-record reader. They read what is there or give nothing; what they
// give can be written back, and the two ways of reading agree.

#include "sys/assets/CPackedDictionary.h"
#include "sys/assets/CPackedRecords.h"
#include "sys/assets/CPacker.h"
#include "sys/assets/CUnpackStream.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>

namespace {

// The stream read in pieces whose sizes come from the data itself, every
// other piece skipped, must end where the whole unpack ends and agree with
// it on every byte it read.
void CheckStream(std::span<const uint8_t> bytes, const std::vector<uint8_t>& plain)
{
    lw::CUnpackStream in(bytes);
    if (in.Remaining() != plain.size())
        std::abort();
    std::vector<uint8_t> piece;
    for (size_t k = 0; in.Remaining() > 0; ++k) {
        const size_t at = in.Position();
        const size_t n = std::min<size_t>(in.Remaining(), 1 + (bytes.empty() ? 0 : bytes[k % bytes.size()]));
        if (k % 2) {
            if (!in.Skip(n))
                std::abort();
            continue;
        }
        piece.resize(n);
        if (!in.Read(piece) || !std::equal(piece.begin(), piece.end(), plain.begin() + static_cast<ptrdiff_t>(at)))
            std::abort();
    }
}

// The records, last per key among those that make an entry, must be the
// decoded dictionary's keys, with the same data.
void CheckRecords(const std::vector<uint8_t>& plain)
{
    lw::CUnpackStream in(plain);
    lw::CPackedRecords records(in);
    std::map<std::string, std::vector<uint8_t>> seen;
    std::map<std::string, bool> isData;
    lw::CPackedRecords::Record record;
    while (records.Next(record)) {
        if (record.type == lw::CPackedRecords::kData) {
            std::vector<uint8_t> value(record.length);
            if (!in.Read(value))
                std::abort();
            seen[record.key] = std::move(value);
            isData[record.key] = true;
        } else if (records.MakesEntry(record)) {
            seen[record.key].clear();
            isData[record.key] = false;
        }
    }
    const std::optional<lw::CPlist> d = lw::CPackedDictionary::Decode(plain);
    if (!d) {
        if (records.Valid())
            std::abort();
        return;
    }
    if (d->AsDictionary()->size() != seen.size())
        std::abort();
    for (const auto& [key, value] : *d->AsDictionary()) {
        const auto it = seen.find(key);
        if (it == seen.end() || (value.AsData() != nullptr) != isData[key] || (value.AsData() && *value.AsData() != it->second))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    (void)lw::CPacker::IsPacked(bytes);
    const std::vector<uint8_t> plain = lw::CPacker::Unpack(bytes);
    CheckStream(bytes, plain);
    CheckRecords(plain);
    if (const std::optional<lw::CPlist> d = lw::CPacker::DictionaryFromData(bytes))
        if (!d->IsDictionary())
            std::abort();
    if (const std::optional<lw::CPlist> d = lw::CPackedDictionary::Decode(plain.empty() ? bytes : std::span<const uint8_t>(plain)))
        (void)lw::CPackedDictionary::Encode(*d);
    return 0;
}
