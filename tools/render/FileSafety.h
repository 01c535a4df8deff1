#pragma once
// Keeping users' files whole: an output never replaces one of the inputs,
// and a render stopped by a signal leaves no partial file behind.

#include <string>
#include <vector>

namespace lw::render {

// True when a and b name the same file: the same device and inode when both
// exist (links and other spellings included), else the same absolute path.
bool SameFile(const std::string& a, const std::string& b);

// Any non-real-time thread: from now on SIGINT, SIGTERM and SIGHUP remove
// path before the process ends as the signal would end it. An empty path
// forgets it.
void RemoveOnSignal(const std::string& path);

} // namespace lw::render
