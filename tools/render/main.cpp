// larkwell-render: renders an audio file through the Larkwell unit, offline.

#include "engine/HostRates.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/archive/PlistXml.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CPlist.h"
#include "tools/render/FileSafety.h"
#include "tools/render/MidiFile.h"
#include "tools/render/RenderInput.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/RenderStreaming.h"
#include "tools/render/SampleIn.h"
#include "tools/render/SettingsList.h"
#include "tools/render/StartingSettings.h"
#include "tools/render/TapeOut.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace lw;
using namespace lw::render;

int Fail(const std::string& message, int code = 1)
{
    std::fprintf(stderr, "larkwell-render: error: %s\n", message.c_str());
    return code;
}

// A unit loaded only to read the shared libraries it lists.
struct LibraryReader {
    std::shared_ptr<au::AUAudioUnit> unit;
    CUnitController* controller = nullptr;
    LibraryReader()
    {
        CMainQueue::Get().AttachToCurrentThread();
        unit = LoadLarkwellUnit("aufx");
        if (unit)
            unit->requestViewController([this](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
        if (controller)
            controller->globalsKeepPrivate();
        else
            std::fputs("larkwell-render: cannot load the unit to read its library\n", stderr);
    }
};

// Says once, on one line, why the shared library cannot be saved: its file
// cannot be read (kept, with a copy beside it), is read-only, or is a link.
// False when the library could not be read at all, which a listing of it
// must not pass over as an empty library.
bool SayLibraryState(CUnitController& c, bool listing)
{
    const std::string why = c.Defaults ? c.Defaults->Refusal() : std::string();
    if (why.empty())
        return true;
    const bool reads = c.Defaults->Synchronize();
    std::fprintf(stderr, "larkwell-render: %s: %s\n", listing && !reads ? "error" : "warning", why.c_str());
    return reads;
}

// The preset library as the unit lists it, favourites marked.
int ListPresets()
{
    LibraryReader library;
    if (!library.controller || !SayLibraryState(*library.controller, true))
        return 1;
    CUnitController& c = *library.controller;
    for (const CLibraryItem& item : c.presetsLibraryItems()) {
        const std::string name = CPresetLibrary::Text(c.PresetLibrary.Presets.Find(item.id)->Find("Preset"), "Name");
        std::printf("%s%s\n", item.favorite ? "* " : "  ", name.c_str());
    }
    return 0;
}

// The sample library as the unit lists it, favourites marked, with lengths.
int ListSamples()
{
    LibraryReader library;
    if (!library.controller || !SayLibraryState(*library.controller, true))
        return 1;
    CUnitController& c = *library.controller;
    for (const CLibraryItem& item : c.samplesLibraryItems()) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(CUnitController::FLS_Path(item.id), ec);
        const std::string name = CUnitController::SampleEntryName(c.Samples.Find(item.id));
        std::printf("%s%-32s %7.1f s\n", item.favorite ? "* " : "  ", name.c_str(),
            ec ? 0.0 : static_cast<double>(bytes) / sizeof(float) / 44100.0);
    }
    return 0;
}

// Tries a file beside path the way the render will write it, so that a
// folder we cannot write is found before the render starts.
bool CanWrite(const std::string& path)
{
    const std::string temporary = PartialPathFor(path);
    std::FILE* probe = std::fopen(temporary.c_str(), "wb");
    if (!probe)
        return false;
    std::fclose(probe);
    std::remove(temporary.c_str());
    return true;
}

void PrintEvent(const au::AURenderEvent& e)
{
    const auto time = static_cast<unsigned long long>(e.head.eventSampleTime);
    if (e.head.eventType == au::AURenderEventType::MIDI) {
        const au::AUMIDIEvent& m = e.MIDI;
        auto byte = [&m](int i) { return m.length > i ? m.data[i] : 0u; };
        std::printf("%llu midi %02X %u %u\n", time, byte(0), byte(1), byte(2));
    } else {
        std::printf("%llu para %s %g\n", time, FourCCString(static_cast<int32_t>(e.parameter.parameterAddress)).c_str(),
            static_cast<double>(e.parameter.value));
    }
}

// Program change and channel pressure carry one data byte, the rest two.
uint16_t MidiLength(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (argc < 2) {
        std::fputs(RenderUsage(), stderr);
        return 2;
    }
    if (!ParseRenderOptions(argc, argv, options, error))
        return Fail(error + " (see --help)", 2);
    if (options.help) {
        std::fputs(RenderUsage(), stdout);
        return 0;
    }
    if (options.listSettings) {
        ListSettings();
        return 0;
    }
    if (options.listPresets)
        return ListPresets();
    if (options.listSamples)
        return ListSamples();

    if (std::error_code ec; std::filesystem::is_directory(options.input, ec))
        return Fail("the input '" + options.input + "' is a folder, not an audio file");
    // A library sample played alone is heard over silence as long as itself,
    // at the library's rate; its length is known once the unit has loaded it.
    const bool sampleFile = !options.sample.empty() && std::filesystem::exists(options.sample);
    const bool librarySampleAlone = options.inputFromSample && !sampleFile;
    RenderInput input;
    if (librarySampleAlone)
        input.OpenSilence(0, SampleIn::kRate);
    else if (!input.Open(options.input, error))
        return Fail(error);
    const int hostRate = options.hostRate > 0 ? options.hostRate : input.SampleRate();
    if (hostRate < kMinHostRate || hostRate > kMaxHostRate)
        return Fail("the input's rate of " + std::to_string(input.SampleRate()) + " Hz is outside the " + std::to_string(kMinHostRate)
            + " to " + std::to_string(kMaxHostRate) + " Hz the unit takes; use --host-rate");
    const auto tailFrames = static_cast<size_t>(options.tail * hostRate + 0.5);

    // Read every input and check every output place before spending time
    // on the render.
    std::optional<CPlist> preset;
    // A name that is no file names a library preset, selected once the unit runs.
    const bool presetByName = !options.preset.empty() && !std::filesystem::exists(options.preset);
    if (!options.preset.empty() && !presetByName) {
        preset = ReadPlistXmlFile(options.preset, error);
        if (!preset)
            return Fail("--preset: " + error);
        if (!CSettings::ValidForImport(&*preset))
            return Fail("--preset: '" + options.preset + "' is not a Larkwell preset (it lacks \"Version\" with \"TarvData\" = \"LW4.0\")");
    }
    MidiFile midi;
    if (!options.midi.empty() && !midi.Read(options.midi, error))
        return Fail("--midi: " + error);
    // An output never replaces a file the render reads, whatever it is
    // called. (A name that is no file names a library preset or sample.)
    const std::vector<std::pair<std::string, std::string>> inputs = {{"the input", librarySampleAlone ? "" : options.input},
        {"--preset", presetByName ? "" : options.preset}, {"--midi", options.midi},
        {"--sample", sampleFile ? options.sample : ""}};
    for (const auto& [what, path] : inputs) {
        if (path.empty())
            continue;
        if (SameFile(options.output, path))
            return Fail("the output '" + options.output + "' is " + what + "; choose another name");
        if (!options.exportPreset.empty() && SameFile(options.exportPreset, path))
            return Fail("--export-preset '" + options.exportPreset + "' is " + what + "; choose another name");
        if (!options.tapeOut.empty() && SameFile(options.tapeOut, path))
            return Fail("--tape-out '" + options.tapeOut + "' is " + what + "; choose another name");
    }
    if (options.keepSample && !sampleFile)
        return Fail("--keep-sample keeps a sample imported from a file; '" + options.sample
            + "' is no file (a library sample is kept already)");
    // What a render killed outright left beside these files goes first.
    for (const std::string& place : {options.output, options.tapeOut, options.exportPreset})
        if (!place.empty())
            RemoveDeadPartials(place);
    if (!options.tapeOut.empty() && (SameFile(options.tapeOut, options.output) || SameFile(options.tapeOut, options.exportPreset)))
        return Fail("--tape-out '" + options.tapeOut + "' is another output of this render; choose another name");
    if (!options.tapeOut.empty() && !CanWrite(options.tapeOut))
        return Fail("--tape-out: cannot write '" + options.tapeOut + "'");
    if (!options.exportPreset.empty() && SameFile(options.exportPreset, options.output))
        return Fail("--export-preset and the output are the same file '" + options.output + "'");
    const std::string temporary = PartialPathFor(options.output);
    if (!CanWrite(options.output))
        return Fail("cannot write '" + options.output + "'");
    if (!options.exportPreset.empty() && !CanWrite(options.exportPreset))
        return Fail("--export-preset: cannot write '" + options.exportPreset + "'");

    // Load the unit as a host does: by its description, then its view (where
    // it sets up its records and engine), then the saved state.
    CMainQueue::Get().AttachToCurrentThread();
    CMidiReceiver::SetDevicesAllowed(false); // notes come from --midi, never from devices
    au::AUAudioUnitStatus status = 0;
    std::shared_ptr<au::AUAudioUnit> unit = LoadLarkwellUnit(options.kind, &status);
    if (!unit)
        return Fail("cannot load the unit '" + options.kind + "' (status " + std::to_string(status) + ")");
    CUnitController* controller = nullptr;
    unit->requestViewController([&controller](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
    if (!controller)
        return Fail("the unit has no controller");
    // The user's libraries stay as this render found them: what it imports
    // or records is its own, and goes with it (--keep-sample keeps one).
    controller->globalsKeepPrivate();
    CMainQueue::Get().Pump();
    SayLibraryState(*controller, false);
    if (options.plain) {
        CPlist state;
        state.Set("settingsAppController", CUnitController::BuiltInState());
        unit->setFullState(state);
        CMainQueue::Get().Pump();
    }
    if (preset) {
        CPlist state;
        state.Set("settingsAppController", *preset);
        unit->setFullState(state);
        CMainQueue::Get().Pump(); // the follow-ups the import posted
    } else if (presetByName) {
        if (!SelectLibraryPreset(*controller, options.preset, error))
            return Fail(error);
        CMainQueue::Get().Pump();
    }
    for (const auto& [name, value] : options.sets)
        if (!ApplySetting(*controller, *unit, name, value, error))
            return Fail(error);
    if (options.hasKeys) {
        // The effects play the keys latched; the instrument only those held
        // (see HoldKeys below), but a preset exported from here carries them.
        controller->Settings.Key.fill(false);
        for (int k : options.keys)
            controller->Settings.Key[static_cast<size_t>(k)] = true;
    }
    if (options.hasRegisters) {
        controller->Settings.Register.fill(false);
        for (int r : options.registers)
            controller->Settings.Register[static_cast<size_t>(r + 24)] = true;
    }

    // The starting point of this render, before automation moves it.
    const CPlist fullState = unit->fullState();
    const CPlist* exported = fullState.Find("settingsAppController");

    au::AUOfflineHost host(unit);
    if (const au::AUAudioUnitStatus s = host.Prepare(hostRate, 1, 2, static_cast<uint32_t>(options.block)); s != 0)
        return Fail("the unit does not accept " + std::to_string(hostRate) + " Hz (status " + std::to_string(s) + ")");
    // The unit starts sounding a moment after it is loaded; a host that
    // renders at once would begin with that moment's silence.
    WaitUntilSounding(*unit);

    SampleIn sample;
    if (!options.sample.empty()) {
        std::string name;
        if (!sample.Load(*unit, *controller, host, options.block, options.sample, name, error))
            return Fail("--sample: " + error);
        // A new sample starts from the new-sample settings: the command
        // line's come after them.
        for (const auto& [setting, value] : options.sets)
            if (!ApplySetting(*controller, *unit, setting, value, error))
                return Fail(error);
        bool notes = options.hasKeys;
        for (const MidiFileEvent& m : midi.Events())
            notes = notes || (m.status & 0xF0) == 0x90;
        if (!notes)
            sample.Play();
        if (!options.quiet)
            std::fprintf(stderr, "larkwell-render: playing sample '%s'\n", name.c_str());
        if (librarySampleAlone)
            input.OpenSilence(sample.Frames(), SampleIn::kRate);
    }
    // The length at the host rate, for the progress bar and the late-event note.
    const auto expectedFrames = static_cast<size_t>(
        static_cast<double>(input.Frames()) * hostRate / input.SampleRate() + 0.5) + tailFrames;
    if (options.hasKeys && options.kind == "aumu")
        HoldKeys(host, options.keys);
    const bool showProgress = !options.quiet && isatty(STDERR_FILENO)
        && expectedFrames > static_cast<size_t>(3 * hostRate);
    auto progress = [&](double fraction) {
        if (!showProgress)
            return;
        const int width = 40;
        const int filled = static_cast<int>(fraction * width + 0.5);
        std::fprintf(stderr, "\rrendering [%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
            std::string(static_cast<size_t>(width - filled), ' ').c_str(), static_cast<int>(fraction * 100 + 0.5));
        if (fraction >= 1.0)
            std::fputc('\n', stderr);
        std::fflush(stderr);
    };
    for (const MidiFileEvent& m : midi.Events()) {
        const uint8_t bytes[3] = {m.status, m.data1, m.data2};
        host.AddMIDI(static_cast<int64_t>(MidiFile::SampleTime(m.seconds, hostRate)), bytes, MidiLength(m.status));
    }
    for (const Automation& a : options.automations)
        host.AddParameter(static_cast<int64_t>(MidiFile::SampleTime(a.seconds, hostRate)),
            static_cast<uint32_t>(a.address), a.value);
    if (options.listEvents)
        host.SetEventObserver([](const au::AURenderEvent& e, int64_t) { PrintEvent(e); });
    if (!options.quiet) {
        size_t late = 0;
        for (const MidiFileEvent& m : midi.Events())
            late += MidiFile::SampleTime(m.seconds, hostRate) >= expectedFrames;
        for (const Automation& a : options.automations)
            late += MidiFile::SampleTime(a.seconds, hostRate) >= expectedFrames;
        if (late > 0)
            std::fprintf(stderr, "larkwell-render: note: %zu event%s after the end of the render (see --tail)\n", late,
                late == 1 ? " falls" : "s fall");
    }
    TapeOut tape;
    if (!options.tapeOut.empty() && !tape.Start(*unit, *controller, error))
        return Fail("--tape-out: " + error);
    // Between blocks the main thread runs what the unit posted from the
    // render (a program change's preset, for one), as a host's main thread
    // would, but not the wall-clock timers: a render is the same on any machine.
    const std::function<void()> afterBlock = [&tape, &sample, &options] {
        CMainQueue::Get().PumpPosted();
        if (!options.tapeOut.empty())
            tape.Throttle();
        if (!options.sample.empty())
            sample.Throttle(options.block);
    };
    RemoveOnSignal(temporary);
    size_t framesRead = 0;
    const bool rendered = RenderStreaming(input, host, options.block, hostRate, tailFrames, expectedFrames, temporary,
        options.format, progress, afterBlock, framesRead, error);
    std::string tapeError;
    const bool taped = options.tapeOut.empty() || tape.Finish(options.tapeOut, showProgress, tapeError);
    if (!rendered) {
        std::remove(temporary.c_str());
        return Fail(error);
    }
    if (!taped) {
        std::remove(temporary.c_str());
        return Fail("--tape-out: " + tapeError);
    }
    if (framesRead == 0) {
        std::remove(temporary.c_str());
        return Fail("'" + options.input + "' holds no audio");
    }
    if (input.CutShort() || static_cast<long long>(framesRead) < input.Frames())
        std::fprintf(stderr,
            "larkwell-render: warning: '%s' is cut short: it announces more audio than it holds; rendered the %.2f s "
            "it holds\n",
            options.input.c_str(), static_cast<double>(framesRead) / input.SampleRate());
    if (options.keepSample && !sample.Keep(error)) {
        std::remove(temporary.c_str());
        return Fail("--keep-sample: " + error);
    }
    if (!options.exportPreset.empty() && (!exported || !WritePlistXmlFile(options.exportPreset, *exported, error))) {
        std::remove(temporary.c_str());
        return Fail("--export-preset: " + error);
    }
    std::error_code ec;
    std::filesystem::rename(temporary, options.output, ec);
    KeepOnSignal(temporary);
    if (ec) {
        std::remove(temporary.c_str());
        return Fail("cannot write '" + options.output + "': " + ec.message());
    }
    return 0;
}
