// The CLAP binding: maps a CLAP host's calls onto the unit's audio-unit
// interface and nothing else. Parameter events become render events in their
// block and move the parameter tree after it; MIDI and CLAP notes become MIDI
// render events; the transport becomes the musical context; the latency
// follows the unit's (a change asks the host for a restart); changes the unit
// makes itself (a MIDI controller moving a parameter, later the screen) go
// back to the host as gesture begin, value and gesture end.
//
// Threads, as CLAP names them: main-thread calls (init, activate, state,
// parameter queries) run the unit's part on its main thread (our own, see
// CMainQueueThread); process, reset and flush while active are the audio
// thread, where nothing allocates or locks but the unit's audio lock. Where
// the host offers thread-check, a call on the wrong thread is refused.

#include "engine/ValueReading.h"
#include "plugin/BindingSupport.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CMainQueueThread.h"
#include "sys/foundation/CRealtimeRing.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lw;
using namespace lw::au;

constexpr uint32_t kMaxFrames = 4096;
constexpr size_t kMaxEvents = 8191;
constexpr size_t kMaxStateBytes = 16u << 20;

struct ClapKind {
    const char* kind;
    bool audioIn;
    bool notesIn;
    clap_plugin_descriptor_t descriptor;
};

const char* kInstrumentFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
    CLAP_PLUGIN_FEATURE_STEREO, nullptr};
const char* kEffectFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_PITCH_SHIFTER,
    CLAP_PLUGIN_FEATURE_STEREO, nullptr};

clap_plugin_descriptor_t Descriptor(const char* id, const char* name, const char** features)
{
    return {CLAP_VERSION_INIT, id, name, "Tarv", "https://larkwell.net", "https://larkwell.net/manual.html",
        "https://larkwell.net", LARKWELL_VERSION, "A real-time vocal instrument: your voice, tracked, corrected, vocoded and shifted",
        features};
}

const ClapKind kKinds[] = {
    {"aumu", false, true, Descriptor("net.larkwell.instrument", "Larkwell Instrument", kInstrumentFeatures)},
    {"aufx", true, false, Descriptor("net.larkwell.effect", "Larkwell Effect", kEffectFeatures)},
    {"aumf", true, true, Descriptor("net.larkwell.music-effect", "Larkwell Music Effect", kEffectFeatures)},
};

struct Gesture {
    uint32_t address;
    float value;
    AUParameterAutomationEventType type;
};

struct Plugin {
    clap_plugin_t clap{};
    const ClapKind* kind = nullptr;
    const clap_host_t* host = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;
    const clap_host_params_t* hostParams = nullptr;

    std::shared_ptr<AUAudioUnit> unit;
    AUParameterTree* tree = nullptr;
    AUParameterObserverToken token = nullptr;
    std::vector<std::string> modules;   // the group of each parameter, by index
    std::vector<float> defaults;        // a fresh unit's values, by index

    bool active = false;
    std::atomic<bool> processing{false};
    double rate = 44100.0;
    uint32_t maxFrames = kMaxFrames;
    uint64_t position = 0;
    HostTransport transport;
    std::array<AURenderEvent, kMaxEvents> events{};
    std::array<std::pair<uint32_t, float>, kMaxEvents> changes{}; // parameter values to set after the block
    CRealtimeRing<Gesture, 1024> gestures;
    // The latency the host was last told (none yet: it never asked), and
    // whether a restart to tell it anew is already asked for.
    std::atomic<uint32_t> reportedLatency{UINT32_MAX};
    std::atomic<bool> restartRequested{false};

    bool OnMainThread() const { return !threadCheck || threadCheck->is_main_thread(host); }
    bool OnAudioThread() const { return !threadCheck || threadCheck->is_audio_thread(host); }
};

Plugin& Self(const clap_plugin_t* p) { return *static_cast<Plugin*>(p->plugin_data); }

// --- parameters

void PushGestures(Plugin& self, const clap_output_events_t* out)
{
    Gesture g{};
    while (self.gestures.Pop(g)) {
        if (!out)
            continue;
        if (g.type == AUParameterAutomationEventType::Value) {
            clap_event_param_value_t e{};
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = g.address;
            e.note_id = -1;
            e.port_index = e.channel = e.key = -1;
            e.value = g.value;
            out->try_push(out, &e.header);
        } else {
            clap_event_param_gesture_t e{};
            const auto type = static_cast<uint16_t>(g.type == AUParameterAutomationEventType::Touch
                    ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                    : CLAP_EVENT_PARAM_GESTURE_END);
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            e.param_id = g.address;
            out->try_push(out, &e.header);
        }
    }
}

void ApplyParameterNow(Plugin& self, const clap_event_param_value_t& e)
{
    if (AUParameter* p = self.tree->parameterWithAddress(e.param_id))
        p->setValue(static_cast<float>(e.value), self.token, 0, AUParameterAutomationEventType::Value);
}

uint32_t ParamsCount(const clap_plugin_t* p) { return static_cast<uint32_t>(Self(p).tree->parameters().size()); }

bool ParamsGetInfo(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
{
    Plugin& self = Self(p);
    const auto& all = self.tree->parameters();
    if (index >= all.size())
        return false;
    const AUParameter& param = *all[index];
    *info = clap_param_info_t{};
    info->id = static_cast<clap_id>(param.address());
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (param.valueStrings().empty() ? 0u : static_cast<uint32_t>(CLAP_PARAM_IS_STEPPED));
    std::snprintf(info->name, sizeof info->name, "%s", param.displayName().c_str());
    std::snprintf(info->module, sizeof info->module, "%s", self.modules[index].c_str());
    info->min_value = param.minValue();
    info->max_value = param.maxValue();
    info->default_value = self.defaults[index];
    return true;
}

bool ParamsGetValue(const clap_plugin_t* p, clap_id id, double* value)
{
    const AUParameter* param = Self(p).tree->parameterWithAddress(id);
    if (!param)
        return false;
    *value = param->value();
    return true;
}

bool ParamsValueToText(const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
{
    const AUParameter* param = Self(p).tree->parameterWithAddress(id);
    if (!param || size == 0)
        return false;
    const float v = static_cast<float>(value);
    std::snprintf(display, size, "%s", param->stringFromValue(&v).c_str());
    return true;
}

bool ParamsTextToValue(const clap_plugin_t* p, clap_id id, const char* display, double* value)
{
    const AUParameter* param = Self(p).tree->parameterWithAddress(id);
    if (!param || !display)
        return false;
    // What a person typed, in the parameter's display unit or by its value
    // name; a text that means no value of it is refused.
    const std::optional<float> v = ParameterValueFromText(param->address(), display);
    if (!v)
        return false;
    *value = *v;
    return true;
}

// [audio thread] while active, else [main thread]: values take effect at once.
void ParamsFlush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
{
    Plugin& self = Self(p);
    const uint32_t n = in ? in->size(in) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clap_event_header_t* h = in->get(in, i);
        if (h->space_id == CLAP_CORE_EVENT_SPACE_ID && h->type == CLAP_EVENT_PARAM_VALUE)
            ApplyParameterNow(self, *reinterpret_cast<const clap_event_param_value_t*>(h));
    }
    PushGestures(self, out);
}

const clap_plugin_params_t kParams = {ParamsCount, ParamsGetInfo, ParamsGetValue, ParamsValueToText,
    ParamsTextToValue, ParamsFlush};

// --- state

bool StateSave(const clap_plugin_t* p, const clap_ostream_t* stream)
{
    Plugin& self = Self(p);
    if (!self.OnMainThread())
        return false;
    std::optional<std::string> xml;
    CMainQueueThread::RunSync([&] { xml = FullStateText(*self.unit); });
    if (!xml)
        return false;
    for (size_t written = 0; written < xml->size();) {
        const int64_t n = stream->write(stream, xml->data() + written, xml->size() - written);
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool StateLoad(const clap_plugin_t* p, const clap_istream_t* stream)
{
    Plugin& self = Self(p);
    if (!self.OnMainThread())
        return false;
    std::string blob;
    char buffer[65536];
    for (;;) {
        const int64_t n = stream->read(stream, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        blob.append(buffer, static_cast<size_t>(n));
        if (blob.size() > kMaxStateBytes)
            return false;
    }
    bool restored = false;
    std::string error;
    CMainQueueThread::RunSync([&] { restored = RestoreFullStateText(*self.unit, blob, error); });
    if (restored && self.hostParams)
        self.hostParams->rescan(self.host, CLAP_PARAM_RESCAN_VALUES);
    return restored;
}

const clap_plugin_state_t kState = {StateSave, StateLoad};

// --- ports

uint32_t AudioPortsCount(const clap_plugin_t* p, bool isInput)
{
    return isInput ? (Self(p).kind->audioIn ? 1 : 0) : 1;
}

bool AudioPortsGet(const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    if (index >= AudioPortsCount(p, isInput))
        return false;
    *info = clap_audio_port_info_t{};
    info->id = isInput ? 0 : 1;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "Voice In" : "Out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = isInput ? 1 : 2;
    info->port_type = isInput ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

const clap_plugin_audio_ports_t kAudioPorts = {AudioPortsCount, AudioPortsGet};

uint32_t NotePortsCount(const clap_plugin_t* p, bool isInput) { return isInput && Self(p).kind->notesIn ? 1 : 0; }

bool NotePortsGet(const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
{
    if (index >= NotePortsCount(p, isInput))
        return false;
    *info = clap_note_port_info_t{};
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    std::snprintf(info->name, sizeof info->name, "MIDI In");
    return true;
}

const clap_plugin_note_ports_t kNotePorts = {NotePortsCount, NotePortsGet};

// --- latency

// [any thread] The unit's latency in frames at the active rate.
uint32_t LatencyFrames(const Plugin& self)
{
    return static_cast<uint32_t>(std::lround(std::max(0.0, self.unit->latency() * self.rate)));
}

// [main thread] while activating or active.
uint32_t LatencyGet(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    const uint32_t frames = LatencyFrames(self);
    self.reportedLatency = frames;
    return frames;
}

const clap_plugin_latency_t kLatency = {LatencyGet};

// [audio thread] The latency moves with the voice; CLAP lets it change only
// while the plug-in is inactive, so a host that asked for it is asked to
// restart the plug-in, once per change.
void RequestRestartIfLatencyMoved(Plugin& self)
{
    const uint32_t told = self.reportedLatency.load(std::memory_order_relaxed);
    if (told == UINT32_MAX || told == LatencyFrames(self) || self.restartRequested.exchange(true))
        return;
    self.host->request_restart(self.host);
}

// --- lifecycle

bool Init(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    self.threadCheck = static_cast<const clap_host_thread_check_t*>(self.host->get_extension(self.host, CLAP_EXT_THREAD_CHECK));
    self.hostParams = static_cast<const clap_host_params_t*>(self.host->get_extension(self.host, CLAP_EXT_PARAMS));
    if (!self.OnMainThread())
        return false;
    CMainQueueThread::Acquire();
    bool ok = false;
    CMainQueueThread::RunSync([&] {
        self.unit = LoadLarkwellUnit(self.kind->kind);
        if (!self.unit)
            return;
        self.tree = self.unit->parameterTree();
        if (!self.tree)
            return;
        for (const auto& group : self.tree->children())
            if (const auto* g = dynamic_cast<const AUParameterGroup*>(group.get()))
                for (const AUParameter* param : g->allParameters()) {
                    self.modules.push_back(g->displayName());
                    self.defaults.push_back(param->value());
                }
        // Changes the unit makes itself go back to the host; our own (the
        // host's values, set with this token) do not.
        Plugin* raw = &self;
        self.token = self.tree->tokenByAddingParameterObserver([raw](const AUParameterAutomationEvent& e) {
            raw->gestures.Push(Gesture{static_cast<uint32_t>(e.address), e.value, e.eventType});
            if (!raw->processing.load(std::memory_order_relaxed) && raw->hostParams && !raw->OnAudioThread())
                raw->hostParams->request_flush(raw->host);
        });
        self.unit->setMusicalContextBlock(MusicalContextOf(&self.transport, &self.rate));
        ok = self.modules.size() == self.tree->parameters().size();
    });
    return ok;
}

void Destroy(const clap_plugin_t* p)
{
    std::unique_ptr<Plugin> self(&Self(p));
    if (self->unit) {
        CMainQueueThread::RunSync([&] {
            if (self->tree && self->token)
                self->tree->removeParameterObserverWithToken(self->token);
            CMainQueue::Get().ForgetRealtime(self.get());
            self->unit.reset();
        });
    }
    CMainQueueThread::Release();
}

bool Activate(const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
{
    Plugin& self = Self(p);
    if (!self.OnMainThread() || self.active)
        return false;
    AUAudioUnitStatus status = kAudioUnitErr_FormatNotSupported;
    CMainQueueThread::RunSync([&] {
        AUAudioUnit& unit = *self.unit;
        if (unit.inputBusses().count() > 0 && !unit.inputBusses()[0].setFormat(AVAudioFormat::Standard(rate, 1)))
            return;
        if (!unit.outputBusses()[0].setFormat(AVAudioFormat::Standard(rate, 2)))
            return;
        unit.setMaximumFramesToRender(std::clamp<uint32_t>(maxFrames, 1, kMaxFrames));
        status = unit.allocateRenderResources();
    });
    if (status != kNoErr)
        return false;
    self.rate = rate;
    self.maxFrames = self.unit->maximumFramesToRender();
    self.restartRequested = false;
    // The unit starts sounding a moment after it loads; a host that renders
    // at once (an offline bounce) would otherwise begin with that silence.
    WaitUntilSounding(*self.unit, 2.0);
    self.position = 0;
    self.active = true;
    return true;
}

void Deactivate(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    if (!self.OnMainThread() || !self.active)
        return;
    CMainQueueThread::RunSync([&] { self.unit->deallocateRenderResources(); });
    self.active = false;
}

bool StartProcessing(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    if (!self.active || !self.OnAudioThread())
        return false;
    self.processing = true;
    return true;
}

void StopProcessing(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    if (self.OnAudioThread())
        self.processing = false;
}

void PostedReset(void* context, int64_t)
{
    static_cast<Plugin*>(context)->unit->reset();
}

// [audio thread] while active: cleaning the engine touches the main thread, so
// it is handed there.
void Reset(const clap_plugin_t* p)
{
    Plugin& self = Self(p);
    CMainQueue::Get().PostRealtime(&PostedReset, &self);
}

void ReadTransport(Plugin& self, const clap_event_transport_t& t)
{
    HostTransport& m = self.transport;
    if (t.flags & CLAP_TRANSPORT_HAS_TEMPO && std::isfinite(t.tempo) && t.tempo > 0)
        m.tempo = t.tempo;
    if (t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        m.beat = static_cast<double>(t.song_pos_beats) / CLAP_BEATTIME_FACTOR;
        m.barStart = static_cast<double>(t.bar_start) / CLAP_BEATTIME_FACTOR;
    }
    if (t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE && t.tsig_num > 0 && t.tsig_denom > 0) {
        m.beatsPerBar = t.tsig_num;
        m.beatUnit = t.tsig_denom;
    }
    m.known = true;
}

clap_process_status Process(const clap_plugin_t* p, const clap_process_t* process)
{
    Plugin& self = Self(p);
    if (!self.processing || !self.OnAudioThread())
        return CLAP_PROCESS_ERROR;
    const uint32_t frames = process->frames_count;
    if (process->audio_outputs_count < 1 || process->audio_outputs[0].channel_count < 2)
        return CLAP_PROCESS_ERROR;
    float* outLeft = process->audio_outputs[0].data32[0];
    float* outRight = process->audio_outputs[0].data32[1];
    const float* in = self.kind->audioIn && process->audio_inputs_count > 0 && process->audio_inputs[0].channel_count > 0
        ? process->audio_inputs[0].data32[0]
        : nullptr;
    if (process->transport)
        ReadTransport(self, *process->transport);

    // The block's events as render events, in the host's (time) order.
    size_t count = 0, changed = 0;
    const clap_input_events_t* inEvents = process->in_events;
    const uint32_t n = inEvents ? inEvents->size(inEvents) : 0;
    for (uint32_t i = 0; i < n && count < kMaxEvents; ++i) {
        const clap_event_header_t* h = inEvents->get(inEvents, i);
        if (h->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        const int64_t time = static_cast<int64_t>(self.position) + std::min(h->time, frames);
        AURenderEvent& e = self.events[count];
        e = AURenderEvent{};
        switch (h->type) {
        case CLAP_EVENT_PARAM_VALUE: {
            const auto& v = *reinterpret_cast<const clap_event_param_value_t*>(h);
            e.parameter.eventType = AURenderEventType::Parameter;
            e.parameter.eventSampleTime = time;
            e.parameter.parameterAddress = v.param_id;
            e.parameter.value = static_cast<float>(v.value);
            self.changes[changed++] = {v.param_id, static_cast<float>(v.value)};
            ++count;
            break;
        }
        case CLAP_EVENT_MIDI: {
            if (!self.kind->notesIn)
                break;
            const auto& m = *reinterpret_cast<const clap_event_midi_t*>(h);
            e.MIDI.eventType = AURenderEventType::MIDI;
            e.MIDI.eventSampleTime = time;
            e.MIDI.length = 3;
            std::memcpy(e.MIDI.data, m.data, 3);
            ++count;
            break;
        }
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF: {
            if (!self.kind->notesIn)
                break;
            const auto& note = *reinterpret_cast<const clap_event_note_t*>(h);
            if (note.key < 0 || note.key > 127)
                break;
            const uint8_t channel = static_cast<uint8_t>(std::clamp<int16_t>(note.channel, 0, 15));
            const double velocity = std::isfinite(note.velocity) ? std::clamp(note.velocity, 0.0, 1.0) : 0.0;
            e.MIDI.eventType = AURenderEventType::MIDI;
            e.MIDI.eventSampleTime = time;
            e.MIDI.length = 3;
            e.MIDI.data[0] = static_cast<uint8_t>((h->type == CLAP_EVENT_NOTE_ON ? 0x90 : 0x80) | channel);
            e.MIDI.data[1] = static_cast<uint8_t>(note.key);
            e.MIDI.data[2] = static_cast<uint8_t>(std::lround(velocity * 127.0));
            ++count;
            break;
        }
        case CLAP_EVENT_TRANSPORT:
            ReadTransport(self, *reinterpret_cast<const clap_event_transport_t*>(h));
            break;
        default:
            break;
        }
    }

    RenderHostBlock(*self.unit, self.position, frames, self.maxFrames, self.events.data(), count, in, outLeft,
        outRight);

    // Automation moves the parameter too, once its block is done.
    for (size_t i = 0; i < changed; ++i)
        if (AUParameter* param = self.tree->parameterWithAddress(self.changes[i].first))
            param->setValue(self.changes[i].second, self.token, 0, AUParameterAutomationEventType::Value);
    PushGestures(self, process->out_events);
    RequestRestartIfLatencyMoved(self);
    return CLAP_PROCESS_CONTINUE;
}

const void* GetExtension(const clap_plugin_t* p, const char* id)
{
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0)
        return &kState;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &kAudioPorts;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &kLatency;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0 && Self(p).kind->notesIn)
        return &kNotePorts;
    return nullptr;
}

// Host main thread, after request_callback. While an editor has made the
// host's GUI thread the unit's main thread, this is one more chance to pump;
// otherwise our private thread pumps and this has nothing to do.
void OnMainThread(const clap_plugin_t*)
{
    CMainQueue& queue = CMainQueue::Get();
    if (queue.IsMainThread())
        queue.Pump();
}

// --- factory and entry

uint32_t FactoryCount(const clap_plugin_factory_t*) { return 3; }

const clap_plugin_descriptor_t* FactoryDescriptor(const clap_plugin_factory_t*, uint32_t index)
{
    return index < 3 ? &kKinds[index].descriptor : nullptr;
}

const clap_plugin_t* FactoryCreate(const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (!host || !id || !clap_version_is_compatible(host->clap_version))
        return nullptr;
    for (const ClapKind& k : kKinds) {
        if (std::strcmp(id, k.descriptor.id) != 0)
            continue;
        auto* self = new Plugin;
        self->kind = &k;
        self->host = host;
        self->clap = {&k.descriptor, self, Init, Destroy, Activate, Deactivate, StartProcessing, StopProcessing, Reset,
            Process, GetExtension, OnMainThread};
        return &self->clap;
    }
    return nullptr;
}

const clap_plugin_factory_t kFactory = {FactoryCount, FactoryDescriptor, FactoryCreate};

bool EntryInit(const char*) { return true; }
void EntryDeinit() {}
const void* EntryGetFactory(const char* id)
{
    return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, EntryInit, EntryDeinit, EntryGetFactory};
