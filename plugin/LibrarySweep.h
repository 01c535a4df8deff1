#pragma once
// The library folder keeps only what the libraries name. A process killed
// while it recorded a tape or imported a sample, or one whose library entry
// could not be saved, leaves audio files that no list shows and nothing ever
// removes: "Sample <ID>.fls" and ".vol" whose ID no "Samples" entry names,
// "Tape <ID>.wav" whose ID no "Tapes" entry names. They go, once they have
// not changed for kSweepMinAgeSeconds: a recording or an import in progress
// writes its files all the time, and a new sample's entry is stored when it
// ends, so no running work is ever touched.
//
// Nothing is swept while the shared defaults cannot be read (damaged,
// unreadable) or a library's entry is not a dictionary: then the files are
// all that is sure to be left of the user's work. For the same reason the
// caller sweeps only a suite it found readable and set up (with its
// "Version") before anything was written to it at this start.
//
// [main thread] Once per process, when the libraries are first loaded.

#include <string>
#include <vector>

namespace lw {

class CUserDefaults;

inline constexpr double kSweepMinAgeSeconds = 10 * 60;

// Removes the unnamed files of the library folder; their names.
std::vector<std::string> SweepUnnamedLibraryFiles(CUserDefaults& defaults, double minAgeSeconds = kSweepMinAgeSeconds);

} // namespace lw
