#pragma once
// The preset library: named settings, ID -> preset record (the dictionary the
// settings export), and the operations on the current set and on library
// presets: select, save, save as new, duplicate, rename, delete, favourites,
// clear, randomize, preset files in and out, and the links to samples.
//
// The current set is the live settings: a library preset as stored ('libr'),
// a changed one ('modi'), or one that is not in the library ('inde'). What a
// change means beyond the data (storing the library where every instance
// sees it, the screen's list and controls, alerts, samples) is the owner's,
// through Host.
//
// [main thread]

#include "engine/CSettings.h"
#include "sys/foundation/CPlist.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lw {

class CPresetLibrary {
public:
    // What the owner does around library changes.
    struct Host {
        // The library changed: store it and tell the other instances.
        virtual void presetsSave() = 0;
        // The settings took a preset: parameters and controls follow
        // (with the play mode: the sampler view too).
        virtual void presetsDidSelect(bool withPlayMode) = 0;
        // Controls move to the settings over seconds (clear, randomize, import).
        virtual void presetsMoveControls(double seconds) = 0;
        virtual void presetsSyncLibraryItems(bool animated) = 0;
        virtual void presetsSyncLibraryItemSelection() = 0;
        // An alert with its text as the title and one "Ok" button.
        virtual void presetsAlert(const std::string& title) = 0;
        // The play mode as it will be heard, repeat included.
        virtual int32_t presetsEffectivePlayMode() = 0;
        // A sample carried in a preset file: installed unless one with its
        // ID exists; the name of the installed sample, or nothing.
        virtual std::optional<std::string> presetsInstallSample(const std::string& id, const CPlist& settings,
            const CPlist& wave, const CPlist& volume) = 0;
        // Who loads the sample, tape and MIDI source a preset names when the
        // settings take it (none: the names are only stored).
        virtual CSettingsImportHost* presetsImportHost() { return nullptr; }

    protected:
        ~Host() = default;
    };

    CPresetLibrary(CSettings& settings, Host& host);

    // ID -> record.
    CPlist Presets{CPlist::Dictionary{}};

    // 'inde', 'modi' or 'libr'.
    int32_t cursetType() const;
    bool cursetIsSelectedPreset() const;
    std::vector<std::string> Names() const;

    // Selection. False when there is no such preset.
    bool presetItemSelect(const std::string& id);
    bool presetItemSelectWithName(const std::string& name);
    bool cursetRevertToLibraryPreset();

    // Saving and editing.
    void cursetSaveAsNew(bool asNew);
    void presetDuplicate() { cursetSaveAsNew(true); }
    void cursetSetModified();
    void presetRename(const std::string& id, const std::string& name);
    // The name field's completion with the new name.
    void cursetRenameTo(const std::string& name);
    void presetDelete();
    void presetToggleFavorite(const std::string& id);
    void cursetToggleFavorite();
    void cursetClear();
    // u draws uniform numbers in [0, 1), one per call.
    void cursetRandom(const std::function<float()>& u);

    // Preset files (".lwp", dictionary archives). Export: the archive's
    // bytes; wave and volume give the selected sample's files when the
    // record carries it.
    std::vector<uint8_t> cursetExportData(const std::function<std::optional<CPlist>(const std::string& file)>& sampleFile) const;
    // Import: the name, or the one the record holds; false (with the alert)
    // for data that is no preset.
    bool cursetImportData(const std::vector<uint8_t>& data, const std::optional<std::string>& name);
    // A file: named after it ("MY VOICE.lwp" gives MY VOICE); false, without
    // an alert, when it cannot be read.
    bool cursetImportFile(const std::string& path);

    // Samples.
    std::vector<std::string> presetsLinkedToSample(const std::string& sampleID) const;
    void presetsRemoveSampleLink(const std::string& sampleID);

    // The text under key in a record's section (null for none), or "".
    static std::string Text(const CPlist* fields, std::string_view key);

    // "yyyy-MM-dd HH:mm:ss.SS" in local time: dates that sort as text.
    static std::string CurrentDateTimeForSort();

private:
    std::string PresetID() const { return m_settings.Preset_ID.value_or(""); }
    bool IncludesSample() const;

    CSettings& m_settings;
    Host& m_host;
};

} // namespace lw
