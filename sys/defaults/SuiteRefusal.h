#pragma once
// When a suite is not to be written, and what is kept of a suite file that
// cannot be read.
//
// A file the reader refuses (damaged, cut short, over the limits, unreadable)
// may still hold a person's whole library, so it is never replaced: a dated
// copy is kept beside it, with its permissions, and every change to the suite
// is refused until the file is repaired or moved away. A link or a read-only
// file is left as it is too. The suite reads as empty (or as the file says)
// meanwhile, and the refusal says why in one line.
//
// [any non-audio thread]; the caller holds the suite's lock
// exclusively while a copy may be made, so that processes finding the same
// damaged file at once keep one copy between them.

#include "sys/defaults/SuiteFile.h"

#include <string>

namespace lw {

// The copy of the file at path beside it, "<name>.damaged-YYYYMMDD-HHMMSS.plist"
// (local time; "-2", "-3" ... after it when that name is taken), with the
// file's permissions; an existing copy holding the same bytes is reused, so a
// file is kept once however often it is read. Empty, with the reason in
// error, when no copy can be made (the file cannot be read, the folder is
// full or read-only).
std::string KeepSuiteCopy(const std::string& path, std::string& error);

// Why changes to the suite whose file at path read as contents must be
// refused; empty when they may go ahead. A damaged file gets its copy here.
std::string SuiteRefusal(const std::string& path, const SuiteFileContents& contents);

} // namespace lw
