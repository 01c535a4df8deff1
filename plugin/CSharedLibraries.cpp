// The shared libraries: the app group's defaults, the factory content a
// fresh install or an upgrade brings, and keeping every instance's libraries
// the same.

#include "plugin/CSharedLibraries.h"

#include "plugin/CGlobals.h"
#include "plugin/CSampleLibrary.h"
#include "plugin/CTapeRecorder.h"
#include "plugin/LibrarySweep.h"
#include "media/ConvertAudioFile.h"
#include "storage/Identifiers.h"
#include "storage/CFiles.h"
#include "sys/assets/CAssets.h"
#include "sys/foundation/FourCC.h"

#include <mutex>

namespace lw {

namespace {

constexpr const char* kLibraries[] = {"Presets", "Samples", "Tapes"};

CPlist LibraryFrom(const CUserDefaults& defaults, const char* key)
{
    const std::optional<CPlist> stored = defaults.ObjectForKey(key);
    return stored && stored->IsDictionary() ? *stored : CPlist(CPlist::Dictionary{});
}

} // namespace

void CSharedLibraries::Init()
{
    Defaults = CGlobals::UserDefaults();
    static std::once_flag updated;
    std::call_once(updated, [this] {
        // Looked at before the update writes anything: a suite that cannot
        // be read, or one new at this start, knows nothing of the files
        // beside it, and the sweep leaves them alone.
        const bool known = Defaults->Synchronize() && Defaults->ObjectForKey("Version");
        Update(*Defaults);
        CTapeRecorder::tapesRepairInterrupted(LibraryFrom(*Defaults, "Tapes"));
        if (known)
            SweepUnnamedLibraryFiles(*Defaults);
    });
    // The messenger tells our own app and the other units; a unit hears
    // library changes from the libraries' own keys instead, because the
    // messenger's key holds one message at a time and another process's
    // message can overtake ours before it is read. So no change is missed,
    // and none is loaded twice.
    Messenger = std::make_unique<CInterProcessMessenger>(Defaults, nullptr);
    for (const char* key : kLibraries)
        m_observers.push_back(Defaults->AddObserver(key, [this, alive = m_host.librariesAlive()](const std::string& changed) {
            if (!alive.expired())
                ReceiveMessage(changed, false);
        }));
    for (const char* key : kLibraries)
        Load(key);
}

void CSharedLibraries::Shutdown()
{
    Messenger.reset();
    if (Defaults)
        for (CUserDefaults::ObserverToken token : m_observers)
            Defaults->RemoveObserver(token);
    m_observers.clear();
}

void CSharedLibraries::ScreenAttached()
{
    if (Defaults)
        SayNotSaved(Defaults->Refusal());
}

void CSharedLibraries::Load(const std::string& key)
{
    Library(key) = LibraryFrom(*Defaults, key.c_str());
    m_base[key] = Library(key);
}

void CSharedLibraries::Update(CUserDefaults& defaults)
{
    const std::optional<CPlist> stored = defaults.ObjectForKey("Version");
    std::string was = stored && stored->AsString() ? *stored->AsString() : "0.0";
    if (was.starts_with("V"))
        was.erase(0, 1);
    const std::string running = CGlobals::AppVersion;
    if (!stored || !stored->AsString() || *stored->AsString() != running)
        defaults.SetObject("Version", CPlist(running)); // rewriting the same version costs every start a write
    const bool fresh = was != running && (was.starts_with("0") || !(was.starts_with("4") || was.starts_with("5")));
    const bool upgrade = (was.starts_with("4") || was.starts_with("5")) && was != running;
    std::optional<CPlist> factory;
    if (fresh || upgrade)
        factory = CAssets::DictionaryFromDataSet("Settings");
    if (factory && fresh) {
        for (const char* key : {"Settings", "Tapes", "Presets", "Samples"})
            if (const CPlist* entry = factory->Find(key))
                defaults.SetObject(key, *entry);
    } else if (factory && upgrade) {
        // An upgrade keeps everything the user has and adds the factory
        // entries that are new to them.
        for (const char* key : kLibraries) {
            const CPlist* entries = factory->Find(key);
            if (!entries || !entries->AsDictionary())
                continue;
            CPlist library = LibraryFrom(defaults, key);
            bool added = false;
            for (const auto& [id, entry] : *entries->AsDictionary()) {
                if (!library.AsDictionary()->count(id)) {
                    library.Set(id, entry);
                    added = true;
                }
            }
            if (added)
                defaults.SetObject(key, library);
        }
    }
    RestoreFactoryFiles(defaults, factory);
}

void CSharedLibraries::RestoreFactoryFiles(CUserDefaults& defaults, std::optional<CPlist>& factory)
{
    // Every file a library entry needs and the disk lacks comes back from
    // the factory content, where it has one: a factory sample whose files
    // were removed plays again.
    std::vector<std::string> paths;
    const CPlist tapeLibrary = LibraryFrom(defaults, "Tapes");
    const CPlist sampleLibrary = LibraryFrom(defaults, "Samples");
    if (const CPlist::Dictionary* tapes = tapeLibrary.AsDictionary())
        for (const auto& [id, entry] : *tapes)
            if (IsLibraryID(id))
                paths.push_back(CTapeRecorder::TAPE_Path(id));
    if (const CPlist::Dictionary* samples = sampleLibrary.AsDictionary())
        for (const auto& [id, entry] : *samples)
            if (IsLibraryID(id)) {
                paths.push_back(CSampleLibrary::FLS_Path(id));
                paths.push_back(CSampleLibrary::VOL_Path(id));
            }
    for (const std::string& path : paths) {
        if (CFiles::Exists(path))
            continue;
        if (!factory)
            factory = CAssets::DictionaryFromDataSet("Settings");
        if (!factory)
            return;
        const std::string name = path.substr(path.rfind('/') + 1);
        if (const CPlist* data = factory->Find(name); data && data->AsData()) {
            if (CFiles::Write(path, *data->AsData(), true))
                CFiles::ExcludeFromBackup(path);
            continue;
        }
        if (!name.ends_with(".wav"))
            continue;
        const CPlist* encoded = factory->Find(name.substr(0, name.size() - 4) + ".m4a");
        if (!encoded || !encoded->AsData())
            continue;
        const std::string temporary = CFiles::TempPath("tmp.m4a");
        if (CFiles::Write(temporary, *encoded->AsData(), true) && ConvertAudioFile(temporary, path, 0, {}))
            CFiles::ExcludeFromBackup(path);
        CFiles::Delete(temporary);
    }
}

void CSharedLibraries::Save(const std::vector<std::string>& libraries, bool notifySelf)
{
    if (!Defaults || m_private)
        return;
    std::string names;
    for (const std::string& key : libraries) {
        if (key != "Presets" && key != "Samples" && key != "Tapes")
            continue;
        // Only the entries changed here since the library was loaded are
        // written: another process may have added its own in the meantime.
        CPlist& library = Library(key);
        CPlist merged;
        if (Defaults->MergeEntries(key, m_base[key], library, &merged)) {
            library = merged;
            m_base[key] = merged;
            m_notSavedSaid.clear();
        } else {
            SayNotSaved(Defaults->LastError());
        }
        names += (names.empty() ? "" : " ") + key;
    }
    // Every instance in every process, this one too unless it says not.
    if (Messenger && !names.empty())
        Messenger->Send(names, notifySelf);
}

void CSharedLibraries::SayNotSaved(const std::string& why)
{
    // The silent screen hears nothing, so the reason waits for a real one.
    if (why.empty() || why == m_notSavedSaid || &m_host.librariesScreen() == &CScreenHooks::Silent())
        return;
    m_notSavedSaid = why;
    m_host.librariesScreen().Alert("Your library cannot be saved", why, {{"Ok", false, {}}});
}

void CSharedLibraries::ReceiveMessage(const std::string& message, bool fromSelf)
{
    if (!Defaults || m_private)
        return;
    for (const char* key : kLibraries) {
        if (message.find(key) == std::string::npos)
            continue;
        Load(key);
        const std::string_view k(key);
        m_host.librariesScreen().SyncLibraryItems(FourCC(k == "Presets" ? "pres" : k == "Samples" ? "samp" : "tape"), true);
    }
}

bool CSharedLibraries::Stored(const std::string& library, const std::string& ID) const
{
    const std::optional<CPlist> stored = Defaults ? Defaults->ObjectForKey(library) : std::nullopt;
    return stored && stored->Find(ID);
}

bool CSharedLibraries::Publish(const std::string& library, const std::string& ID, std::string& error)
{
    const bool wasPrivate = m_private;
    m_private = false;
    Save({library});
    m_private = wasPrivate;
    if (Stored(library, ID))
        return true;
    error = Defaults && !Defaults->LastError().empty() ? Defaults->LastError() : "the shared defaults could not be written";
    return false;
}

bool CSharedLibraries::EnoughMemoryFor(uint64_t bytes)
{
    if (CFiles::FreeDiskSpace() > bytes + 31999999)
        return true;
    m_host.librariesScreen().Alert("Warning:\n\nYour device is almost out of storage space. To prevent loss of your data, "
                                   "recording and compressed-exporting is disabled until more space is available.",
        "", {{"Ok", false, {}}});
    return false;
}

} // namespace lw
