#pragma once
// Replacing a file whole: the bytes go to a hidden temporary file beside the
// target (a name of its own per writer), are flushed to the disk and then
// renamed over the target. A reader sees the old file or the complete new
// one; a write that fails or is killed leaves the old file as it was.
//
// [any non-audio thread]

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace lw {

// mode: the new file's permissions before the process's umask (0600 keeps a
// file to its owner). False, with "cannot write '<path>': <reason>" in error,
// when the file could not be written; the folder must exist.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error, mode_t mode = 0666);

} // namespace lw
