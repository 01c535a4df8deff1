// The controller's shared libraries: the app group's defaults, the factory
// content a fresh install or an upgrade brings, and keeping every instance's
// libraries the same.

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "plugin/LibrarySweep.h"
#include "media/ConvertAudioFile.h"
#include "storage/Identifiers.h"
#include "storage/CFiles.h"
#include "sys/assets/CAssets.h"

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

void CUnitController::globalsInit()
{
    Defaults = CGlobals::UserDefaults();
    static std::once_flag updated;
    std::call_once(updated, [this] {
        // Looked at before the update writes anything: a suite that cannot
        // be read, or one new at this start, knows nothing of the files
        // beside it, and the sweep leaves them alone.
        const bool known = Defaults->Synchronize() && Defaults->ObjectForKey("Version");
        globalsUpdate(*Defaults);
        tapesRepairInterrupted(LibraryFrom(*Defaults, "Tapes"));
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
        m_libraryObservers.push_back(Defaults->AddObserver(key, [this, alive = Alive()](const std::string& changed) {
            if (!alive.expired())
                globalsReceiveMessage(changed, false);
        }));
    for (const char* key : kLibraries)
        globalsLoad(key);
}

CPlist& CUnitController::globalsLibrary(const std::string& key)
{
    return key == "Presets" ? PresetLibrary.Presets : key == "Samples" ? Samples : Tapes;
}

void CUnitController::globalsLoad(const std::string& key)
{
    globalsLibrary(key) = LibraryFrom(*Defaults, key.c_str());
    m_libraryBase[key] = globalsLibrary(key);
}

void CUnitController::globalsUpdate(CUserDefaults& defaults)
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
    globalsRestoreFactoryFiles(defaults, factory);
}

void CUnitController::globalsRestoreFactoryFiles(CUserDefaults& defaults, std::optional<CPlist>& factory)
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
                paths.push_back(TAPE_Path(id));
    if (const CPlist::Dictionary* samples = sampleLibrary.AsDictionary())
        for (const auto& [id, entry] : *samples)
            if (IsLibraryID(id)) {
                paths.push_back(FLS_Path(id));
                paths.push_back(VOL_Path(id));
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

void CUnitController::globalsSave(const std::vector<std::string>& libraries, bool notifySelf)
{
    if (!Defaults || m_librariesPrivate)
        return;
    std::string names;
    for (const std::string& key : libraries) {
        if (key != "Presets" && key != "Samples" && key != "Tapes")
            continue;
        // Only the entries changed here since the library was loaded are
        // written: another process may have added its own in the meantime.
        CPlist& library = globalsLibrary(key);
        CPlist merged;
        if (Defaults->MergeEntries(key, m_libraryBase[key], library, &merged)) {
            library = merged;
            m_libraryBase[key] = merged;
            m_notSavedSaid.clear();
        } else {
            globalsSayNotSaved(Defaults->LastError());
        }
        names += (names.empty() ? "" : " ") + key;
    }
    // Every instance in every process, this one too unless it says not.
    if (Messenger && !names.empty())
        Messenger->Send(names, notifySelf);
}

void CUnitController::globalsSayNotSaved(const std::string& why)
{
    // The silent screen hears nothing, so the reason waits for a real one.
    if (why.empty() || why == m_notSavedSaid || m_screen == &CScreenHooks::Silent())
        return;
    m_notSavedSaid = why;
    m_screen->Alert("Your library cannot be saved", why, {{"Ok", false, {}}});
}

void CUnitController::SetScreen(CScreenHooks* screen)
{
    m_screen = screen ? screen : &CScreenHooks::Silent();
    if (Defaults)
        globalsSayNotSaved(Defaults->Refusal());
}

void CUnitController::globalsContact()
{
    if (Messenger)
        Messenger->Send("Contact ", false);
}

void CUnitController::globalsReceiveMessage(const std::string& message, bool fromSelf)
{
    if (!Defaults || m_librariesPrivate)
        return;
    for (const char* key : kLibraries) {
        if (message.find(key) == std::string::npos)
            continue;
        globalsLoad(key);
        const std::string_view k(key);
        m_screen->SyncLibraryItems(FourCC(k == "Presets" ? "pres" : k == "Samples" ? "samp" : "tape"), true);
    }
}

bool CUnitController::globalsStored(const std::string& library, const std::string& ID) const
{
    const std::optional<CPlist> stored = Defaults ? Defaults->ObjectForKey(library) : std::nullopt;
    return stored && stored->Find(ID);
}

bool CUnitController::globalsPublish(const std::string& library, const std::string& ID, std::string& error)
{
    const bool wasPrivate = m_librariesPrivate;
    m_librariesPrivate = false;
    globalsSave({library});
    m_librariesPrivate = wasPrivate;
    if (globalsStored(library, ID))
        return true;
    error = Defaults && !Defaults->LastError().empty() ? Defaults->LastError() : "the shared defaults could not be written";
    return false;
}

bool CUnitController::enoughMemory()
{
    return enoughMemoryFor(0);
}

bool CUnitController::enoughMemoryFor(uint64_t bytes)
{
    if (CFiles::FreeDiskSpace() > bytes + 31999999)
        return true;
    m_screen->Alert("Warning:\n\nYour device is almost out of storage space. To prevent loss of your data, recording and "
                    "compressed-exporting is disabled until more space is available.",
        "", {{"Ok", false, {}}});
    return false;
}

void CUnitController::globalsOpenInfo()
{
    if (m_isHostedByOwnApp)
        Settings.Panel_Bottom = FourCC("info");
    else
        globalsOpenManual();
}

void CUnitController::globalsOpenManualAt(const std::string& anchor)
{
    const CPlist web = CGlobals::Info("Web", CPlist("larkwell.net"));
    const std::string domain = web.AsString() ? *web.AsString() : "larkwell.net";
    m_screen->OpenURL("https://www." + domain + "/manual.html" + (anchor.empty() ? "" : "#" + anchor),
        "ONLINE MANUAL - " + domain + "/manual.html");
}

void CUnitController::globalsShare()
{
    const CPlist web = CGlobals::Info("Web", CPlist("larkwell.net"));
    m_screen->OpenURL("https://www." + (web.AsString() ? *web.AsString() : std::string("larkwell.net")), "LINK");
}

void CUnitController::globalsRate()
{
    m_screen->DisplayText("NO APP STORE", "ON THIS SYSTEM", 3, 2.0);
}

void CUnitController::globalsOtherApps()
{
    m_screen->DisplayText("NO APP STORE", "ON THIS SYSTEM", 3, 2.0);
}

void CUnitController::presetsSave()
{
    globalsSave({"Presets"});
}

} // namespace lw
