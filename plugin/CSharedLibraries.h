#pragma once
// The shared libraries: presets, samples and tapes kept in the app group's
// defaults, where every instance in every process sees them. Init opens the
// defaults (bringing in the factory content once per process) and loads the
// libraries; a save stores the named libraries ("Presets", "Samples",
// "Tapes") by merging this instance's changes into what is stored; a
// library another instance saved is loaded again here. Also the checks
// around the library folder's disk: room to record, and why a save failed.
//
// The libraries' entries themselves belong to their owners (the preset
// library, the sample library, the tape recorder), reached through Host.
//
// [main thread]

#include "plugin/CScreenHooks.h"
#include "messaging/CInterProcessMessenger.h"
#include "sys/defaults/CUserDefaults.h"
#include "sys/foundation/CPlist.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class CSharedLibraries {
public:
    // What the owner gives the libraries.
    struct Host {
        // The entries of the library a key names ("Presets", "Samples", "Tapes").
        virtual CPlist& librariesEntries(std::string_view key) = 0;
        virtual CScreenHooks& librariesScreen() = 0;
        // Captured by work queued to the main thread: it runs only while this lives.
        virtual std::weak_ptr<void> librariesAlive() const = 0;

    protected:
        ~Host() = default;
    };

    explicit CSharedLibraries(Host& host) : m_host(host) {}
    CSharedLibraries(const CSharedLibraries&) = delete;
    CSharedLibraries& operator=(const CSharedLibraries&) = delete;

    void Init();
    // The messenger and the watchers go: nothing is heard from other
    // instances after this.
    void Shutdown();

    // The stored libraries brought up to this version: everything on a fresh
    // install, the entries new to them on an upgrade, then the missing files.
    static void Update(CUserDefaults& defaults);
    // Files of tapes and samples the library lists and the disk lacks,
    // written again from the factory content (loaded here if not yet).
    static void RestoreFactoryFiles(CUserDefaults& defaults, std::optional<CPlist>& factory);

    void Save(const std::vector<std::string>& libraries, bool notifySelf = true);
    // Tells the screen, once per reason, why the libraries cannot be saved
    // (the defaults' file cannot be read and is kept with a copy, is
    // read-only, ...); said again only after a save went through.
    void SayNotSaved(const std::string& why);
    // A screen attached: it hears why the libraries cannot be saved, if so.
    void ScreenAttached();
    // The library a key names, and loading it from the defaults as the base
    // its next save merges against.
    CPlist& Library(const std::string& key) { return m_host.librariesEntries(key); }
    void Load(const std::string& key);
    // A library change (a message naming libraries, or a library's key): the
    // libraries it names are loaded again.
    void ReceiveMessage(const std::string& message, bool fromSelf);
    // Whether the shared defaults hold the library's entry with the ID: a
    // save of it went through.
    bool Stored(const std::string& library, const std::string& ID) const;
    // A tool that borrows the unit (the renderer) keeps its library changes
    // to itself: from here on nothing this instance changes is stored or told
    // to other instances, and their changes are not loaded here, so the
    // user's libraries stay as they were found. Publish stores one library's
    // changes after all: false, with the reason in error, when the entry
    // with the ID did not get there (a read-only or full disk).
    void KeepPrivate() { m_private = true; }
    bool IsPrivate() const { return m_private; }
    bool Publish(const std::string& library, const std::string& ID, std::string& error);
    // More than 32 MB free where the library lives; else the warning alert.
    bool EnoughMemory() { return EnoughMemoryFor(0); }
    // The same with room for this many more bytes (a file to import).
    bool EnoughMemoryFor(uint64_t bytes);

    std::shared_ptr<CUserDefaults> Defaults;
    std::unique_ptr<CInterProcessMessenger> Messenger;

private:
    Host& m_host;
    bool m_private = false; // see KeepPrivate
    std::vector<CUserDefaults::ObserverToken> m_observers;
    // Each library as last loaded or saved: what a save's changes are measured against.
    std::map<std::string, CPlist> m_base;
    std::string m_notSavedSaid; // the reason the screen last heard, until a save goes through
};

} // namespace lw
