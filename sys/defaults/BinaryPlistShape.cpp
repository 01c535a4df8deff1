#include "sys/defaults/BinaryPlistShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lw {

namespace {

constexpr uint64_t kHeaderSize = 8; // "bplist00"
constexpr uint64_t kTrailerSize = 32;

enum : unsigned { kAscii = 0x5, kUtf16 = 0x6, kArray = 0xA, kSet = 0xC, kDictionary = 0xD };

uint64_t BigEndian(const uint8_t* p, unsigned size)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct Outline {
    const uint8_t* data = nullptr;
    unsigned offsetSize = 0;
    unsigned refSize = 0;
    uint64_t objects = 0;
    uint64_t top = 0;
    uint64_t tableAt = 0; // where the offset table starts, and the objects end
};

// The head of one object: its type, and for strings and containers the
// count of characters or entries and where they start.
struct Head {
    unsigned type = 0;
    uint64_t count = 0;
    uint64_t at = 0;
};

// False when the object or its count reaches past the objects.
bool HeadAt(const Outline& o, uint64_t offset, Head& head)
{
    if (offset < kHeaderSize || offset >= o.tableAt)
        return false;
    const uint8_t marker = o.data[offset];
    head.type = marker >> 4;
    head.count = marker & 0xF;
    head.at = offset + 1;
    const bool counted = head.type == kAscii || head.type == kUtf16 || head.type == kArray || head.type == kSet
        || head.type == kDictionary;
    if (!counted || head.count != 0xF)
        return true;
    // A count of 15 or more follows as an integer object of 1, 2, 4 or 8 bytes.
    if (head.at >= o.tableAt)
        return false;
    const uint8_t sizeMarker = o.data[head.at];
    if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0xF) > 3)
        return false;
    const unsigned bytes = 1u << (sizeMarker & 0xF);
    if (o.tableAt - head.at - 1 < bytes)
        return false;
    head.count = BigEndian(o.data + head.at + 1, bytes);
    head.at += 1 + bytes;
    return true;
}

bool IsContainer(unsigned type)
{
    return type == kArray || type == kSet || type == kDictionary;
}

// libplist stops the whole process (an assertion) when a dictionary key has
// a NUL character in it, so such a key makes the file damaged here.
bool KeyWithoutNul(const Outline& o, const Head& head)
{
    if (head.type == kAscii)
        return head.count <= o.tableAt - head.at && std::memchr(o.data + head.at, 0, head.count) == nullptr;
    if (head.type == kUtf16) {
        if (head.count > (o.tableAt - head.at) / 2)
            return false;
        for (uint64_t i = 0; i < head.count; ++i)
            if (o.data[head.at + 2 * i] == 0 && o.data[head.at + 2 * i + 1] == 0)
                return false;
        return true;
    }
    return false; // not a string: no key at all
}

} // namespace

bool BinaryPlistWithin(std::span<const uint8_t> bytes, int maxDepth, uint64_t maxValues, std::string& error)
{
    if (bytes.size() < kHeaderSize + kTrailerSize) {
        error = bytes.empty() ? "the file is empty" : "too short for a binary property list";
        return false;
    }
    if (std::memcmp(bytes.data(), "bplist00", kHeaderSize) != 0) {
        error = "not a binary property list";
        return false;
    }
    Outline o;
    o.data = bytes.data();
    const uint8_t* trailer = bytes.data() + bytes.size() - kTrailerSize;
    o.offsetSize = trailer[6];
    o.refSize = trailer[7];
    o.objects = BigEndian(trailer + 8, 8);
    o.top = BigEndian(trailer + 16, 8);
    o.tableAt = BigEndian(trailer + 24, 8);
    const uint64_t tableEnd = bytes.size() - kTrailerSize;
    if (o.offsetSize < 1 || o.offsetSize > 8 || o.refSize < 1 || o.refSize > 8 || o.objects == 0 || o.top >= o.objects
        || o.tableAt < kHeaderSize || o.tableAt >= tableEnd || o.objects > (tableEnd - o.tableAt) / o.offsetSize) {
        error = "cut short or damaged (its trailer does not fit the file)";
        return false;
    }
    // Writers share equal objects but never leave one unreferenced, so a
    // sound file never holds more objects than its tree spelled out.
    if (o.objects > maxValues) {
        error = "holds more than " + std::to_string(maxValues) + " values";
        return false;
    }

    enum : uint8_t { kNew, kOpen, kDone };
    struct Measure {
        uint8_t state = kNew;
        bool keyChecked = false;
        uint16_t depth = 0; // containers on the deepest path from here, this one included
        uint64_t values = 0; // values beneath and including this one, spelled out
    };
    std::vector<Measure> measures(o.objects);
    struct Frame {
        uint64_t index;
        Head head;
        uint64_t refs; // keys and values of a dictionary, entries of the rest
        uint64_t next;
        uint16_t deepestChild;
        uint64_t values;
    };
    std::vector<Frame> stack;
    auto headOf = [&](uint64_t index, Head& head) {
        return HeadAt(o, BigEndian(o.data + o.tableAt + index * o.offsetSize, o.offsetSize), head);
    };

    // Adds a finished object to the container being walked.
    auto count = [&](const Measure& m) {
        Frame& parent = stack.back();
        parent.deepestChild = std::max(parent.deepestChild, m.depth);
        parent.values = std::min(parent.values + m.values, maxValues + 1);
    };
    // Starts on an object; false on damage or a cycle.
    auto visit = [&](uint64_t index) -> bool {
        Measure& m = measures[index];
        if (m.state == kDone) {
            if (!stack.empty())
                count(m);
            return true;
        }
        if (m.state == kOpen) {
            error = "damaged (a container holds itself)";
            return false;
        }
        Head head;
        if (!headOf(index, head)) {
            error = "damaged (an object runs past the end of the objects)";
            return false;
        }
        if (!IsContainer(head.type)) {
            m.state = kDone;
            m.values = 1;
            if (!stack.empty())
                count(m);
            return true;
        }
        const uint64_t perEntry = head.type == kDictionary ? 2 : 1;
        if (head.count > (o.tableAt - head.at) / o.refSize / perEntry) {
            error = "damaged (a container runs past the end of the objects)";
            return false;
        }
        if (stack.size() >= static_cast<size_t>(maxDepth)) {
            error = "nested deeper than " + std::to_string(maxDepth) + " levels";
            return false;
        }
        m.state = kOpen;
        stack.push_back(Frame{index, head, head.count * perEntry, 0, 0, 1});
        return true;
    };

    if (!visit(o.top))
        return false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.refs) {
            const bool isKey = f.head.type == kDictionary && f.next < f.head.count;
            const uint64_t child = BigEndian(o.data + f.head.at + f.next * o.refSize, o.refSize);
            ++f.next;
            if (child >= o.objects) {
                error = "damaged (a reference points past the last object)";
                return false;
            }
            if (isKey && !measures[child].keyChecked) {
                Head head;
                if (!headOf(child, head) || !KeyWithoutNul(o, head)) {
                    error = "damaged (a dictionary key is no string or holds a NUL character)";
                    return false;
                }
                measures[child].keyChecked = true;
            }
            if (!visit(child)) // may push, so f is not used after this
                return false;
            continue;
        }
        Measure& m = measures[f.index];
        m.state = kDone;
        m.depth = static_cast<uint16_t>(f.deepestChild + 1);
        m.values = f.values;
        if (m.values > maxValues) {
            error = "holds more than " + std::to_string(maxValues) + " values";
            return false;
        }
        stack.pop_back();
        if (!stack.empty())
            count(m);
    }
    return true;
}

} // namespace lw
