// The sample library's operations on the current sample: the more menu,
// deleting (with the presets that link to it), renaming, exporting as WAV,
// duplicating whole or from the selection, favourites, the editor's zoom,
// and the list the screen shows.

#include "plugin/CSampleLibrary.h"

#include "plugin/CSharedLibraries.h"
#include "plugin/ExportedFile.h"
#include "plugin/TapeRecords.h"

#include "media/CWavWriter.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lw {

namespace {

// Reads a sample file in pieces, so that no sample, however long, has to fit
// in memory at once.
class CSampleFileReader {
public:
    explicit CSampleFileReader(const std::string& path) : m_in(path, std::ios::binary)
    {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            m_count = static_cast<int64_t>(m_in.tellg()) / static_cast<int64_t>(sizeof(float));
            m_in.seekg(0);
        }
    }
    int64_t Count() const { return m_count; }
    // Up to max samples from first (exclusive end last) into piece; false at the end.
    bool Next(std::vector<float>& piece, int64_t& at, int64_t last, size_t max = 65536)
    {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(max), last - at);
        if (n <= 0)
            return false;
        piece.resize(static_cast<size_t>(n));
        m_in.seekg(at * static_cast<int64_t>(sizeof(float)));
        m_in.read(reinterpret_cast<char*>(piece.data()), n * static_cast<std::streamsize>(sizeof(float)));
        if (m_in.gcount() != n * static_cast<std::streamsize>(sizeof(float)))
            return false;
        at += n;
        return true;
    }

private:
    std::ifstream m_in;
    int64_t m_count = 0;
};

} // namespace

std::string CSampleLibrary::SampleEntryName(const CPlist* entry)
{
    const CPlist* settings = entry ? entry->Find("Sample Settings") : nullptr;
    const CPlist* name = settings ? settings->Find("Name") : nullptr;
    return name && name->AsString() ? *name->AsString() : "";
}

void CSampleLibrary::samplerMore()
{
    if (!sampleReadyForPlayVerbose(true) || !sampleSyncSelectedAndOff())
        return;
    auto act = [this, alive = m_host.samplesAlive()](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    std::vector<CMenuAction> actions = {{"Delete", true, act([this] { samplerDeletePopup(); })},
        {"Rename", false, act([this] { samplerRename(); })},
        {"Export original as WAV", false, act([this] { samplerExport(); })},
        {"Duplicate", false, act([this] { samplerDuplicate(); })}};
    if (samplerHasSelection())
        actions.push_back({"Duplicate from selection", false, act([this] { samplerDuplicateFromSelection(); })});
    actions.push_back({"Cancel", false, {}});
    m_host.samplesScreen().ShowMenu({"Sample '" + Settings.Sample_Name.value_or("") + "'", "Sampler_More", std::move(actions)});
}

std::string CSampleLibrary::samplerDeleteMessage() const
{
    const std::string sure = "Are you sure? This action cannot be undone.";
    if (!Settings.Sample_ID)
        return sure;
    const std::vector<std::string> linked = m_presets.presetsLinkedToSample(*Settings.Sample_ID);
    if (linked.empty())
        return sure;
    std::string first;
    if (const CPlist* preset = m_presets.Presets.Find(linked[0]))
        if (const CPlist* section = preset->Find("Preset"))
            if (const CPlist* name = section->Find("Name"); name && name->AsString())
                first = *name->AsString();
    std::string suffix;
    if (linked.size() == 1)
        suffix = ". This link";
    else if (linked.size() == 2)
        suffix = " and one other preset. These links";
    else
        suffix = " and " + std::to_string(linked.size() - 1) + " other presets. These links";
    return sure + "\n\nThis sample is currently linked to preset '" + first + "'" + suffix + " will also be deleted.";
}

void CSampleLibrary::samplerDeletePopup()
{
    m_host.samplesScreen().Alert("Sample '" + Settings.Sample_Name.value_or("") + "'", samplerDeleteMessage(),
        {{"Delete", true, [this, alive = m_host.samplesAlive()] {
              if (!alive.expired() && Settings.Sample_ID)
                  samplerDelete(*Settings.Sample_ID);
          }},
            {"Cancel", false, {}}});
}

void CSampleLibrary::samplerDelete(const std::string& sampleID)
{
    // A copy: the caller's may be Sample_ID itself, which unloading clears.
    const std::string ID = sampleID;
    if (Settings.Sample_ID && *Settings.Sample_ID == ID)
        samplerInitForPlay("");
    if (CPlist::Dictionary* d = Samples.AsDictionary())
        d->erase(ID);
    CFiles::Delete(FLS_Path(ID));
    CFiles::Delete(VOL_Path(ID));
    m_libraries.Save({"Samples"});
    m_presets.presetsRemoveSampleLink(ID);
    samplerSyncAnimated(true);
}

void CSampleLibrary::samplerRename()
{
    if (!sampleSyncSelectedAndOff())
        return;
    // The compact editor makes room for the name field; the screen's part.
    m_host.samplesScreen().EditName("Sample_Name", Settings.Sample_Name.value_or(""),
        [this, alive = m_host.samplesAlive(), ID = *Settings.Sample_ID](const std::string& typed) {
            if (!alive.expired())
                samplerRenameTo(ID, typed);
        });
}

void CSampleLibrary::samplerRenameTo(const std::string& ID, const std::string& typed)
{
    if (!Settings.Sample_ID || *Settings.Sample_ID != ID)
        return;
    Settings.Sample_Name = LibraryItemName(typed);
    Settings.Sample_Date = TapeDatesNow().first;
    samplerSaveSettings();
    m_libraries.Save({"Samples"});
    samplerSyncAnimated(false);
}

void CSampleLibrary::samplerExport()
{
    if (!Settings.Sample_ID)
        return;
    CSampleFileReader in(FLS_Path(*Settings.Sample_ID));
    if (in.Count() < 1)
        return;
    const std::string temporary = CFiles::TempPath("tmp.wav");
    CWavWriter wav;
    bool ok = wav.open(temporary, 44100, 1);
    std::vector<float> piece;
    int64_t at = 0;
    while (ok && in.Next(piece, at, in.Count())) {
        // The period marks live in the lowest bit: they are not sound.
        for (float& v : piece) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            bits &= ~uint32_t{1};
            std::memcpy(&v, &bits, sizeof bits);
        }
        ok = wav.writeDataFlt(piece.data(), static_cast<int>(piece.size()));
    }
    wav.close();
    if (!ok || at < in.Count()) {
        CFiles::Delete(temporary);
        m_host.samplesScreen().DisplayText("ERROR", "SAMPLE EXPORT", 2010, 1.0);
        return;
    }
    ShareExportedFile(m_host.samplesScreen(), temporary, "Sample " + Settings.Sample_Name.value_or("") + ".wav", "SAMPLE",
        "Sampler_More", true);
}

void CSampleLibrary::samplerDuplicate()
{
    if (!Settings.Sample_ID)
        return;
    const CPlist remembered = Settings.Export("Sample Settings", true);
    const std::string source = *Settings.Sample_ID;
    Settings.Sample_Date = TapeDatesNow().first;
    const CPlist settings = Settings.Export("Sample Settings", true);
    const std::string ID = RandomID_Hex128();
    // Whole files are copied on disk rather than read into memory first.
    CFiles::CreateFolder(CFiles::LibraryFolder());
    const bool copied = CFiles::Copy(FLS_Path(source), FLS_Path(ID)) && CFiles::Copy(VOL_Path(source), VOL_Path(ID));
    Settings.Import(&remembered, true);
    if (!copied) {
        CFiles::Delete(FLS_Path(ID));
        CFiles::Delete(VOL_Path(ID));
        m_host.samplesScreen().DisplayText("ERROR", "DUPLICATE", 2010, 1.0);
        return;
    }
    Samples.Set(ID, settings);
    m_libraries.Save({"Samples"});
    samplerInitForPlay(ID);
}

void CSampleLibrary::samplerDuplicateFromSelection()
{
    if (!Settings.Sample_ID)
        return;
    const CPlist remembered = Settings.Export("Sample Settings", true);
    CSampleFileReader in(FLS_Path(*Settings.Sample_ID));
    const int64_t n = in.Count();
    if (n < 1)
        return;
    int64_t first = static_cast<int64_t>(std::floor(Settings.Sample_Start * static_cast<double>(n)));
    int64_t last = static_cast<int64_t>(std::floor(Settings.Sample_End * static_cast<double>(n)));
    first = std::clamp<int64_t>(first, 0, n);
    last = std::clamp<int64_t>(last, first, n);
    // A selection shorter than 250 samples grows at its end (at its start
    // where the sample ends first), within the sample.
    constexpr int64_t kShortest = 250;
    if (last - first < kShortest) {
        last = std::min(n, first + kShortest);
        first = std::max<int64_t>(0, last - kShortest);
    }
    const double a = static_cast<double>(first) / static_cast<double>(n);
    const double b = static_cast<double>(last) / static_cast<double>(n);
    auto relative = [a, b](float old) {
        return static_cast<float>(std::clamp((static_cast<double>(old) - a) / std::max(b - a, 1e-9), 0.0, 1.0));
    };
    const std::string ID = RandomID_Hex128();
    Settings.Sample_Name = Settings.Sample_Name.value_or("") + " (SELECTION)";
    Settings.Sample_Date = TapeDatesNow().first;
    Settings.Sample_LoopStart = relative(Settings.Sample_LoopStart);
    Settings.Sample_LoopEnd = relative(Settings.Sample_LoopEnd);
    Settings.Sample_Start = 0.0f;
    Settings.Sample_End = 1.0f;
    Settings.Sample_ZoomStart = 0.0f;
    Settings.Sample_ZoomEnd = 1.0f;
    const CPlist settings = Settings.Export("Sample Settings", true);
    Settings.Import(&remembered, true);
    CFiles::CreateFolder(CFiles::LibraryFolder());
    int64_t at = first;
    // The cut is recorded again, so its period marks and levels are its own.
    const bool built = samplerBuildFiles(ID, [&](std::vector<float>& piece) { return in.Next(piece, at, last); });
    if (!built) {
        m_host.samplesScreen().DisplayText("ERROR", "DUPLICATE", 2010, 1.0);
        return;
    }
    Samples.Set(ID, settings);
    m_libraries.Save({"Samples"});
    samplerInitForPlay(ID);
}

void CSampleLibrary::samplerToggleFavorite(const std::string& ID)
{
    CPlist::Dictionary* library = Samples.AsDictionary();
    auto entry = library ? library->find(ID) : CPlist::Dictionary::iterator();
    if (!library || entry == library->end())
        return;
    CPlist::Dictionary* sections = entry->second.AsDictionary();
    auto settings = sections ? sections->find("Sample Settings") : CPlist::Dictionary::iterator();
    if (!sections || settings == sections->end() || !settings->second.AsDictionary())
        return;
    const CPlist* favorite = settings->second.Find("Favorite");
    const bool now = !(favorite && favorite->BoolValue());
    settings->second.Set("Favorite", CPlist(now));
    if (Settings.Sample_ID && *Settings.Sample_ID == ID)
        Settings.Sample_Favorite = now;
    m_libraries.Save({"Samples"});
    samplesSyncLibraryItemsAnimated(false);
}

void CSampleLibrary::samplerToggleFavorites()
{
    if (Settings.sampler_EditorMini) {
        Settings.sampler_ShowFavorites = !Settings.sampler_ShowFavorites;
        m_host.samplesScreen().DisplayText(Settings.sampler_ShowFavorites ? "FAVORITES" : "ALL", "SAMPLES", 2003, 2.0);
        samplesSyncLibraryItemsAnimated(true);
    } else {
        Settings.sampler_EditorMini = true;
        samplerSyncAnimated(true);
    }
}

void CSampleLibrary::samplerViewSample()
{
    Settings.sampler_EditorMini = !Settings.sampler_EditorMini;
    samplerSyncAnimated(true);
}

bool CSampleLibrary::samplerIsZoomedOut() const
{
    return std::fabs(Settings.Sample_ZoomStart) < 1e-5f && std::fabs(Settings.Sample_ZoomEnd - 1.0f) < 1e-5f;
}

bool CSampleLibrary::samplerHasSelection() const
{
    return !(std::fabs(Settings.Sample_Start) < 1e-5f && std::fabs(Settings.Sample_End - 1.0f) < 1e-5f);
}

void CSampleLibrary::samplerSetZoomStart(float start, float end)
{
    Settings.Sample_ZoomStart = start;
    Settings.Sample_ZoomEnd = end;
    m_host.samplesScreen().SyncSampler(false);
}

void CSampleLibrary::samplerGetEditorLinePos(const CSettings& settings, float position, float& out, float& alpha)
{
    const float zs = settings.Sample_ZoomStart, ze = settings.Sample_ZoomEnd;
    const float p = (position - zs) / std::max(ze - zs, 1e-6f);
    alpha = p >= 0.0f && p <= 1.0f ? 1.0f : 0.5f;
    out = std::clamp(p, -0.001f, 1.001f);
}

std::vector<CLibraryItem> CSampleLibrary::samplesLibraryItems() const
{
    std::vector<CLibraryItem> items;
    const CPlist::Dictionary* d = Samples.AsDictionary();
    if (!d)
        return items;
    std::vector<std::string> keys;
    for (const auto& [id, entry] : *d) {
        const CPlist* settings = entry.Find("Sample Settings");
        if (!settings)
            continue;
        const CPlist* favorite = settings->Find("Favorite");
        const CPlist* date = settings->Find("Date");
        const bool isFavorite = favorite && favorite->BoolValue();
        const bool current = Settings.Sample_ID && *Settings.Sample_ID == id;
        if (Settings.sampler_ShowFavorites && !isFavorite && !current)
            continue;
        const std::string name = SampleEntryName(&entry);
        CLibraryItem item;
        item.id = id;
        item.sortText = name + "|" + (date && date->AsString() ? *date->AsString() : "") + "|" + id;
        std::string first, second;
        SmartSplit(name, first, second, true);
        item.lines = first + "|" + second;
        item.selected = current;
        item.favorite = isFavorite;
        item.mode = 'S';
        item.spoken = "Sample " + name;
        keys.push_back(item.sortText);
        items.push_back(std::move(item));
    }
    std::vector<CLibraryItem> sorted;
    for (size_t i : IndexFromStrings(keys))
        sorted.push_back(items[i]);
    return sorted;
}

void CSampleLibrary::samplerSyncAnimated(bool animated)
{
    samplesSyncLibraryItemsAnimated(animated);
    m_host.samplesScreen().SyncSampler(animated);
}

void CSampleLibrary::samplesSyncLibraryItemsAnimated(bool animated)
{
    m_host.samplesScreen().SyncLibraryItems(FourCC("samp"), animated);
}

void CSampleLibrary::samplerSyncLibraryItemSelection()
{
    m_host.samplesScreen().SyncLibraryItemSelection(FourCC("samp"));
}

} // namespace lw
