// The controller's side of the preset library: the list as the screen shows
// it, the menus and the popups, renaming and exporting, program changes, and
// what selecting a preset sets in motion.

#include "plugin/CUnitController.h"

#include "dsp/base/CMath.h"
#include "storage/CFiles.h"
#include "storage/TextHelpers.h"

namespace lw {

namespace {

// The instrument has no voice input: only the carrier alone (DESIGNER TEST)
// makes a sound from its keys. The vocoders and NATURAL stay silent there.
bool SoundsWithoutVoice(const CPlist* preset)
{
    // A null preset, or one with no "Voice Mode", counts as not sounding without voice.
    const CPlist* voice = preset ? preset->Find("Voice Mode") : nullptr;
    return voice && voice->Int32Value() == FourCC("test");
}

} // namespace

// Returns the IDs in the order presetsLibraryItems gives, with its filters applied. A program
// number therefore counts only the presets shown.
std::vector<std::string> CUnitController::presetsListedIDs() const
{
    std::vector<std::string> ids;
    for (const CLibraryItem& item : presetsLibraryItems())
        ids.push_back(item.id);
    return ids;
}

void CUnitController::midiSelectPresetItem(int index)
{
    // A program change picks the preset at that place in the list.
    const std::vector<std::string> listed = presetsListedIDs();
    // Negative or too-large program numbers are ignored. Program 5 with three presets listed does
    // nothing.
    if (index >= 0 && static_cast<size_t>(index) < listed.size())
        presetSelectPlusAll(listed[static_cast<size_t>(index)]);
}

void CUnitController::presetSelectPlusAll(const std::string& presetID)
{
    // A playing tape is switched off before the preset changes, but only when a tape is selected.
    if (Settings.Tape_ID && State.Tape == FourCC("play"))
        tapeSetState(FourCC("off"));
    PresetLibrary.presetItemSelect(presetID);
    // The newly selected preset may start the sampler on its own.
    triggerSamplerIfPlayAtLoad();
}

void CUnitController::triggerSamplerIfPlayAtLoad()
{
    // Passing false keeps a not-ready sample silent here. The trigger runs under the audio lock so
    // it does not interleave with the render thread.
    if (effectivePlayModeIncludingRepeat(true) == FourCC("samp") && sampleReadyForPlayVerbose(false)
        && Settings.samples_PlayAtLoad) {
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        keyHandleTriggerSampleArp(true);
    }
}

void CUnitController::presetsDidSelect(bool withPlayMode)
{
    // The instrument sounds the keys that are down now, not the preset's.
    if (keysFollowNotes())
        keyHandleTriggerSampleArp();
    // The settings reach the host's parameters without touch gestures.
    audioUnitAllSettingsToParametersWithTouch(false);
    // With the play mode the sampler view follows too, once it exists.
    m_screen->MoveAnalogControls(0.35);
}

std::optional<std::string> CUnitController::presetsInstallSample(const std::string& id, const CPlist& settings,
    const CPlist& wave, const CPlist& volume)
{
    // An ID already in Samples is left alone and gives the same empty result as a failed install.
    if (Samples.Find(id))
        return std::nullopt;
    // The level data is passed only when it actually holds data; otherwise the levels are rebuilt
    // from the audio.
    if (!samplerInstall(id, settings, wave, volume.AsData() ? &volume : nullptr))
        return std::nullopt;
    return SampleEntryName(&settings);
}

std::vector<CLibraryItem> CUnitController::presetsLibraryItems() const
{
    // With favourites shown only, the current preset stays listed while it
    // is unchanged. The list sorts by "0 <name>      Z|<date>|<ID>".
    std::vector<CLibraryItem> items;
    std::vector<std::string> keys;
    const bool withMode = Settings.presets_IncludePlayMode;
    for (const auto& [id, record] : *PresetLibrary.Presets.AsDictionary()) {
        const CPlist* preset = record.Find("Preset");
        // While keys follow notes, only presets that sound without a voice input are listed.
        if (keysFollowNotes() && !SoundsWithoutVoice(preset))
            continue;
        CLibraryItem item;
        item.id = id;
        const CPlist* favorite = preset ? preset->Find("Favorite") : nullptr;
        item.favorite = favorite && favorite->BoolValue();
        // The current preset counts as selected only while unmodified. Once it is modified, the
        // favourites filter hides it unless it is a favourite.
        item.selected = id == Settings.Preset_ID.value_or("") && !Settings.curset_Modified;
        if (Settings.presets_ShowFavorites && !item.favorite && !item.selected)
            continue;
        const std::string name = CPresetLibrary::Text(preset, "Name");
        // The name leads, then the date, then the ID to break ties. "A" gives "0 A      Z" and
        // "AB" gives "0 AB      Z"; a blank sorts before "B", so a name sorts before its longer
        // extensions.
        item.sortText = "0 " + name + "      Z|" + CPresetLibrary::Text(preset, "Date") + "|" + id;
        std::string first, second;
        SmartSplit(name, first, second, false);
        item.lines = first + "|" + second;
        std::string prefix;
        if (withMode && preset) {
            const CPlist* voice = preset->Find("Voice Mode");
            const CPlist* play = preset->Find("Play Mode");
            // A designer-test voice mode takes precedence over any play mode. The prefix only
            // changes the spoken text.
            if (voice && voice->Int32Value() == FourCC("test"))
                item.mode = 'D', prefix = "Designer test";
            else if (play && play->Int32Value() == FourCC("samp"))
                item.mode = 'S', prefix = "Sampler";
            else if (play && play->Int32Value() == FourCC("live"))
                item.mode = 'L', prefix = "Life";
        }
        item.spoken = prefix + "Preset " + name;
        keys.push_back(item.sortText);
        items.push_back(std::move(item));
    }
    std::vector<CLibraryItem> sorted;
    // Items are moved into the order of the indices IndexFromStrings returns for their sort texts.
    for (size_t i : IndexFromStrings(keys))
        sorted.push_back(std::move(items[i]));
    return sorted;
}

void CUnitController::presetMenu(int32_t which)
{
    // The preset list is brought up to date before the menu is built from the current set.
    m_screen->SyncLibraryItems(FourCC("pres"), true);
    const std::string name = Settings.Preset_Name.value_or("");
    const int32_t type = PresetLibrary.cursetType();
    CMenu menu;
    menu.title = type == FourCC("libr") ? "Library preset '" + name + "'"
        : type == FourCC("modi")        ? "Modified preset '" + name + "'"
                                        : "Preset '" + name + "'";
    auto alive = Alive();
    // Every action runs later, from the screen: it checks the unit is still there.
    auto act = [this, alive](std::function<void()> f) {
        return [this, alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    // The lambdas hold a reference to the library, which is a member; the alive check is what
    // keeps them from touching it after the controller is gone.
    CPresetLibrary& lib = PresetLibrary;
    if (which == FourCC("new")) {
        menu.title = "New preset";
        menu.anchor = "Preset_NewImport";
        // Anything but an unchanged library preset has edits that would be lost, so these actions
        // are marked destructive.
        const bool destructive = type != FourCC("libr");
        menu.actions = {
            {"Clear all effects", destructive, act([this, &lib] { lib.cursetClear(); triggerSamplerIfPlayAtLoad(); })},
            {"Randomize effects", destructive, act([this, &lib] {
                 lib.cursetRandom([] { return CMath::urnd(); });
                 triggerSamplerIfPlayAtLoad();
             })},
            {"Import from pasteboard", destructive, act([this, &lib] {
                 const std::optional<std::vector<uint8_t>> data = m_screen->PasteboardData("public.data");
                 if (!data)
                     m_screen->Alert("The pasteboard contains no Larkwell preset data.", "", {{"Ok", false, {}}});
                 else if (lib.cursetImportData(*data, std::nullopt))
                     triggerSamplerIfPlayAtLoad();
             })},
            {"Import from file", destructive, act([this, alive, &lib] {
                 // The picker's callback runs later still, so it checks alive again on its own.
                 m_screen->PickFile("IMPORT PRESET", ".lwp", [this, alive, &lib](const std::string& path) {
                     if (!alive.expired() && lib.cursetImportFile(path))
                         triggerSamplerIfPlayAtLoad();
                 });
             })},
        };
    } else if (which == FourCC("save")) {
        menu.anchor = "Menu_Plus";
        if (type == FourCC("libr")) {
            menu.actions = {{"Duplicate", false, act([&lib] { lib.presetDuplicate(); })}};
        } else if (type == FourCC("modi")) {
            const CPlist* record = lib.Presets.Find(Settings.Preset_ID.value_or(""));
            // When the modified set still has its library record's name, both saving and
            // overwriting are offered. A renamed set can only be saved as new.
            if (record && CPresetLibrary::Text(record->Find("Preset"), "Name") == name)
                menu.actions = {{"Save as new", false, act([&lib] { lib.cursetSaveAsNew(true); })},
                    {"Save over library preset", true, act([&lib] { lib.cursetSaveAsNew(false); })}};
            else
                menu.actions = {{"Save", false, act([&lib] { lib.cursetSaveAsNew(true); })}};
        } else {
            menu.actions = {{"Save", false, act([&lib] { lib.cursetSaveAsNew(true); })}};
        }
    } else if (which == FourCC("more")) {
        menu.anchor = "Preset_More";
        if (type == FourCC("libr")) {
            menu.actions = {{"Delete", true, act([this] { presetDeletePopup(); })},
                {"Duplicate", false, act([&lib] { lib.presetDuplicate(); })}};
        } else if (type == FourCC("modi")) {
            menu.actions = {{"Revert to library preset", true, act([this, &lib] {
                                 lib.cursetRevertToLibraryPreset();
                                 triggerSamplerIfPlayAtLoad();
                             })}};
        }
        // Export and Rename are added for every type, including a set that is neither a library
        // preset nor a modified one.
        menu.actions.push_back({"Export", false, act([this] { cursetExport(); })});
        menu.actions.push_back({"Rename", false, act([this] { cursetRename(); })});
    } else {
        // An unknown menu code shows nothing.
        return;
    }
    // Cancel carries no action, so choosing it only closes the menu.
    menu.actions.push_back({"Cancel", false, {}});
    m_screen->ShowMenu(menu);
}

void CUnitController::presetsToggleFavorites()
{
    Settings.presets_ShowFavorites = !Settings.presets_ShowFavorites;
    // The list is resynced after the flag flips, so the filter applies at once.
    m_screen->DisplayText(Settings.presets_ShowFavorites ? "FAVORITES" : "ALL", "PRESETS", 2003, 2.0);
    m_screen->SyncLibraryItems(FourCC("pres"), true);
}

void CUnitController::presetDeletePopup()
{
    auto alive = Alive();
    // Deletion happens only if "Delete" is chosen and the controller still lives.
    m_screen->Alert("Delete library preset '" + Settings.Preset_Name.value_or("") + "'",
        "Are you sure? This action cannot be undone.",
        {{"Delete", true, [this, alive] {
              if (!alive.expired())
                  PresetLibrary.presetDelete();
          }},
            {"Cancel", false, {}}});
}

void CUnitController::cursetRename()
{
    m_screen->SyncLibraryItems(FourCC("pres"), false);
    auto alive = Alive();
    // The new name is applied only if the controller outlives the edit.
    m_screen->EditName("Curset_Name", Settings.Preset_Name.value_or(""), [this, alive](const std::string& name) {
        if (!alive.expired())
            PresetLibrary.cursetRenameTo(name);
    });
}

void CUnitController::cursetExport()
{
    // The selected sample's files travel with it when the preset plays one.
    const std::vector<uint8_t> data = PresetLibrary.cursetExportData([](const std::string& file) -> std::optional<CPlist> {
        const std::optional<std::vector<uint8_t>> bytes = CFiles::Read(CFiles::LibraryPath(file));
        return bytes ? std::optional<CPlist>(CPlist(*bytes)) : std::nullopt;
    });
    // The temp file is named after the preset, with "PRESET" passed to SafeFileName as its
    // fallback.
    const std::string path = CFiles::TempPath(SafeFileName(Settings.Preset_Name.value_or(""), "PRESET") + ".lwp");
    // Empty export data or a failed write shows an error, and nothing is shared.
    if (data.empty() || !CFiles::Write(path, data, false)) {
        m_screen->DisplayText("ERROR", "PRESET EXPORT", 3, 2.0);
        return;
    }
    m_screen->ShareFile(path, "PRESET", "Preset_More");
}

} // namespace lw
