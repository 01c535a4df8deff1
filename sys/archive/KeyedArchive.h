#pragma once
// Dictionaries as keyed archives: the binary property list the platform's
// keyed archiver writes and its unarchiver reads. Preset files (".lwp") and
// preset data on the pasteboard are such archives, so a preset saved here
// opens on the platform and the other way round.
//
// Layout: a root dictionary with "$archiver" = "NSKeyedArchiver", "$version"
// = 100000, "$top" = {"root": reference} and "$objects", a flat array whose
// element 0 is "$null". Strings, numbers, booleans and data stand in
// "$objects" as they are; dictionaries, arrays and dates are small
// dictionaries there ("NS.keys"/"NS.objects", "NS.objects", "NS.time") whose
// "$class" refers to a class entry; everything refers to everything else by
// its index in "$objects".
//
// Round trip: whatever DataFromDictionary writes, DictionaryFromData reads
// back as the same tree, except that the number kinds collapse the way every
// property list file collapses them: Int32, UInt32 and Int64 come back as
// Int64 with the same value, Float and Double as Double with the same value;
// booleans stay booleans. Strings end at an embedded NUL character and
// invalid UTF-8 is written as U+FFFD. Trees nested deeper than
// kMaxPlistDepth are refused both ways.
//
// Reading trusts nothing: any damage or trickery (references out of range,
// objects that contain themselves, counts larger than the file, keys that
// are not strings, classes outside the allowed list) gives nothing and a
// one-line reason; work and memory stay proportional to the archive's size
// however its objects are shared.
//
// [any non-audio thread] (they allocate); no state is kept.

#include "sys/foundation/CPlist.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lw {

inline constexpr std::string_view kKeyedArchiver = "NSKeyedArchiver";
inline constexpr uint64_t kKeyedArchiveVersion = 100000;

// The classes an archive of ours may hold unless the caller says otherwise:
// dictionaries, arrays, strings, data, numbers, dates and images. A class is
// allowed when it or its immutable base is listed ("NSDictionary" allows
// mutable dictionaries too); "NSObject" allows every class this reader knows.
inline constexpr std::array<std::string_view, 12> kArchiveClasses = {
    "NSDictionary", "NSMutableDictionary", "NSArray", "NSMutableArray", "NSString", "NSMutableString",
    "NSData", "NSMutableData", "NSNumber", "NSDate", "UIImage", "NSImage",
};

// Larger archives are refused unread. Presets carrying a recorded sample are
// a few megabytes.
inline constexpr size_t kMaxArchiveBytes = size_t{256} << 20;

// The archive of a dictionary; nothing for any other value or a tree nested
// deeper than kMaxPlistDepth.
std::optional<CPlist::Bytes> DataFromDictionary(const CPlist& dictionary);

// The dictionary an archive holds; nothing, with a one-line reason in error,
// when the bytes are no keyed archive, are damaged, hold an object of a class
// outside `classes` or hold something other than a dictionary at the top.
//
// Images (UIImage, NSImage) have no kind of their own here: an image comes
// back as the Data of the PNG or JPEG bytes it carries (the first value of
// the image object that is data beginning with either signature); an image
// without such bytes is refused.
std::optional<CPlist> DictionaryFromData(std::span<const uint8_t> data, std::string& error,
                                         std::span<const std::string_view> classes = kArchiveClasses);

// Absent values inside archived dictionaries: the platform's dictionaries
// hold no nil, so a field that is absent is written as the number 0 and a
// number whose integer value is 0 reads back as absent. Null stands for
// absent on both sides, as with CPlist::Find.
//
// ZeroToNSZero: the value, or the Int32 number 0 for null.
// NSZeroToZero: null for null and for a number (a boolean included) whose
// integer value is 0, so false, 0, 0.0 and 0.75 all become absent; else the
// value itself. A string "0" stays.
CPlist ZeroToNSZero(const CPlist* value);
const CPlist* NSZeroToZero(const CPlist* value);

// Files. Reading fails on a missing or unreadable file and on bytes
// DictionaryFromData refuses; writing replaces the file atomically (a
// temporary file in the same folder renamed over it: a reader sees the old
// file or the complete new one, and a failed write leaves the old one).
std::optional<CPlist> ReadDictionaryArchiveFile(const std::string& path, std::string& error,
                                                std::span<const std::string_view> classes = kArchiveClasses);
bool WriteDictionaryArchiveFile(const std::string& path, const CPlist& dictionary, std::string& error);

} // namespace lw
