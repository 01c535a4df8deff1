#pragma once
// Value trees as XML property lists, the text form the platform's own tools
// read and write (preset files for people to edit, the renderer's presets).
//
// Reading is our own, in one pass and linear time, for text from anywhere
// (preset files, a host's saved state): it keeps every number's value
// (integers come back as Int64, values up to 2^64 - 1 as their bits; reals as
// Double), dates keep whole seconds, as the XML form has no fractions, and
// bytes that are not well-formed UTF-8 become U+FFFD. A byte-order mark, the
// XML declaration, a document type, comments and processing instructions are
// skipped; entities other than XML's five and character references are
// refused, as is a tree beyond the shared limits of PlistLimits.h (depth and
// values, counted as the binary reader counts them). Writing goes through libplist.

#include "sys/foundation/CPlist.h"

#include <optional>
#include <string>
#include <string_view>

namespace lw {

inline constexpr int kMaxPlistDepth = 256;

// The tree an XML property list holds; nothing, with a one-line reason in
// error, when the text is not a well-formed property list (a NUL character
// inside the text included; trailing ones are ignored).
std::optional<CPlist> PlistFromXml(std::string_view xml, std::string& error);

// The XML text of a tree; false with a reason when it cannot be written.
bool PlistToXml(const CPlist& value, std::string& xml, std::string& error);

// Files. Reading fails on a missing or unreadable file and on text that is
// not a property list; writing replaces the file atomically (a reader sees
// the old file or the complete new one, never a part).
std::optional<CPlist> ReadPlistXmlFile(const std::string& path, std::string& error);
bool WritePlistXmlFile(const std::string& path, const CPlist& value, std::string& error);

} // namespace lw
