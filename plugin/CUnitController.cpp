/*
 * Runs the unit's controller. Act takes lifecycle events in order: "Init View" builds libraries,
 * state, settings, engine and MIDI, "Init Audio" the parameter tree, and "Init Final" picks a
 * start preset unless the host restored settings, then runs ReadyStep 0.1 s later; "Message:"
 * events go to ActMessage. The parameter tree reads and writes Settings, and a host's project
 * keeps the sections in kHostStateSections. Outside our own app, the display timer that ReadyStep
 * starts has audioUnitAdaptSettings move off modes that host cannot offer, through
 * setEffectivePlayMode, and say why.
 */
#include "plugin/CUnitController.h"

#include "engine/CConst.h"
#include "engine/Parameters.h"
#include "sys/foundation/CHostClock.h"
#include "storage/CFiles.h"
#include "storage/Identifiers.h"
#include "storage/TextHelpers.h"
#include "sys/foundation/CPerform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace lw {

namespace {

// The sections a host saves with its project.
constexpr const char* kHostStateSections = "Globals|Preset|Sample Select|Sample Transport";

// Every piece between bars is kept, empty ones too: "a||b" gives "a", "", "b", and an empty text
// gives one empty piece.
std::vector<std::string> SplitAtBars(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('|', start);
        parts.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            return parts;
        start = bar + 1;
    }
}

} // namespace

CUnitController::CUnitController()
    : Engine(*this)
{
    m_pEngine = &Engine;
}

CUnitController::~CUnitController()
{
    // Teardown runs in this order: MIDI stops first, the display timer ends, the tape recorder
    // closes a recording (its save goes through Libraries) before Libraries shuts down, and only
    // then the rest goes.
    m_midi.Exit(); // no word reaches the engine from here on
    if (m_displayTimer)
        m_displayTimer->Invalidate();
    TapeRecorder.tapeShutdown();
    Libraries.Shutdown();
    Teardown();
}

void CUnitController::Act(std::string_view event)
{
    if (event == "Init View") {
        Libraries.Init();
        State.Init();
        Settings.Init();
        if (Defaults) {
            // With defaults, a missing key reads as false; without them the flag stays as
            // State.Init left it.
            const std::optional<CPlist> hint = Defaults->ObjectForKey("HasHadLiveHint");
            State.HasHadLiveHint = hint && hint->BoolValue();
        }
        // Main stays off until ReadyStep turns it on, which holds back the display timer's
        // adaptation.
        State.Main = FourCC("off");
        m_hosttime = m_hoststarttime = CHostClock::Seconds();
        initEngine();
        midiInit();
        // The screen's bring-up joins here as it is built.
    } else if (event == "Init Audio") {
        m_parameterTree = InitParameterTree();
        m_pEngine = &Engine;
    } else if (event == "Init Final") {
        // A host that restored its project through SetAdditionalState before this keeps its
        // settings; otherwise the start preset for an effect or an instrument is chosen.
        if (!m_didGetSettingsFromHost)
            presetItemSelectWithName(m_isEffect ? kStartPresetEffect : kStartPresetInstrument);
        CPerform::AfterDelayOnMainThread(0.1, [this, alive = Alive()] {
            if (!alive.expired())
                ReadyStep();
        });
    } else if (event == "Exit") {
        midiExit();
    } else if (event == "Audio Specs") {
        Engine.InitResampling();
    } else if (event == "Audio Reset") {
        cleanEngine();
    } else if (event.starts_with("Message:")) {
        // "Message:" is 8 characters: "Message:Intro" passes "Intro".
        ActMessage(event.substr(8));
    }
    // "View Bounds Change" and "Context Name" need no action without a screen.
}

void CUnitController::ActMessage(std::string_view m)
{
    // after strips a known prefix: "Preset:Warm" gives "Warm".
    auto after = [m](std::string_view prefix) { return std::string(m.substr(prefix.size())); };
    if (m.starts_with("Audio Route")) {
        std::vector<std::string> parts = SplitAtBars(m);
        // Padding to five parts lets a short message through with empty names: "Audio Route|Mic"
        // leaves both types and the output name as "".
        parts.resize(5);
        setAudioRouteInName(parts[1], parts[2], parts[3], parts[4]);
    } else if (m.starts_with("SelectPreset:")) {
        presetItemSelectWithName(after("SelectPreset:"));
    } else if (m.starts_with("SelectSettings")) {
        // The factory setting a fresh install stored.
        if (const std::optional<CPlist> settings = Defaults ? Defaults->ObjectForKey("Settings") : std::nullopt)
            SetAdditionalState(*settings);
    } else if (m.starts_with("MicAccess:")) {
        // Mic access comes as a boolean text; no access sets NoMic.
        State.NoMic = !CPlist(after("MicAccess:")).BoolValue();
    } else if (m.starts_with("OpenSharedTempFile:")) {
        openSharedTempFile(after("OpenSharedTempFile:"));
    } else if (m.starts_with("Preset:")) {
        Settings.Panel_Top = FourCC("pres");
        presetSelectPlusAll(after("Preset:"));
    } else if (m.starts_with("Tape:")) {
        Settings.Panel_Top = FourCC("tape");
        tapeItemSelect(after("Tape:"));
        tapeSetState(FourCC("play"));
    } else if (m.starts_with("Sample:")) {
        setEffectivePlayMode(FourCC("samp"), false);
        samplerInitForPlay(after("Sample:"));
        Settings.Panel_Top = FourCC("samp");
    } else if (m == "Intro") {
        State.Intro = FourCC("init");
    } else if (m.starts_with("menuAction:")) {
        const std::string action = after("menuAction:");
        if (action == "Rate app")
            globalsRate();
        else if (action == "Other Tarv apps")
            globalsOtherApps();
        else if (action == "Share with a friend")
            globalsShare();
        else if (action == "Manual")
            globalsOpenManual();
        else if (action == "Contact us")
            globalsContact();
    }
    // Unknown messages are ignored.
}

std::shared_ptr<au::AUParameterTree> CUnitController::InitParameterTree()
{
    // The groups are runs of the parameter table. The vocoder's keep the
    // table's order; the designer's and the effects' are listed by name.
    const std::span<const ParameterInfo> table = ParameterTable();
    // Runs are consecutive: with group sizes 3 and 2, group 0 takes entries 0–2 and group 1
    // entries 3–4.
    std::span<const ParameterInfo> runs[4];
    for (size_t g = 0, start = 0; g < 4; start += kParameterGroupSizes[g++])
        runs[g] = table.subspan(start, kParameterGroupSizes[g]);
    // Each parameter keeps its display name, and is indexed with its value strings when it has
    // any, else generic.
    auto inOrder = [](std::span<const ParameterInfo> run) {
        std::vector<std::shared_ptr<au::AUParameterNode>> params;
        for (const ParameterInfo& p : run) {
            const auto strings = ParameterValueStrings(p.address);
            params.push_back(ParamWithName(ParameterDisplayName(p), static_cast<uint32_t>(p.address), p.minValue,
                p.maxValue, strings.empty() ? au::AudioUnitParameterUnit::Generic : au::AudioUnitParameterUnit::Indexed,
                {strings.begin(), strings.end()}));
        }
        return params;
    };
    auto byName = [](std::span<const ParameterInfo> run) {
        // The map keys the run by name, so a duplicate name keeps the later address.
        std::map<std::string, int32_t> description;
        for (const ParameterInfo& p : run)
            description[p.name] = p.address;
        return ParamArrayWithDescription(description);
    };
    auto tree = std::make_shared<au::AUParameterTree>(std::vector<std::shared_ptr<au::AUParameterNode>>{
        ParamGroupWithName("Vocoder", inOrder(runs[0])),
        ParamGroupWithName("Designer", byName(runs[1])),
        ParamGroupWithName("Effects", byName(runs[2])),
        ParamGroupWithName("Equalizer", inOrder(runs[3])),
    });

    // The tree reads and writes the settings; a host's value is stored as
    // the settings store it (the voice by its index, the gear's 0 as -1).
    tree->implementorValueProvider = [this](const au::AUParameter& p) {
        return Settings.GetAudioUnitValueByParameter(p.address());
    };
    // A host's value is checked at the door: within the parameter's range,
    // and a value that is no number changes nothing.
    tree->implementorValueObserver = [this](const au::AUParameter& p, au::AUValue value) {
        // A host's 7.5 for a 0–5 parameter is stored as 5; NaN or infinity is ignored.
        if (std::isfinite(value))
            Settings.SetAudioUnitValueByParameter(p.address(), std::clamp(value, p.minValue(), p.maxValue()));
    };
    tree->implementorStringFromValueCallback = [this](const au::AUParameter& p, const au::AUValue* value) {
        // Without a value given, the parameter's current value is described.
        return Settings.GetAudioUnitStringByParameterValue(p.address(), value ? *value : p.value());
    };
    m_parameterTree = tree;
    // The fresh tree is filled from the current settings without touching the host.
    audioUnitAllSettingsToParametersWithTouch(false);
    return tree;
}

void CUnitController::audioUnitAllSettingsToParametersWithTouch(bool touch)
{
    // Nothing to do before "Init Audio" built the tree.
    if (!m_parameterTree)
        return;
    for (au::AUParameter* p : m_parameterTree->parameters()) {
        const float v = Settings.GetAudioUnitValueByParameter(p->address());
        p->setValue(v, m_parameterObserverToken, 0, au::AUParameterAutomationEventType::Value);
        // With touch, the host also gets each value through SendTouchToHostForParam.
        if (touch)
            SendTouchToHostForParam(p, v, true, true, true);
    }
}

std::optional<CPlist> CUnitController::GetAdditionalState()
{
    return Settings.Export(kHostStateSections, true);
}

CPlist CUnitController::BuiltInState()
{
    // The same sections from a default-constructed CSettings: what a fresh unit would save.
    return CSettings().Export(kHostStateSections, true);
}

void CUnitController::SetAdditionalState(const CPlist& state)
{
    // Set first, so "Init Final" no longer picks a start preset over the host's project.
    m_didGetSettingsFromHost = true;
    Settings.Import(&state, true, this);
    // A project saved with no panel gets the default top panel and the keys below.
    if (Settings.Panel_Top == FourCC("none"))
        Settings.Panel_Top = m_defaultTopPanel;
    if (Settings.Panel_Bottom == FourCC("none"))
        Settings.Panel_Bottom = FourCC("keys");
    if (keysFollowNotes())
        keyHandleTriggerSampleArp();
    // The parameters follow the imported settings, with no touch sent back.
    audioUnitAllSettingsToParametersWithTouch(false);
    // The screen synchronises all its graphics here once it exists.
}

void CUnitController::setEffectivePlayMode(int32_t mode, bool verbose)
{
    {
        std::lock_guard<CRecursiveLock> lock(AudioLock);
        // Under the lock the audio thread sees the mode change in one step; asking for the current
        // mode does nothing, not even marking the preset modified.
        const int32_t current = effectivePlayModeIncludingRepeat(false);
        if (mode == current)
            return;
        // Leaving the designer's test returns voice mode to the designer; leaving tape stops it.
        if (current == FourCC("test"))
            Settings.Voice_Mode = FourCC("desi");
        if (current == FourCC("tape"))
            tapeSetState(FourCC("off"));
        if (mode == FourCC("samp") || mode == FourCC("live"))
            Settings.Play_Mode = mode;
        if (mode == FourCC("desi") || mode == FourCC("test"))
            Settings.Voice_Mode = mode;
        // Every mode but the designer turns the sampler off; live also clears the repeater.
        if (mode != FourCC("desi")) {
            State.Sampler = FourCC("off");
            if (mode == FourCC("live"))
                Engine.Repeater.Clean();
        }
    }
    cursetSetModified();
    // With verbose the screen shows the changed setting, once it exists.
}

void CUnitController::audioUnitAdaptSettings(bool verbose)
{
    if (m_isHostedByOwnApp)
        return;
    // Example: an effect in sampler mode shows "NO SAMPLER" / "IN EFFECT AUDIO UNIT", moves to
    // live, and two seconds later says "FOR SAMPLER USE" / "INSTRUMENT AUDIO UNIT".
    const int32_t mode = effectivePlayModeIncludingRepeat(false);
    std::string notice;
    int32_t needs = 0;
    if (m_isEffect) {
        // An effect cannot offer the sampler (needs the instrument), tape or the designer's test
        // (need our own app), and falls back to live.
        if (mode == FourCC("samp"))
            notice = "SAMPLER", needs = FourCC("inau");
        else if (mode == FourCC("tape"))
            notice = "TAPE", needs = FourCC("app");
        else if (mode == FourCC("test"))
            notice = "DESIGNER TEST", needs = FourCC("app");
        if (!notice.empty())
            setEffectivePlayMode(FourCC("live"), false);
    } else {
        // An instrument cannot offer live input (needs the effect) or tape, and falls back to the
        // sampler.
        if (mode == FourCC("live"))
            notice = "LIVE", needs = FourCC("fxau");
        else if (mode == FourCC("tape"))
            notice = "TAPE", needs = FourCC("app");
        if (!notice.empty())
            setEffectivePlayMode(FourCC("samp"), false);
    }
    // A tape panel is closed in either kind of unit; its notice wins over one chosen above.
    if (Settings.Panel_Top == FourCC("tape")) {
        Settings.Panel_Top = FourCC("pres");
        notice = "TAPE", needs = FourCC("app");
    }
    // Once adapted, later calls find nothing to say, so the display timer's repeated calls stay
    // quiet until a mode the host cannot offer returns.
    if (!notice.empty() && verbose)
        audioUnitUnavailablePopup(notice, needs);
}

void CUnitController::audioUnitUnavailablePopup(const std::string& name, int32_t needs)
{
    // needs decides the wording: 'inau' and 'fxau' name the other kind of unit, anything else our
    // own app.
    const bool instrument = needs == FourCC("inau"), effect = needs == FourCC("fxau");
    m_screen->DisplayText("NO " + name,
        instrument ? "IN EFFECT AUDIO UNIT" : effect ? "IN INSTR. AUDIO UNIT" : "IN AUDIO UNIT", 4, 2.0);
    const std::string use = instrument ? "INSTRUMENT AUDIO UNIT" : effect ? "EFFECT AUDIO UNIT" : "LARKWELL APP";
    // The second line follows two seconds later, only if the controller still lives.
    CPerform::AfterDelayOnMainThread(2.0, [this, alive = Alive(), name, use] {
        if (!alive.expired())
            m_screen->DisplayText("FOR " + name + " USE", use, 4, 2.0);
    });
}

void CUnitController::setAudioRouteInName(const std::string& inName, const std::string& inType,
    const std::string& outName, const std::string& outType)
{
    State.Audio_InName = inName;
    State.Audio_InType = inType;
    State.Audio_OutName = outName;
    State.Audio_OutType = outType;
    // Only the built-in microphone next to the built-in speaker can feed back.
    State.IsFeedbackProof = !(inType == "MicrophoneBuiltIn" && outType == "Speaker");
}

void CUnitController::ReadyStep()
{
    // Outside our own app the route is fixed: an effect hears and feeds the host, an instrument
    // has no input.
    if (!m_isHostedByOwnApp) {
        if (m_isEffect)
            setAudioRouteInName("AUDIO UNIT HOST", "Host", "AUDIO UNIT HOST", "Host");
        else
            setAudioRouteInName("NONE", "None", "AUDIO UNIT HOST", "Host");
    }
    // The display timer holds only a weak handle, so a tick after destruction does nothing.
    m_displayTimer = CTime::DisplayTimer([this, alive = Alive()] {
        if (!alive.expired())
            displayTimer();
    });
    State.Main = FourCC("on");
}

void CUnitController::displayTimer()
{
    m_hosttime = CHostClock::Seconds();
    // Each tick moves the tape position or the recorded duration on.
    TapeRecorder.tapeUpdatePosition();
    // The intro plays on the screen, which is not built yet.
    if (m_hosttime - m_hoststarttime > 10.0 && State.Main == FourCC("on") && State.Intro == 0 && !m_isHostedByOwnApp)
        audioUnitAdaptSettings(true);
    // The screen synchronises with the settings here once it exists.
}

void CUnitController::initEngine()
{
    Engine.Init(44100.0f);
}

void CUnitController::cleanEngine()
{
    // The sampler and tape stop on the main thread later; the engine's clocks, voices and MIDI
    // keys clear now, under the lock.
    CPerform::OnMainThread([this, alive = Alive()] {
        if (alive.expired())
            return;
        samplerFinishAll();
        tapeSetState(FourCC("off"));
    });
    std::lock_guard<CRecursiveLock> lock(AudioLock);
    State.engine_time = 0;
    State.ArpTime = 0;
    Engine.Clean();
    midiClearKeys();
}

void CUnitController::Reset()
{
    // Reset queues cleanEngine to the main thread, run only while the controller lives.
    CPerform::OnMainThread(
        [this, alive = Alive()] {
            if (!alive.expired())
                cleanEngine();
        },
        false);
}

void CUnitController::cursetSetModified()
{
    PresetLibrary.cursetSetModified();
}

void CUnitController::midiSelectSampleItem(int index)
{
    // MIDI picks samples by their place in the list as the screen shows it.
    const std::vector<CLibraryItem> items = samplesLibraryItems();
    // MIDI index 0 is the first sample shown; a negative or too large index does nothing.
    if (index >= 0 && static_cast<size_t>(index) < items.size())
        samplerSelectItem(items[static_cast<size_t>(index)].id);
}

void CUnitController::openSharedTempFile(const std::string& fileName)
{
    // The name comes from outside (any host can set the context name): it
    // must name a file in the shared folder, never a path out of it.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find('/') != std::string::npos
        || fileName.find('\0') != std::string::npos)
        return;
    // Names like "take.wav" reach here; "../x" and "a/b" were refused for their slash.
    const std::string path = CFiles::LibrarySharedTempPath(fileName);
    // Outside our own app the file is not opened, only removed from the shared folder.
    if (!m_isHostedByOwnApp) {
        CFiles::Delete(path);
        return;
    }
    // A running intro ends here once the screen has one.
    if (fileName.ends_with(".lwp")) {
        // A ".lwp" file is a preset to import.
        PresetLibrary.cursetImportFile(path);
    } else if (CFiles::isAudio(fileName)) {
        // An audio file becomes a sample; the shared copy goes when the
        // import is over.
        if (samplerImportFile(path, UpperCase(fileName), RandomID_Hex128())) {
            State.SamplerTempFileToDelete = path;
            return;
        }
    }
    // Every path that imports nothing, and the preset import too, deletes the shared copy here.
    CFiles::Delete(path);
}

} // namespace lw
