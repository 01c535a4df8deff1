#pragma once
// Keeping users' files whole: an output never replaces one of the inputs, a
// file goes into place whole or not at all (a copy onto another file system
// too), and a render stopped by a signal leaves nothing behind - neither its
// partial outputs nor anything it borrowed from the user's libraries.
//
// [main thread] The renderer's thread; the signal handlers only read what it
// wrote before they were installed or armed.

#include <string>
#include <vector>

namespace lw::render {

// True when a and b name the same file: the same device and inode when both
// exist (links and other spellings included), else the same absolute path.
bool SameFile(const std::string& a, const std::string& b);

// The hidden file beside path that a new version of it is written to before
// it is renamed over path: ".NAME.partial-PID".
std::string PartialPathFor(const std::string& path);

// Removes ".NAME.partial-PID" files in path's folder whose process is gone:
// what a render killed outright (kill -9, a crash) left there. Only plain
// files of this user; the names removed.
std::vector<std::string> RemoveDeadPartials(const std::string& path);

// Puts the file from over to, whole or not at all: renamed where it can be,
// else copied to PartialPathFor(to) and renamed over to, so a failed copy (a
// full disk) leaves the old to as it was. from is gone afterwards either way.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& error);

// From now on SIGINT, SIGTERM and SIGHUP remove path (up to 16 paths at a
// time; a folder when it is empty by then) before the process ends as the
// signal would end it. KeepOnSignal forgets it again.
void RemoveOnSignal(const std::string& path);
void KeepOnSignal(const std::string& path);

// While one lives, those signals wait (whichever thread they reach) and end
// the process when it goes: a file that appears and the note to remove it
// come together, so none is ever left between them.
// [any thread] A signal waits for a SignalsHeld to go.
bool SignalWaiting();

class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

} // namespace lw::render
