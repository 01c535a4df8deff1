// The LV2 binding: maps an LV2 host's calls onto the unit's audio-unit
// interface and nothing else. Control ports become parameter-tree values
// (before the block that sees them changed, so the whole block hears them),
// MIDI and the host's time position come through the event port, the
// latency port follows the unit's latency after every block, the full
// state travels through the State extension as an XML property list.
//
// Each entry point carries its thread tag. LV2's instantiation class
// (instantiate, activate, deactivate, cleanup, state restore) comes on a host
// thread that is no audio thread; the unit's work is handed to its main
// thread (our own, see CMainQueueThread) while that host thread waits. Run
// neither allocates nor locks anything but the unit's audio lock; state save
// may come beside run.

#include "formats/lv2/Lv2Kinds.h"
#include "plugin/BindingSupport.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/foundation/CMainQueueThread.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lw;
using namespace lw::au;
using namespace lw::lv2;

constexpr uint32_t kMaxFrames = 4096;
constexpr size_t kMaxEvents = 8191;

struct Urids {
    LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong, atomString;
    LV2_URID midiEvent, timePosition, timeBar, timeBarBeat, timeBeatsPerBar, timeBeatUnit, timeBeatsPerMinute,
        timeSpeed, maxBlockLength, stateKey;

    explicit Urids(const LV2_URID_Map& m)
    {
        auto u = [&m](const char* uri) { return m.map(m.handle, uri); };
        atomBlank = u(LV2_ATOM__Blank);
        atomObject = u(LV2_ATOM__Object);
        atomFloat = u(LV2_ATOM__Float);
        atomDouble = u(LV2_ATOM__Double);
        atomInt = u(LV2_ATOM__Int);
        atomLong = u(LV2_ATOM__Long);
        atomString = u(LV2_ATOM__String);
        midiEvent = u(LV2_MIDI__MidiEvent);
        timePosition = u(LV2_TIME__Position);
        timeBar = u(LV2_TIME__bar);
        timeBarBeat = u(LV2_TIME__barBeat);
        timeBeatsPerBar = u(LV2_TIME__beatsPerBar);
        timeBeatUnit = u(LV2_TIME__beatUnit);
        timeBeatsPerMinute = u(LV2_TIME__beatsPerMinute);
        timeSpeed = u(LV2_TIME__speed);
        maxBlockLength = u(LV2_BUF_SIZE__maxBlockLength);
        stateKey = u(kStateKey);
    }
};


struct Instance {
    const Lv2Kind* kind = nullptr;
    Lv2Ports ports{kKinds[0]};
    double rate = 44100.0;
    std::unique_ptr<Urids> urids;
    std::shared_ptr<AUAudioUnit> unit;
    AUParameterTree* tree = nullptr;
    AUParameterObserverToken token = nullptr;

    const LV2_Atom_Sequence* events = nullptr;
    const float* in = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    float* latency = nullptr;
    std::vector<const float*> controls;
    std::vector<float> lastControls;

    std::array<AURenderEvent, kMaxEvents> renderEvents{};
    HostTransport transport;
    double speed = 0.0; // the host's transport speed: 0 stopped, 1 playing
    uint64_t position = 0;
};

// [audio thread] A number atom of any width, or fallback.
double Number(const Urids& u, const LV2_Atom* atom, double fallback)
{
    if (!atom)
        return fallback;
    if (atom->type == u.atomFloat)
        return reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    if (atom->type == u.atomDouble)
        return reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    if (atom->type == u.atomInt)
        return reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    if (atom->type == u.atomLong)
        return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    return fallback;
}

// [audio thread] The host's transport as the time:Position object gives it.
void ReadPosition(Instance& self, const LV2_Atom_Object* object)
{
    const Urids& u = *self.urids;
    const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr, *bpm = nullptr,
                   *speed = nullptr;
    lv2_atom_object_get(object, u.timeBar, &bar, u.timeBarBeat, &barBeat, u.timeBeatsPerBar, &beatsPerBar,
        u.timeBeatUnit, &beatUnit, u.timeBeatsPerMinute, &bpm, u.timeSpeed, &speed, 0);
    HostTransport& t = self.transport;
    t.known = true;
    const double tempo = Number(u, bpm, t.tempo);
    t.tempo = std::isfinite(tempo) && tempo > 0 ? tempo : t.tempo;
    const double perBar = Number(u, beatsPerBar, t.beatsPerBar);
    t.beatsPerBar = std::isfinite(perBar) && perBar > 0 ? perBar : t.beatsPerBar;
    const double unitValue = Number(u, beatUnit, static_cast<double>(t.beatUnit));
    t.beatUnit = std::isfinite(unitValue) && unitValue >= 1 && unitValue <= 64 ? static_cast<int64_t>(unitValue) : t.beatUnit;
    const double s = Number(u, speed, self.speed);
    self.speed = std::isfinite(s) ? s : self.speed;
    const double b = Number(u, bar, t.barStart / t.beatsPerBar);
    const double bb = Number(u, barBeat, 0.0);
    if (std::isfinite(b) && std::isfinite(bb)) {
        t.barStart = b * t.beatsPerBar;
        t.beat = t.barStart + bb;
    }
}

// [any non-audio thread] Loads the unit on the main thread; null when the
// host lacks urid:map or the unit cannot take the rate.
LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features)
{
    const Lv2Kind* kind = nullptr;
    for (const Lv2Kind& k : kKinds)
        if (std::strcmp(descriptor->URI, k.uri) == 0)
            kind = &k;
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (!kind || !map || !std::isfinite(rate))
        return nullptr;

    auto self = std::make_unique<Instance>();
    self->kind = kind;
    self->ports = Lv2Ports(*kind);
    self->rate = rate;
    self->urids = std::make_unique<Urids>(*map);

    CMainQueueThread::Acquire();
    bool ok = false;
    CMainQueueThread::RunSync([&] {
        self->unit = LoadLarkwellUnit(kind->kind);
        if (!self->unit)
            return;
        AUAudioUnit& unit = *self->unit;
        if (unit.inputBusses().count() > 0 && !unit.inputBusses()[0].setFormat(AVAudioFormat::Standard(rate, 1)))
            return;
        if (!unit.outputBusses()[0].setFormat(AVAudioFormat::Standard(rate, 2)))
            return;
        unit.setMaximumFramesToRender(kMaxFrames);
        unit.setMusicalContextBlock(MusicalContextOf(&self->transport, &self->rate));
        self->tree = unit.parameterTree();
        if (!self->tree)
            return;
        // Our own token: values we set from the ports are not echoed to us.
        self->token = self->tree->tokenByAddingParameterObserver([](const AUParameterAutomationEvent&) {});
        const size_t count = self->tree->parameters().size();
        self->controls.assign(count, nullptr);
        self->lastControls.resize(count);
        for (size_t i = 0; i < count; ++i)
            self->lastControls[i] = self->tree->parameters()[i]->value();
        ok = true;
    });
    if (!ok) {
        CMainQueueThread::RunSync([&] { self->unit.reset(); });
        CMainQueueThread::Release();
        return nullptr;
    }
    return self.release();
}

// [any thread], never beside Run (LV2's audio class): only keeps the pointer.
void ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
    Instance& self = *static_cast<Instance*>(handle);
    const Lv2Ports& p = self.ports;
    if (port == p.events)
        self.events = static_cast<const LV2_Atom_Sequence*>(data);
    else if (static_cast<int32_t>(port) == p.audioIn)
        self.in = static_cast<const float*>(data);
    else if (port == p.outLeft)
        self.outLeft = static_cast<float*>(data);
    else if (port == p.outRight)
        self.outRight = static_cast<float*>(data);
    else if (port == p.latency)
        self.latency = static_cast<float*>(data);
    else if (port >= p.firstParameter && port - p.firstParameter < self.controls.size())
        self.controls[port - p.firstParameter] = static_cast<const float*>(data);
}

// [any non-audio thread] Allocates render resources on the main thread.
void Activate(LV2_Handle handle)
{
    Instance& self = *static_cast<Instance*>(handle);
    CMainQueueThread::RunSync([&self] { self.unit->allocateRenderResources(); });
    // The unit starts sounding a moment after it loads; a host that renders
    // at once (an offline one) would otherwise begin with that moment's silence.
    WaitUntilSounding(*self.unit, 2.0);
    self.position = 0;
}

// [audio thread]
void Run(LV2_Handle handle, uint32_t frames)
{
    Instance& self = *static_cast<Instance*>(handle);
    if (!self.outLeft || !self.outRight)
        return;
    if (!self.unit->renderResourcesAllocated()) {
        // A host that runs before it activates hears silence, not old memory.
        std::memset(self.outLeft, 0, frames * sizeof(float));
        std::memset(self.outRight, 0, frames * sizeof(float));
        return;
    }

    // Ports the host moved since the last block.
    const auto& parameters = self.tree->parameters();
    for (size_t i = 0; i < self.controls.size(); ++i) {
        const float* port = self.controls[i];
        if (!port || *port == self.lastControls[i] || std::isnan(*port))
            continue;
        self.lastControls[i] = *port;
        parameters[i]->setValue(*port, self.token, 0, AUParameterAutomationEventType::Value);
    }
    // It moves with the voice; hosts read it after the block.
    if (self.latency)
        *self.latency = static_cast<float>(std::lround(self.unit->latency() * self.rate));

    // This block's MIDI, and the transport as it stands at the block.
    size_t count = 0;
    if (self.events) {
        const Urids& u = *self.urids;
        LV2_ATOM_SEQUENCE_FOREACH(self.events, ev)
        {
            if (ev->body.type == u.midiEvent && self.kind->midiIn) {
                if (count == kMaxEvents || ev->body.size == 0)
                    continue;
                AURenderEvent& e = self.renderEvents[count++];
                e = AURenderEvent{};
                e.MIDI.eventType = AURenderEventType::MIDI;
                e.MIDI.eventSampleTime = static_cast<int64_t>(self.position) + std::clamp<int64_t>(ev->time.frames, 0, frames);
                e.MIDI.length = static_cast<uint16_t>(std::min<uint32_t>(ev->body.size, 3));
                std::memcpy(e.MIDI.data, LV2_ATOM_BODY_CONST(&ev->body), e.MIDI.length);
            } else if (ev->body.type == u.atomObject || ev->body.type == u.atomBlank) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                if (object->body.otype == u.timePosition)
                    ReadPosition(self, object);
            }
        }
    }

    RenderHostBlock(*self.unit, self.position, frames, kMaxFrames, self.renderEvents.data(), count, self.in,
        self.outLeft, self.outRight);

    HostTransport& t = self.transport;
    if (t.known && self.speed != 0.0)
        t.beat += static_cast<double>(frames) / self.rate * t.tempo / 60.0 * self.speed;
}

// [any non-audio thread]
void Deactivate(LV2_Handle handle)
{
    Instance& self = *static_cast<Instance*>(handle);
    CMainQueueThread::RunSync([&self] { self.unit->deallocateRenderResources(); });
}

// [any non-audio thread] The unit goes on the main thread, then the instance.
void Cleanup(LV2_Handle handle)
{
    std::unique_ptr<Instance> self(static_cast<Instance*>(handle));
    CMainQueueThread::RunSync([&self] {
        if (self->tree && self->token)
            self->tree->removeParameterObserverWithToken(self->token);
        self->unit.reset();
    });
    CMainQueueThread::Release();
}

// [any non-audio thread], possibly beside Run: the full state, taken on the
// main thread.
LV2_State_Status Save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
    const LV2_Feature* const*)
{
    Instance& self = *static_cast<Instance*>(handle);
    std::optional<std::string> xml;
    CMainQueueThread::RunSync([&] { xml = FullStateText(*self.unit); });
    if (!xml)
        return LV2_STATE_ERR_UNKNOWN;
    return store(state, self.urids->stateKey, xml->c_str(), xml->size() + 1, self.urids->atomString,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// [any non-audio thread], never beside Run.
LV2_State_Status Restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
    const LV2_Feature* const*)
{
    Instance& self = *static_cast<Instance*>(handle);
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(state, self.urids->stateKey, &size, &type, &flags);
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != self.urids->atomString)
        return LV2_STATE_ERR_BAD_TYPE;
    // A state that is not ours, or not whole, is refused and changes nothing.
    bool restored = false;
    std::string error;
    CMainQueueThread::RunSync([&] {
        restored = RestoreFullStateText(*self.unit, std::string_view(static_cast<const char*>(data), size), error);
    });
    if (!restored)
        return LV2_STATE_ERR_BAD_TYPE;
    // From here the unit's own values are what the ports last said: a port
    // whose value differs from them reaches the unit at the next block,
    // whether the host writes the ports before the state or after it, so a
    // restore plus port writes ends in the values the host shows.
    CMainQueueThread::RunSync([&] {
        const auto& parameters = self.tree->parameters();
        for (size_t i = 0; i < self.lastControls.size(); ++i)
            self.lastControls[i] = parameters[i]->value();
    });
    return LV2_STATE_SUCCESS;
}

// [any thread]
const void* ExtensionData(const char* uri)
{
    static const LV2_State_Interface state = {Save, Restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

const LV2_Descriptor kDescriptors[] = {
    {kKinds[0].uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {kKinds[1].uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {kKinds[2].uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
};

} // namespace

// [any thread]
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index < 3 ? &kDescriptors[index] : nullptr;
}
