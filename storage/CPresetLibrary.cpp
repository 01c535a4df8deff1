/*
 * Keeps the preset library as a CPlist dictionary from preset ID to record, and edits the live
 * CSettings against it. The settings' Preset_ID, curset_Modified, name, favourite and date fields
 * tie the current set to a library entry. Each operation changes the data first and then calls the
 * Host to store the library, resync the list, move controls or show an alert. Selection goes
 * through CSettings::Import, and saving goes through CSettings::Export with a section selector
 * that adds the sample sections when IncludesSample holds. Preset files are the same records
 * archived with DataFromDictionary, optionally carrying a sample to install.
 */
#include "storage/CPresetLibrary.h"

#include "engine/CConst.h"
#include "engine/SettingsFields.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "sys/archive/KeyedArchive.h"
#include "sys/foundation/FourCC.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace lw {

CPresetLibrary::CPresetLibrary(CSettings& settings, Host& host)
    : m_settings(settings)
    , m_host(host)
{
}

std::string CPresetLibrary::Text(const CPlist* fields, std::string_view key)
{
    const CPlist* v = fields ? fields->Find(key) : nullptr;
    // A value that is present but not text also gives "".
    return v && v->AsString() ? *v->AsString() : std::string();
}

std::string CPresetLibrary::CurrentDateTimeForSort()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The milliseconds within the second divided by 10: 987 ms gives 98, printed as ".98".
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(hundredths));
    return text;
}

int32_t CPresetLibrary::cursetType() const
{
    // With no ID the set cannot be a library entry; with one, the modified flag chooses between
    // changed and stored.
    if (PresetID().empty())
        return FourCC("inde");
    return m_settings.curset_Modified ? FourCC("modi") : FourCC("libr");
}

bool CPresetLibrary::cursetIsSelectedPreset() const
{
    return !m_settings.curset_Modified && !PresetID().empty();
}

std::vector<std::string> CPresetLibrary::Names() const
{
    std::vector<std::string> names;
    // Records with no Preset section are skipped; one with a section but no Name text adds "".
    for (const auto& [id, record] : *Presets.AsDictionary())
        if (const CPlist* preset = record.Find("Preset"))
            names.push_back(Text(preset, "Name"));
    return names;
}

bool CPresetLibrary::IncludesSample() const
{
    // The sample sections go in only when play mode is included and the play mode that will be
    // heard is 'samp'.
    return m_settings.presets_IncludePlayMode && m_host.presetsEffectivePlayMode() == FourCC("samp");
}

bool CPresetLibrary::presetItemSelect(const std::string& id)
{
    const CPlist* record = Presets.Find(id);
    // When Import fails, the ID and modified flag keep their old values and the host is not told.
    if (!record || !m_settings.Import(record, false, m_host.presetsImportHost()))
        return false;
    // Setting the ID and clearing the flag makes cursetType report 'libr' and
    // cursetIsSelectedPreset true.
    m_settings.Preset_ID = id;
    m_settings.curset_Modified = false;
    m_host.presetsDidSelect(m_settings.presets_IncludePlayMode);
    m_host.presetsSyncLibraryItemSelection();
    return true;
}

bool CPresetLibrary::presetItemSelectWithName(const std::string& name)
{
    // The first match in the dictionary's iteration order wins when several presets share a name.
    for (const auto& [id, record] : *Presets.AsDictionary()) {
        const CPlist* preset = record.Find("Preset");
        if (preset && Text(preset, "Name") == name)
            return presetItemSelect(id);
    }
    return false;
}

bool CPresetLibrary::cursetRevertToLibraryPreset()
{
    return presetItemSelect(PresetID());
}

void CPresetLibrary::cursetSaveAsNew(bool asNew)
{
    // Saving over needs a library preset to save over.
    if (!asNew && PresetID().empty())
        return;
    // The date is set before Export, which reads the live settings, so the stored record carries
    // it.
    m_settings.Preset_Date = CurrentDateTimeForSort();
    if (asNew)
        m_settings.Preset_ID = RandomID_Hex128();
    const CPlist record = m_settings.Export(IncludesSample() ? "Preset|Sample Select|Sample Transport" : "Preset", false);
    Presets.Set(PresetID(), record);
    m_host.presetsSave();
    m_settings.curset_Modified = false;
    m_host.presetsSyncLibraryItems(true);
}

void CPresetLibrary::cursetSetModified()
{
    // Only the first change after a select, save or import resyncs the selection, so repeated
    // edits cost nothing.
    if (m_settings.curset_Modified)
        return;
    m_settings.curset_Modified = true;
    m_host.presetsSyncLibraryItemSelection();
}

void CPresetLibrary::presetRename(const std::string& id, const std::string& name)
{
    auto* d = Presets.AsDictionary();
    const auto it = d->find(id);
    if (it == d->end())
        return;
    // Works on a copy of the Preset section, or on a new empty dictionary when the record has
    // none, and then writes the whole section back.
    CPlist preset = it->second.Find("Preset") ? *it->second.Find("Preset") : CPlist(CPlist::Dictionary{});
    preset.Set("Name", CPlist(name));
    it->second.Set("Preset", std::move(preset));
    m_host.presetsSave();
    // The live name follows only when the renamed entry is the current set.
    if (id == PresetID())
        m_settings.Preset_Name = name;
}

void CPresetLibrary::cursetRenameTo(const std::string& name)
{
    m_settings.Preset_Name = name;
    // Only an unchanged library set also renames its library entry; otherwise only the live name
    // changes.
    if (cursetIsSelectedPreset())
        presetRename(PresetID(), name);
    // A changed set that takes a new name is a set of its own.
    if (m_settings.curset_Modified)
        m_settings.Preset_ID = std::string();
}

void CPresetLibrary::presetDelete()
{
    // Removes the current set's entry, and the set stays live as one outside the library: with the
    // ID cleared, cursetType gives 'inde'.
    Presets.AsDictionary()->erase(PresetID());
    m_host.presetsSave();
    m_settings.curset_Modified = true;
    m_settings.Preset_ID = std::string();
}

void CPresetLibrary::presetToggleFavorite(const std::string& id)
{
    auto* d = Presets.AsDictionary();
    const auto it = d->find(id);
    if (it == d->end())
        return;
    CPlist preset = it->second.Find("Preset") ? *it->second.Find("Preset") : CPlist(CPlist::Dictionary{});
    const CPlist* was = preset.Find("Favorite");
    // A missing Favorite key counts as not favourite, so the first toggle marks it.
    const bool favorite = was && was->BoolValue();
    preset.Set("Favorite", CPlist(!favorite));
    it->second.Set("Preset", std::move(preset));
    if (id == PresetID())
        m_settings.Preset_Favorite = !favorite;
    m_host.presetsSyncLibraryItemSelection();
    m_host.presetsSave();
}

void CPresetLibrary::cursetToggleFavorite()
{
    // For a changed set or one outside the library, only the live flag flips and the library is
    // untouched.
    if (cursetIsSelectedPreset())
        presetToggleFavorite(PresetID());
    else
        m_settings.Preset_Favorite = !m_settings.Preset_Favorite;
}

void CPresetLibrary::cursetClear()
{
    CSettings& s = m_settings;
    // The ID is cleared before cursetSetModified, which resyncs the selection only if the set was
    // not already modified.
    s.Preset_ID = std::string();
    s.Preset_Name = std::string("CLEAR");
    s.Preset_Favorite = false;
    cursetSetModified();
    // ResetSettingsFor brings fields to their Clear values; the assignments below then override
    // some of them.
    ResetSettingsFor(s, CursetReset::Clear);
    // A cleared set is the natural voice following the sung pitch, centred.
    s.Voice_Mode = FourCC("natu");
    s.Pitch_Tracking = true;
    s.Auto_Pan = 0.0f;
    for (auto& band : s.Equalizer)
        band = 0.5f;
    // Exactly one key (index 48) and one register (index 24) are left on, and every other entry is
    // off.
    for (size_t k = 0; k < s.Key.size(); ++k)
        s.Key[k] = k == 48;
    for (size_t r = 0; r < s.Register.size(); ++r)
        s.Register[r] = r == 24;
    for (size_t n = 0; n < s.ScaleNotes.size(); ++n)
        s.ScaleNotes[n] = CConst::MajorMinorScale[n];
    // Controls glide to the new values over 0.35 seconds.
    m_host.presetsMoveControls(0.35);
}

void CPresetLibrary::cursetRandom(const std::function<float()>& u)
{
    CSettings& s = m_settings;
    // irnd(n) maps u to 0..n-1 (u = 0.99, n = 8 gives 7.92, truncated to 7). brnd is a coin flip.
    // mostly(v) keeps v when its first draw exceeds 0.3, and otherwise returns a second uniform
    // draw.
    auto irnd = [&u](int n) { return static_cast<int>(u() * static_cast<float>(n)); };
    auto brnd = [&u] { return u() >= 0.5f; };
    auto mostly = [&u](float value) { return u() > 0.3f ? value : u(); };

    static const char* const kSyllables[] = {"DO", "RE", "MI", "FA", "SOL", "LA", "TI", "DO"};
    std::string name = "RANDOM - ";
    // Five of the eight syllables, repeats allowed, for a name such as "RANDOM - DOMISOLLATI".
    for (int i = 0; i < 5; ++i)
        name += kSyllables[irnd(8)];
    s.Preset_ID = std::string();
    s.Preset_Name = name;
    cursetSetModified();
    // Whatever the draws below leave out sounds as the table's default.
    ResetSettingsFor(s, CursetReset::Randomise);
    { const float v = u(); s.VoiceVocoderMix = v < 0.9f ? 1.0f : u(); }
    // "robo" and "natu" each appear twice, so each is drawn with chance 2/5 and "brea" with 1/5.
    static const char* const kVoices[] = {"robo", "brea", "natu", "robo", "natu"};
    s.Voice_Mode = FourCC(kVoices[irnd(5)]);
    // With chance 0.8, a is 0 or 1; otherwise irnd(4) - 1 gives -1 to 2. Any nonzero a turns
    // tracking on with exponent a (a = -1 gives -1), and a = 0 leaves the exponent at 1.
    const int a = u() < 0.8f ? (brnd() ? 1 : 0) : irnd(4) - 1;
    s.Pitch_Tracking = a != 0;
    s.Pitch_Exponent = a != 0 ? static_cast<float>(a) : 1.0f;
    s.Enable_Scale = u() < 0.2f;
    s.Auto_Clip = mostly(0.0f);
    s.Chorus_Speed = u();
    s.Chorus_NewMix = mostly(0.0f);
    s.Delay_Loop = u();
    s.Delay_Time = u();
    s.Delay_Mix = mostly(0.0f);
    s.Reverb_Time = u();
    s.Reverb_Mix = u();
    // No shift with chance 0.7; otherwise 6 * (u - 0.5) lies in [-3, 3).
    s.Pitch_Shift = u() < 0.7f ? 0.0f : 6.0f * (u() - 0.5f);
    s.Formant_Shift = mostly(0.5f);
    s.Strobo_Slew = mostly(0.5f);
    for (size_t k = 0; k < s.Key.size(); ++k)
        s.Key[k] = k == 48;
    for (size_t r = 0; r < s.Register.size(); ++r)
        s.Register[r] = r == 24;
    // Registers 12 and 36 each come on with chance one half, next to register 24.
    s.Register[12] = brnd();
    s.Register[36] = brnd();
    { const float g = u(); s.ArpGate = g < 0.7f ? 1.0f : u(); }
    // irnd(4) + 1 gives 1 to 4 octaves.
    s.ArpNumOctaves = irnd(4) + 1;
    static const char* const kPatterns[] = {"u", "d", "ud", "du"};
    s.ArpPattern = FourCC(kPatterns[irnd(4)]);
    s.ArpSpeed = u();
    s.KeyMode = u() < 0.7f ? FourCC("poly") : FourCC("arp");
    // Each extra key comes on with chance 0.2; for the second one, a coin picks 52 or 51.
    if (u() < 0.2f)
        s.Key[43] = true;
    if (u() < 0.2f)
        s.Key[brnd() ? 52 : 51] = true;
    for (size_t k : {55, 59, 49})
        if (u() < 0.2f)
            s.Key[k] = true;
    for (size_t n = 0; n < s.ScaleNotes.size(); ++n)
        s.ScaleNotes[n] = CConst::MajorMinorScale[n];
    // irnd(10) picks one of the first ten rows of the equalizer preset table.
    const auto& eq = CConst::Equalizer_Preset_Value[static_cast<size_t>(irnd(10))];
    for (size_t b = 0; b < s.Equalizer.size(); ++b)
        s.Equalizer[b] = eq[b];
    // Four weights, each drawn with mostly(0), so each is 0 with chance about 0.7. They are
    // redrawn until their sum is nonzero so the division below is defined. They are then
    // normalised to sum 1: weights (0, 0.2, 0, 0.6) give amplitudes 0, 0.25, 0 and 0.75.
    float w[4], sum = 0;
    do {
        sum = 0;
        for (float& x : w)
            sum += (x = mostly(0.0f));
    } while (sum == 0);
    s.Designer_Sine_Amplitude = w[0] / sum;
    s.Designer_Sine_Type = irnd(5) + 1;
    s.Designer_Sine_Harmonics = mostly(0.0f);
    s.Designer_Sine_ClipFlat = mostly(0.5f);
    s.Designer_Trisaw_Amplitude = w[1] / sum;
    s.Designer_Trisaw_Type = irnd(5) + 1;
    s.Designer_Trisaw_Skew = mostly(0.5f);
    s.Designer_Trisaw_ClipFlat = mostly(0.5f);
    s.Designer_Square_Amplitude = w[2] / sum;
    s.Designer_Square_Type = irnd(5) + 1;
    s.Designer_Square_Smooth = u();
    s.Designer_Square_Width = mostly(0.5f);
    s.Designer_Noise_Amplitude = w[3] / sum;
    s.Designer_Noise_Type = brnd() ? FourCC("WT") : FourCC("VC");
    s.Designer_Noise_Filter = mostly(0.5f);
    s.Designer_Noise_ClipFlat = mostly(0.5f);
    s.Designer_Mix = mostly(0.5f);
    s.Designer_Phase_Type = brnd() ? FourCC("sync") : FourCC("free");
    s.Designer_Phase = u();
    // One draw decides all three syncs. Below 0.05, delay and strobo sync come on, and arp sync
    // too, but only when the key mode drew 'arp'.
    const float l = u();
    s.SyncArp = l < 0.05f && s.KeyMode == FourCC("arp");
    s.SyncDelay = s.SyncStrobo = l < 0.05f;
    m_host.presetsMoveControls(0.35);
}

std::vector<uint8_t> CPresetLibrary::cursetExportData(
    const std::function<std::optional<CPlist>(const std::string& file)>& sampleFile) const
{
    // A missing Sample_ID counts as empty, which exports the preset without a sample.
    const std::string sampleID = m_settings.Sample_ID.value_or("");
    CPlist record;
    // The sample travels only with its sections included and a sample selected. Sample Install
    // carries the ID, the sample's settings, and the contents sampleFile returns for "Sample
    // <id>.fls" and ".vol".
    if (IncludesSample() && !sampleID.empty()) {
        record = m_settings.Export("Preset|Sample Select|Sample Transport", false);
        CPlist install{CPlist::Dictionary{}};
        install.Set("ID", CPlist(sampleID));
        install.Set("Settings", m_settings.Export("Sample Settings", false));
        // A file that cannot be read travels as the number 0.
        install.Set("Wave", sampleFile("Sample " + sampleID + ".fls").value_or(CPlist(int64_t{0})));
        install.Set("Volume", sampleFile("Sample " + sampleID + ".vol").value_or(CPlist(int64_t{0})));
        record.Set("Sample Install", std::move(install));
    } else {
        record = m_settings.Export("Preset", false);
    }
    // If archiving fails, the result is an empty byte vector.
    return DataFromDictionary(record).value_or(CPlist::Bytes{});
}

bool CPresetLibrary::cursetImportData(const std::vector<uint8_t>& data, const std::optional<std::string>& name)
{
    std::string error;
    std::optional<CPlist> record = DictionaryFromData(data, error);
    bool imported = false;
    std::optional<std::string> sampleName;
    std::string presetName;
    // Data that does not parse, or fails ValidForImport, goes straight to the failure alert below.
    if (record && CSettings::ValidForImport(&*record)) {
        if (name) {
            // A given name replaces the record's own, in a copy of its Preset section written back
            // whole.
            CPlist preset = record->Find("Preset") ? *record->Find("Preset") : CPlist(CPlist::Dictionary{});
            preset.Set("Name", CPlist(*name));
            record->Set("Preset", std::move(preset));
        }
        if (const CPlist* install = record->Find("Sample Install")) {
            // The install section is copied out and erased before Import, so the record stored in
            // the library never carries the sample's data.
            const CPlist sample = *install;
            record->AsDictionary()->erase("Sample Install");
            const CPlist* id = sample.Find("ID");
            const std::string sampleID = id && id->AsString() ? *id->AsString() : std::string();
            const CPlist zero(int64_t{0});
            // A missing part is passed as the number 0, the same mark export uses for a file that
            // could not be read.
            auto part = [&](const char* key) { const CPlist* v = sample.Find(key); return v ? *v : zero; };
            if (!sampleID.empty())
                sampleName = m_host.presetsInstallSample(sampleID, part("Settings"), part("Wave"), part("Volume"));
        }
        // A sample can already be installed above and the import still fail here, leaving imported
        // false.
        if (m_settings.Import(&*record, false, m_host.presetsImportHost())) {
            m_settings.Preset_Date = CurrentDateTimeForSort();
            // An imported preset always gets a new random ID, so importing the same file twice
            // adds two entries.
            m_settings.Preset_ID = RandomID_Hex128();
            Presets.Set(PresetID(), *record);
            m_host.presetsSave();
            m_settings.curset_Modified = false;
            presetName = m_settings.Preset_Name.value_or("");
            imported = true;
        }
    }
    // Controls move and an alert shows whether or not the import succeeded.
    m_host.presetsMoveControls(0.35);
    if (!imported)
        m_host.presetsAlert("Preset failed to import");
    else if (sampleName)
        m_host.presetsAlert("Preset '" + presetName + "' 'has been imported, including sample '" + *sampleName + "'");
    else
        m_host.presetsAlert("Preset '" + presetName + "' 'has been imported");
    return imported;
}

bool CPresetLibrary::cursetImportFile(const std::string& path)
{
    const std::optional<std::vector<uint8_t>> data = CFiles::Read(path);
    if (!data)
        return false;
    // The text after the last '/' (the whole path when there is none, as npos + 1 wraps to 0),
    // minus a case-sensitive ".lwp": "/a/MY VOICE.lwp" gives "MY VOICE".
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.ends_with(".lwp"))
        name.resize(name.size() - 4);
    return cursetImportData(*data, name);
}

std::vector<std::string> CPresetLibrary::presetsLinkedToSample(const std::string& sampleID) const
{
    std::vector<std::string> ids;
    for (const auto& [id, record] : *Presets.AsDictionary()) {
        const CPlist* select = record.Find("Sample Select");
        // Presets are matched by the ID text in their Sample Select section.
        if (select && Text(select, "ID") == sampleID)
            ids.push_back(id);
    }
    return ids;
}

void CPresetLibrary::presetsRemoveSampleLink(const std::string& sampleID)
{
    // The IDs are collected first so the dictionary is not edited while it is being walked. Both
    // sample sections are removed, and the library is saved even when no preset matched.
    for (const std::string& id : presetsLinkedToSample(sampleID)) {
        auto& record = *Presets.AsDictionary()->at(id).AsDictionary();
        record.erase("Sample Select");
        record.erase("Sample Transport");
    }
    m_host.presetsSave();
}

} // namespace lw
