// The preset dictionary: CSettings to and from a property-list tree.

#include "engine/CSettings.h"
#include "engine/SettingsFields.h"
#include "engine/CSettingsImportHost.h"
#include "engine/ValueFunctions.h"
#include "sys/foundation/CPerform.h"
#include "sys/foundation/CPlist.h"

#include <cfloat>
#include <cmath>
#include <string>

namespace lw {

namespace {

constexpr const char* kVersionKey = "TarvData";
constexpr const char* kVersionText = "LW4.0";
// A sample's settings carry a complete tree of their own; trees nested deeper
// than any the format writes are not followed.
constexpr int kMaxNestedTrees = 4;

// Where the preset dictionary keeps a scalar setting (engine/Settings.def).
enum class Stored { Globals, Include, Panels, Noise, Sound, Transport, Own };

// A setting's key and field; one of the field pointers is set.
struct StoredKey {
    Stored stored;
    const char* key;
    CRelaxed<bool> CSettings::*b = nullptr;
    CRelaxed<int32_t> CSettings::*i = nullptr;
    CRelaxed<float> CSettings::*f = nullptr;

    static constexpr StoredKey Bool(Stored where, const char* k, CRelaxed<bool> CSettings::*m) { return {where, k, m, nullptr, nullptr}; }
    static constexpr StoredKey Whole(Stored where, const char* k, CRelaxed<int32_t> CSettings::*m) { return {where, k, nullptr, m, nullptr}; }
    static constexpr StoredKey Code(Stored where, const char* k, CRelaxed<int32_t> CSettings::*m) { return {where, k, nullptr, m, nullptr}; }
    static constexpr StoredKey Number(Stored where, const char* k, CRelaxed<float> CSettings::*m) { return {where, k, nullptr, nullptr, m}; }
    // Unsigned settings have rules of their own (Own): no field here.
    static constexpr StoredKey Unsigned(Stored where, const char* k, CRelaxed<uint32_t> CSettings::*) { return {where, k}; }
};

constexpr StoredKey kStoredKeys[] = {
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, Curset, Group, Meaning) \
    StoredKey::KIND(Stored::Where, Key, &CSettings::F),
#include "engine/Settings.def"
#undef LW_SETTING
};

// The keys of the settings with rules of their own, as the table records
// them: the hand-written reading and writing below spell none of them.
namespace key {
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, Curset, Group, Meaning) \
    [[maybe_unused]] constexpr const char* F = Key;
#include "engine/Settings.def"
#undef LW_SETTING
} // namespace key

std::string Numbered(const char* prefix, int i) { return std::string(prefix) + " " + std::to_string(i); }

// Absent texts travel as the number 0.
CPlist TextValue(const Text& t) { return t ? CPlist(*t) : CPlist(int32_t{0}); }

// Every setting the table keeps in this place (none of the Own ones).
void WriteStored(CPlist& d, const CSettings& s, Stored where)
{
    for (const StoredKey& k : kStoredKeys) {
        if (k.stored != where || where == Stored::Own)
            continue;
        if (k.b)
            d.Set(k.key, CPlist(s.*k.b));
        else if (k.i)
            d.Set(k.key, CPlist(s.*k.i));
        else if (k.f)
            d.Set(k.key, CPlist(s.*k.f));
    }
}

// ---- reading ----------------------------------------------------------

// Numbers and strings read as numbers; any other kind under a number key is
// damage, and the key is skipped.
bool Readable(const CPlist* v) { return v && (v->IsNumber() || v->IsString()); }

float ToFloat(double d)
{
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
        return d > 0 ? INFINITY : -INFINITY;
    return static_cast<float>(d);
}

void Assign(const CPlist* v, bool& field) { field = v ? v->BoolValue() : false; }
void Assign(const CPlist* v, int32_t& field) { field = v ? v->Int32Value() : 0; }
void Assign(const CPlist* v, float& field) { field = v ? ToFloat(v->DoubleValue()) : 0.0f; }
template <typename T>
void Assign(const CPlist* v, CRelaxed<T>& field)
{
    T value{};
    Assign(v, value);
    field = value;
}

// A key read always: missing reads as false, 0 or 0.0.
template <typename T>
void ReadAlways(const CPlist& d, std::string_view key, T& field)
{
    const CPlist* v = d.Find(key);
    if (!v || Readable(v))
        Assign(v, field);
}

// A key read only when it is there.
template <typename T>
void ReadIfPresent(const CPlist& d, std::string_view key, T& field)
{
    const CPlist* v = d.Find(key);
    if (Readable(v))
        Assign(v, field);
}

// Reads every setting the table keeps in this place: always (a missing key
// reads as false, 0 or 0.0) or only the keys that are there.
enum class Missing { ReadsAsZero, LeavesAlone };
void ReadStored(const CPlist& d, CSettings& s, Stored where, Missing missing)
{
    for (const StoredKey& k : kStoredKeys) {
        if (k.stored != where || where == Stored::Own)
            continue;
        auto read = [&](auto& field) {
            if (missing == Missing::ReadsAsZero)
                ReadAlways(d, k.key, field);
            else
                ReadIfPresent(d, k.key, field);
        };
        if (k.b)
            read(s.*k.b);
        else if (k.i)
            read(s.*k.i);
        else if (k.f)
            read(s.*k.f);
    }
}

// Identity and sample texts: a string, or empty for anything written in
// place of an absent text (and for a missing key).
void ReadText(const CPlist& d, std::string_view key, Text& field)
{
    const CPlist* v = d.Find(key);
    if (!v || v->IsNumber())
        field = std::string();
    else if (const std::string* s = v->AsString())
        field = *s;
}

const CPlist* Section(const CPlist& tree, std::string_view name)
{
    const CPlist* v = tree.Find(name);
    return v && v->IsDictionary() ? v : nullptr;
}

// ---- sections ---------------------------------------------------------

CPlist ExportGlobals(const CSettings& s)
{
    CPlist d;
    WriteStored(d, s, Stored::Globals);
    WriteStored(d, s, Stored::Include);
    WriteStored(d, s, Stored::Panels);
    d.Set("Tape ID", TextValue(s.Tape_ID));
    d.Set(key::MidiChannel, CPlist(s.MidiChannel));
    d.Set(key::MidiSourceID, CPlist(s.MidiSourceID));
    return d;
}

CPlist ExportPreset(const CSettings& s, bool all)
{
    const bool mode = all || s.presets_IncludePlayMode;
    CPlist d;
    d.Set("ID", TextValue(s.Preset_ID));
    d.Set("Name", TextValue(s.Preset_Name));
    d.Set("Date", TextValue(s.Preset_Date));
    d.Set(key::Preset_Favorite, CPlist(s.Preset_Favorite));

    if (all || s.presets_IncludeNoiseGateReduction) {
        WriteStored(d, s, Stored::Noise);
    }
    if (mode)
        d.Set(key::Play_Mode, CPlist(s.Play_Mode));

    // Without the play mode the designer's test voice has no player: it
    // travels as the designer voice.
    const int32_t voice = s.Voice_Mode == FourCC("test") && !mode ? FourCC("desi") : s.Voice_Mode.load();
    d.Set(key::Voice_Mode, CPlist(voice));
    d.Set(key::Pitch_Exponent, CPlist(s.Pitch_Exponent));
    WriteStored(d, s, Stored::Sound);
    d.Set(key::Chorus_NewMix, CPlist(s.Chorus_NewMix));
    // For readers that know only the older depth and mix.
    float depth = 0.0f, mix = 0.0f;
    Chorus_DepthMixFromNewMix(s.Chorus_NewMix, depth, mix);
    d.Set("Chorus Depth", CPlist(depth));
    d.Set("Chorus Mix", CPlist(mix));
    d.Set(key::VoiceVocoderMix, CPlist(s.VoiceVocoderMix));

    for (int i = 0; i < 24; ++i)
        d.Set(Numbered("Equalizer", i), CPlist(s.Equalizer[static_cast<size_t>(i)]));
    if (all || s.presets_IncludeKeyboard)
        for (int i = 0; i < 128; ++i)
            d.Set(Numbered("Key", i), CPlist(static_cast<bool>(s.Key[static_cast<size_t>(i)])));
    if (all || s.presets_IncludeRegisters)
        for (int i = -24; i <= 24; ++i)
            d.Set(Numbered("Register", i), CPlist(static_cast<bool>(s.Register[static_cast<size_t>(i + 24)])));
    if (all || s.presets_IncludeScale) {
        d.Set(key::Scale_Shift, CPlist(s.Scale_Shift));
        for (int i = 0; i < 12; ++i)
            d.Set(Numbered("Scale Note", i), CPlist(static_cast<bool>(s.ScaleNotes[static_cast<size_t>(i)])));
    }
    return d;
}

CPlist ExportTransport(const CSettings& s)
{
    CPlist d;
    WriteStored(d, s, Stored::Transport);
    d.Set(key::Sample_StartAtLoop, CPlist(s.Sample_StartAtLoop));
    return d;
}

CPlist ExportSection(const CSettings& s, std::string_view name, bool all)
{
    const bool mode = all || s.presets_IncludePlayMode;
    CPlist d;
    if (name == "Version") {
        d.Set(kVersionKey, CPlist(kVersionText));
    } else if (name == "Globals") {
        d = ExportGlobals(s);
    } else if (name == "Preset") {
        d = ExportPreset(s, all);
    } else if (name == "Sample Select") {
        if (mode)
            d.Set("ID", TextValue(s.Sample_ID));
    } else if (name == "Sample Settings") {
        if (mode) {
            d.Set("Name", TextValue(s.Sample_Name));
            d.Set("Date", TextValue(s.Sample_Date));
            d.Set(key::Sample_Favorite, CPlist(s.Sample_Favorite));
            d.Set("Transport", s.Export("Sample Transport", true));
        }
    } else if (name == "Sample Transport") {
        if (mode)
            d = ExportTransport(s);
    }
    return d;
}

void ImportGlobals(CSettings& s, const CPlist& g, CSettingsImportHost* host)
{
    ReadStored(g, s, Stored::Globals, Missing::ReadsAsZero);

    // The tape is the controller's to select (it checks the library); a
    // damaged entry leaves the selection alone.
    const CPlist* tape = g.Find("Tape ID");
    if (host && (!tape || tape->IsNumber() || tape->IsString())) {
        Text id;
        if (tape && tape->IsString())
            id = *tape->AsString();
        CPerform::OnMainThread([host, id] { host->tapeItemSelect(id); });
    }

    ReadStored(g, s, Stored::Include, Missing::ReadsAsZero);
    ReadStored(g, s, Stored::Panels, Missing::ReadsAsZero);
    ReadIfPresent(g, key::MidiChannel, s.MidiChannel);

    const CPlist* source = g.Find(key::MidiSourceID);
    if (Readable(source)) {
        uint32_t id = source->IsString() ? static_cast<uint32_t>(FourCC(*source->AsString())) : source->UInt32Value();
        // The merged input and the unit's own virtual port are not sources
        // one can reconnect to.
        if (id == static_cast<uint32_t>(FourCC("All")) || id == static_cast<uint32_t>(FourCC("LW I")) || id == 0)
            id = static_cast<uint32_t>(FourCC("None"));
        s.MidiSourceID = id;
        if (host)
            CPerform::OnMainThread([host, id] { host->midiConnectTo(id); });
    }
}

void ImportPreset(CSettings& s, const CPlist& p, bool all)
{
    const bool mode = all || s.presets_IncludePlayMode;
    ReadText(p, "ID", s.Preset_ID);
    ReadText(p, "Name", s.Preset_Name);
    ReadText(p, "Date", s.Preset_Date);
    ReadAlways(p, key::Preset_Favorite, s.Preset_Favorite);
    ReadAlways(p, key::VoiceVocoderMix, s.VoiceVocoderMix);

    if (all || s.presets_IncludeNoiseGateReduction) {
        ReadStored(p, s, Stored::Noise, Missing::LeavesAlone);
    }
    if (mode)
        ReadIfPresent(p, key::Play_Mode, s.Play_Mode);

    const CPlist* voice = p.Find(key::Voice_Mode);
    if (!voice || Readable(voice)) {
        Assign(voice, s.Voice_Mode);
        if (s.Voice_Mode == FourCC("test") && !mode)
            s.Voice_Mode = FourCC("desi");
    }
    const CPlist* exponent = p.Find(key::Pitch_Exponent);
    if (!exponent || Readable(exponent)) {
        Assign(exponent, s.Pitch_Exponent);
        // A gear of 0 was never offered; old presets that lack it mean normal.
        if (std::fabs(s.Pitch_Exponent) < 0.00001f)
            s.Pitch_Exponent = 1.0f;
    }
    ReadStored(p, s, Stored::Sound, Missing::ReadsAsZero);

    const CPlist* newMix = p.Find(key::Chorus_NewMix);
    if (Readable(newMix)) {
        Assign(newMix, s.Chorus_NewMix);
    } else if (!newMix) {
        // Presets from before the single chorus knob stored depth and mix.
        const CPlist* depth = p.Find("Chorus Depth");
        const CPlist* mix = p.Find("Chorus Mix");
        if ((!depth || Readable(depth)) && (!mix || Readable(mix))) {
            float d = 0.0f, m = 0.0f;
            Assign(depth, d);
            Assign(mix, m);
            s.Chorus_NewMix = Chorus_NewMixFromDepthMix(d, m);
        }
    }

    for (int i = 0; i < 24; ++i)
        ReadAlways(p, Numbered("Equalizer", i), s.Equalizer[static_cast<size_t>(i)]);
    if ((all || s.presets_IncludeKeyboard) && p.Find("Key 0"))
        for (int i = 0; i < 128; ++i)
            ReadAlways(p, Numbered("Key", i), s.Key[static_cast<size_t>(i)]);
    if ((all || s.presets_IncludeRegisters) && p.Find("Register 0"))
        for (int i = -24; i <= 24; ++i)
            ReadAlways(p, Numbered("Register", i), s.Register[static_cast<size_t>(i + 24)]);
    if (all || s.presets_IncludeScale) {
        ReadIfPresent(p, key::Scale_Shift, s.Scale_Shift);
        if (p.Find("Scale Note 0"))
            for (int i = 0; i < 12; ++i)
                ReadAlways(p, Numbered("Scale Note", i), s.ScaleNotes[static_cast<size_t>(i)]);
    }
}

void ImportTransport(CSettings& s, const CPlist& t)
{
    ReadStored(t, s, Stored::Transport, Missing::ReadsAsZero);
    ReadAlways(t, key::Sample_StartAtLoop, s.Sample_StartAtLoop);
}

bool ImportTree(CSettings& s, const CPlist* tree, bool all, CSettingsImportHost* host, int nesting)
{
    if (!CSettings::ValidForImport(tree) || nesting > kMaxNestedTrees)
        return false;
    if (const CPlist* g = Section(*tree, "Globals"))
        ImportGlobals(s, *g, host);
    // The include flags as they are now: host state sets them just above.
    if (const CPlist* p = Section(*tree, "Preset"))
        ImportPreset(s, *p, all);
    const bool mode = all || s.presets_IncludePlayMode;
    if (!mode)
        return true;
    if (const CPlist* select = Section(*tree, "Sample Select")) {
        const CPlist* id = select->Find("ID");
        if (host && id && id->IsString() && !id->AsString()->empty())
            host->samplerInitForPlay(*id->AsString());
    }
    if (const CPlist* settings = Section(*tree, "Sample Settings")) {
        ReadText(*settings, "Name", s.Sample_Name);
        ReadText(*settings, "Date", s.Sample_Date);
        ReadAlways(*settings, key::Sample_Favorite, s.Sample_Favorite);
        ImportTree(s, settings->Find("Transport"), all, host, nesting + 1);
    }
    if (const CPlist* transport = Section(*tree, "Sample Transport"))
        ImportTransport(s, *transport);
    return true;
}

} // namespace

CPlist CSettings::Export(std::string_view sections, bool all) const
{
    if (!sections.empty() && sections.front() == '-')
        return ExportSection(*this, sections.substr(1), all);
    CPlist tree;
    const std::string list = "Version|" + std::string(sections);
    size_t start = 0;
    while (start <= list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos)
            bar = list.size();
        const std::string_view name = std::string_view(list).substr(start, bar - start);
        if (!name.empty())
            tree.Set(name, ExportSection(*this, name, all));
        start = bar + 1;
    }
    return tree;
}

bool CSettings::ValidForImport(const CPlist* tree)
{
    if (!tree)
        return false;
    const CPlist* version = Section(*tree, "Version");
    if (!version)
        return false;
    const CPlist* text = version->Find(kVersionKey);
    return text && text->AsString() && *text->AsString() == kVersionText;
}

bool CSettings::Import(const CPlist* tree, bool all, CSettingsImportHost* host)
{
    if (!ImportTree(*this, tree, all, host, 0))
        return false;
    // A preset or a host's state may hold anything: what it set is kept to
    // what each setting takes.
    KeepSettingsInRange(*this);
    return true;
}

} // namespace lw
