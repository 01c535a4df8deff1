#pragma once
// A reader of binary property lists ("bplist00") that trusts nothing in the
// file: the keyed-archive reader walks archives from outside through it.
//
// It never builds a tree. Open checks the header, the trailer and the place
// of the offset table; Read decodes one object at a time and checks that it
// lies wholly inside the object area, so a count that claims more entries
// than the file holds is refused before anything is allocated. Containers
// hand out their references one by one; whoever follows them decides how
// deep to go and how to notice cycles. Nothing here recurses or allocates,
// except Text, which returns at most three bytes per byte of the file.
//
// [any non-audio thread]; one reader per thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lw {

class CBinaryPlistReader {
public:
    enum class Type : uint8_t { Null, Bool, Int, Real, Date, Data, Ascii, Utf16, Uid, Array, Set, Dictionary };

    struct Object {
        Type type = Type::Null;
        bool boolean = false;
        uint64_t bits = 0; // Int: two's complement; Uid: the reference
        double real = 0;   // Real, Date
        uint64_t count = 0; // bytes of Data and Ascii, code units of Utf16, entries of containers
        uint64_t at = 0;    // offset of the payload or of the first reference
    };

    // False with a one-line reason when the bytes are no binary property
    // list or its frame is damaged. The bytes must outlive the reader.
    bool Open(std::span<const uint8_t> data, std::string& error);

    uint64_t Count() const { return m_count; }
    uint64_t Top() const { return m_top; }

    // The object at index; false with a reason for an index past the table,
    // an offset outside the object area, an unknown marker or contents that
    // run past the object area.
    bool Read(uint64_t index, Object& object, std::string& error) const;

    // Of an array or set: the i-th element's index. Of a dictionary: the
    // i-th key's index for i < count and the (i - count)-th value's index
    // for count <= i < 2 count. The index is not checked: Read checks it.
    uint64_t Reference(const Object& container, uint64_t i) const;

    // An Ascii or Utf16 string in UTF-8 (unpaired surrogates become U+FFFD);
    // the bytes of Data.
    std::string Text(const Object& string) const;
    std::span<const uint8_t> Bytes(const Object& data) const;

    // An Ascii string equal to text, without copying it.
    bool Is(const Object& string, std::string_view text) const;

private:
    uint64_t Unsigned(uint64_t at, unsigned size) const;

    std::span<const uint8_t> m_data;
    uint64_t m_count = 0;
    uint64_t m_top = 0;
    uint64_t m_table = 0; // offset of the offset table: the object area ends here
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
};

} // namespace lw
