// The instrument plug-in as a producer plays it, in an LV2 host (lilv) and
// our CLAP host: silent until a key goes down, sounding while it is held,
// silent again shortly after its note-off, and offering only presets that
// sound from its keys without a voice.

#include "formats/ClapHost.h"
#include "formats/Lv2Host.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

using namespace lwtest;

namespace {

const std::string kLv2Instrument = "https://larkwell.net/lv2/instrument";
const std::string kLv2Effect = "https://larkwell.net/lv2/effect";
const char* kClapInstrument = "net.larkwell.instrument";

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 256;
constexpr uint8_t kNote = 69; // A 440 Hz

struct Midi {
    uint32_t frame;
    uint8_t status, data1, data2;
};

// Renders frames of silence through a fresh LV2 instrument with the MIDI
// given; before() runs once the instance exists.
Stereo RenderLv2(Lv2World& world, size_t frames, const std::vector<Midi>& midi,
    const std::function<void(Lv2Instance&)>& before = nullptr)
{
    Stereo out;
    Lv2Instance p(world, kLv2Instrument, kRate);
    EXPECT_TRUE(p.ok());
    if (!p.ok())
        return out;
    if (before)
        before(p);
    for (size_t pos = 0; pos < frames; pos += kBlock) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(kBlock, frames - pos));
        for (const Midi& m : midi)
            if (m.frame >= pos && m.frame < pos + n)
                p.Midi(static_cast<uint32_t>(m.frame - pos), m.status, m.data1, m.data2);
        p.Run(nullptr, n, out.left, out.right);
    }
    return out;
}

Stereo RenderClap(size_t frames, const std::vector<Midi>& midi)
{
    ClapHost host;
    const clap_plugin_t* p = host.Create(kClapInstrument);
    EXPECT_NE(p, nullptr);
    if (!p)
        return {};
    const auto r = host.Render(p, std::vector<float>(frames, 0.0f), kRate, kBlock,
        [&midi](uint64_t start, uint32_t n, ClapEventList& list) {
            for (const Midi& m : midi)
                if (m.frame >= start && m.frame < start + n)
                    list.Midi(static_cast<uint32_t>(m.frame - start), m.status, m.data1, m.data2);
        });
    EXPECT_TRUE(r.ok);
    host.Destroy(p);
    return {r.left, r.right};
}

uint32_t At(double seconds) { return static_cast<uint32_t>(seconds * kRate); }

float PeakBetween(const Stereo& s, double from, double to)
{
    return std::max(Peak(s.left.data() + At(from), At(to) - At(from)), Peak(s.right.data() + At(from), At(to) - At(from)));
}

} // namespace

// A fresh instrument (on its start preset): nothing without notes, the key's
// pitch while it is down, 30 dB down 0.2 s after its release and below
// -60 dBFS once the room has rung out. (Notes start at the engine's
// sub-block, a few frames early: the silence is checked up to 0.9 s.)
TEST(Instrument, SilentWithoutNotesSoundsWhileAKeyIsDownStopsAfterNoteOff)
{
    const std::vector<Midi> midi = {{At(1.0), 0x90, kNote, 100}, {At(2.0), 0x80, kNote, 0}};
    Lv2World world;
    const struct {
        const char* host;
        Stereo out;
    } cases[] = {{"LV2", RenderLv2(world, At(3.0), midi)}, {"CLAP", RenderClap(At(3.0), midi)}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.out.left.size(), At(3.0)) << c.host;
        EXPECT_EQ(PeakBetween(c.out, 0.0, 0.9), 0.0f) << c.host << ": the instrument sounds before any note";
        const float* held = c.out.left.data() + At(1.5);
        const size_t n = At(0.4);
        EXPECT_GT(Rms(held, n), 0.01) << c.host << ": no sound while the key is down";
        EXPECT_GT(ToneAmplitude(held, n, 440.0, kRate), 4 * ToneAmplitude(held, n, 466.2, kRate))
            << c.host << ": the key's pitch is not what sounds";
        // The note stops at once; what rings on is the preset's small room.
        const double heldDb = Db(PeakBetween(c.out, 1.5, 1.9));
        EXPECT_LT(Db(PeakBetween(c.out, 2.2, 2.3)), heldDb - 30.0) << c.host << ": the note keeps sounding after its note-off";
        EXPECT_LT(Db(PeakBetween(c.out, 2.8, 3.0)), -60.0) << c.host << ": the note keeps sounding after its note-off";
    }
}

// Each preset the instrument offers is silent until played and sounds from
// a key alone; the effects keep the whole library.
TEST(Instrument, OffersOnlyPresetsThatSoundFromItsKeys)
{
    Lv2World world;
    const auto presets = world.Presets(kLv2Instrument);
    ASSERT_TRUE(presets.count("TEST KEYS")) << "the instrument's own start preset is not offered";
    EXPECT_LT(presets.size(), world.Presets(kLv2Effect).size());
    EXPECT_GE(world.Presets(kLv2Effect).size(), 27u);
    const std::vector<Midi> midi = {{At(1.0), 0x90, 60, 100}, {At(1.2), 0x90, 64, 100}};
    for (const auto& [name, uri] : presets) {
        const Stereo out = RenderLv2(world, At(2.0), midi, [&world, &uri = uri](Lv2Instance& p) {
            LilvState* state = world.PresetState(uri);
            ASSERT_NE(state, nullptr);
            p.Restore(state);
            lilv_state_free(state);
        });
        ASSERT_EQ(out.left.size(), At(2.0)) << name;
        EXPECT_LT(Db(PeakBetween(out, 0.0, 0.9)), -100.0) << name << " drones without notes";
        EXPECT_GT(Rms(out.left.data() + At(1.3), At(0.7)), 0.003) << name << " is silent with notes";
    }
}

// A program change selects one of the instrument's presets; whatever keys
// that preset latches, only the keys played sound.
TEST(Instrument, AProgramChangeLatchesNoKeys)
{
    Lv2World world;
    const size_t count = world.Presets(kLv2Instrument).size();
    ASSERT_GT(count, 1u);
    for (uint8_t program = 0; program < count; ++program) {
        Lv2Instance p(world, kLv2Instrument, kRate);
        ASSERT_TRUE(p.ok());
        Stereo out;
        p.Midi(0, 0xC0, program, 0);
        p.Run(nullptr, kBlock, out.left, out.right);
        // The selection happens on the unit's main thread: wait until the
        // unit's state names a preset other than the start preset, or give
        // up after a generous time (the start preset is among the programs).
        std::string blob;
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            blob.clear();
            auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
                static_cast<std::string*>(h)->assign(static_cast<const char*>(value), size);
                return LV2_STATE_SUCCESS;
            };
            p.State()->save(lilv_instance_get_handle(p.instance()), store, &blob, 0, nullptr);
            if (blob.find("<string>TEST KEYS</string>") == std::string::npos)
                break;
        }
        for (int i = 0; i < 200; ++i)
            p.Run(nullptr, kBlock, out.left, out.right);
        EXPECT_LT(Db(Peak(out.left)), -100.0) << "program " << int(program) << " sounds without notes";
        Stereo played;
        p.Midi(0, 0x90, 60, 100);
        for (int i = 0; i < 100; ++i)
            p.Run(nullptr, kBlock, played.left, played.right);
        EXPECT_GT(Rms(played.left.data() + played.left.size() / 2, played.left.size() / 2), 0.003)
            << "program " << int(program) << " is silent with a note";
    }
}
