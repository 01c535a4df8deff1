#pragma once
// A packed dictionary's top level read record by record from an unpack
// stream, for readers that take values straight into their own memory
// instead of building the whole dictionary (and copying every value) first.
// It sees what CPackedDictionary::Decode sees, in the same order: reading
// stops at a record that is cut off or has a negative length, and a record
// whose key is not UTF-8 is passed over. A later record with the same key
// replaces an earlier one in a dictionary, so a reader keeps the last.
//
// One reader at a time, like the stream it reads.

#include "sys/assets/CUnpackStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lw {

class CPackedRecords {
public:
    // The value types of CPackedDictionary's records.
    enum Type : int32_t { kNumber = 1, kString = 2, kData = 3, kDictionary = 4 };

    struct Record {
        std::string key;
        int32_t type = 0;
        size_t length = 0; // the value's bytes, next in the stream
    };

    // Reads the magic; Valid() says whether the stream began with it.
    explicit CPackedRecords(CUnpackStream& in);
    bool Valid() const { return m_valid; }

    // The next complete record; its value is next in the stream, for the
    // caller to read or leave (the next call passes over what is left). False
    // at the end, or at a record that is cut off.
    bool Next(Record& record);

    // Whether the value of the record Next just gave makes an entry in the
    // decoded dictionary (and so replaces an earlier one with its key): data
    // always, a number of 8 bytes, UTF-8 text, a dictionary with its magic.
    // Reads the value unless it is data.
    bool MakesEntry(const Record& record);

private:
    CUnpackStream& m_in;
    bool m_valid = false;
    size_t m_valueEnd = 0;
};

} // namespace lw
