#pragma once
// The app group's shared user defaults: a dictionary of settings that the
// container app and every unit it hosts (each in a process of its own) read
// and change at the same time, each seeing the others' changes within moments.
//
// A suite is one binary property-list file, <folder>/<suite>.plist, where the
// folder is $XDG_CONFIG_HOME/larkwell (~/.config/larkwell without it). Every
// change rewrites the file whole, but only after reading it afresh under an
// exclusive lock on <suite>.lock, changing the one key and renaming a new file
// into place: two processes changing different keys at once both keep their
// change, and nobody ever reads half a file.
//
// Each object answers reads from a copy in memory. A thread of its own
// watches the folder and reloads the copy whenever the file is replaced, then
// tells the observers of every key whose value changed, on the main queue.
// Changes made through this object are reported the same way, once.
//
// A file that cannot be read (damaged, cut short, over the limits shared by
// reader and writer, unreadable) reads as an empty suite but is never
// replaced: a dated copy is kept beside it and every change is refused, with
// the reason in Refusal() and LastError(), until the file is repaired or
// moved away; the watcher then reloads it. A read-only file or a symbolic
// link is read but not replaced either. The same values saved in XML form
// read as usual, and the next change stores them in the binary form.
//
// Values come back as any reader of the file sees them: integers as Int64,
// reals as Double, whatever width they were stored with.

#include "sys/foundation/CPlist.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lw {

class CUserDefaults {
public:
    using Observer = std::function<void(const std::string& key)>;
    using ObserverToken = uint64_t;

    // [main thread] Opens the suite (a plain file name, "group.larkwell" say)
    // in folder, or in StandardFolder() when folder is empty; the folder is
    // created when missing. Never fails: a suite that cannot be read or
    // watched starts empty and says why in LastError().
    explicit CUserDefaults(std::string suite, std::string folder = {});
    // [main thread] Stops the watcher. No observer of this object is called
    // afterwards, not even for changes already on the main queue, which is
    // why this must run on the thread that runs them.
    ~CUserDefaults();
    CUserDefaults(const CUserDefaults&) = delete;
    CUserDefaults& operator=(const CUserDefaults&) = delete;

    // [any non-audio thread] $XDG_CONFIG_HOME/larkwell when that variable
    // names an absolute path, else $HOME/.config/larkwell; empty when there
    // is no home folder either.
    static std::string StandardFolder();

    // [any thread] Fixed at construction.
    const std::string& Suite() const { return m_suite; }
    const std::string& Path() const { return m_path; }

    // [any non-audio thread] From the copy in memory: no disk access, but
    // a brief lock shared with the watcher.
    std::optional<CPlist> ObjectForKey(std::string_view key) const;
    // The whole suite as a dictionary.
    CPlist DictionaryRepresentation() const;

    // [any non-audio thread] Changes one key in the file and in memory
    // before returning; waits while another process holds the lock. False,
    // with the reason in LastError(), when the value cannot be written, the
    // suite would exceed the limits its readers take, or the file cannot or
    // must not be replaced (see Refusal()); the file and the copy are then as
    // they were.
    // Storing an equal value writes nothing and reports nothing.
    bool SetObject(std::string_view key, const CPlist& value);
    bool RemoveObject(std::string_view key);
    // [any non-audio thread] For a dictionary whose entries several
    // processes change one at a time (the libraries): the entries local
    // added, replaced or removed since base go into the stored dictionary as
    // it is now, under the lock, and every other entry stays as stored, so
    // two processes that each add an entry keep both. merged (if given)
    // receives what was stored.
    bool MergeEntries(std::string_view key, const CPlist& base, const CPlist& local, CPlist* merged = nullptr);

    // [any non-audio thread] Re-reads the file now instead of waiting for
    // the watcher (which may be missing, see LastError()); reports changes
    // like the watcher. False when the file is damaged or unreadable.
    bool Synchronize();

    // [any non-audio thread] One line: why the file last read as empty,
    // why the last change failed, or why other processes' changes are not
    // seen. Empty once a later read or change went right.
    std::string LastError() const;
    // [any non-audio thread] One line, as of the last read or change:
    // why every change to the suite is refused (the file cannot be read and
    // is kept, with the name of its copy; it is read-only or a symbolic
    // link; the lock file cannot be opened). Empty when changes are taken.
    std::string Refusal() const;

    // [main thread] Calls observer on the main thread with each key that was
    // added, changed or removed, by this process or another; an empty key
    // observes every key. Reports are always posted to the main queue, never
    // made from inside SetObject, so an observer may change the suite.
    ObserverToken AddObserver(std::string key, Observer observer);
    // [main thread] The observer is not called again, even from within a
    // report that is being delivered.
    void RemoveObserver(ObserverToken token);

private:
    struct Observers;

    bool Change(std::string_view key, const CPlist* value);
    // The key's new value from its value in the file as it is now (null when
    // absent); an empty result removes the key.
    bool Modify(std::string_view key, const std::function<std::optional<CPlist>(const CPlist* now)>& compute,
        CPlist* result);
    bool Reload();
    // Takes the values as the suite's new contents and posts the keys that
    // differ from the old ones.
    void Adopt(CPlist::Dictionary values, std::string problem, std::string refusal);
    void SetError(const std::string& problem);
    void Refuse(const std::string& why);
    void EnsureWatch();
    void Watch();

    std::string m_suite;
    std::string m_folder;
    std::string m_path;
    std::string m_lockPath;
    std::string m_nameProblem; // why the suite name or folder cannot be used

    bool m_initialised = false; // reports start after the first read

    mutable std::mutex m_mutex; // guards m_values, m_error, m_refusal and m_watchError
    CPlist::Dictionary m_values;
    std::string m_error;
    std::string m_refusal;
    std::string m_watchError; // outlives read errors: a missing watcher stays missing

    // Only the main thread touches the observers; the watcher reaches them
    // through m_observersWeak, which expires when this object goes away.
    std::shared_ptr<Observers> m_observers;
    std::weak_ptr<Observers> m_observersWeak;

    int m_inotify = -1;
    std::atomic<int> m_watch{-1};
    int m_wake = -1; // an eventfd that tells the watcher to stop
    std::thread m_watcher;
};

} // namespace lw
