// The CLAP plug-ins in our CLAP host: thread rules, parameters and their
// texts, renders sample-identical to larkwell-render, state across
// instances and bad state, gestures back to the host, odd rates and blocks.

#include "formats/ClapHost.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <clap/ext/state.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>

using namespace lwtest;

namespace {

const char* kInstrument = "net.larkwell.instrument";
const char* kEffect = "net.larkwell.effect";
const char* kMusicEffect = "net.larkwell.music-effect";

uint32_t Id(const char* code)
{
    return static_cast<uint32_t>(code[0]) << 24 | static_cast<uint32_t>(code[1]) << 16
        | static_cast<uint32_t>(code[2]) << 8 | static_cast<uint32_t>(code[3]);
}

// Sets parameters from the main thread while inactive, as a host restoring
// its automation lanes does.
void SetParams(const clap_plugin_t* p, const std::vector<std::pair<const char*, double>>& values)
{
    ClapEventList in, out;
    for (const auto& [code, value] : values)
        in.ParamValue(0, Id(code), value);
    ClapHost::Extension<clap_plugin_params_t>(p, CLAP_EXT_PARAMS)->flush(p, in.Input(), out.Output());
}

struct Buffer {
    std::string bytes;
    size_t read = 0;
    clap_ostream_t out{this, [](const clap_ostream_t* s, const void* b, uint64_t n) -> int64_t {
                           static_cast<Buffer*>(s->ctx)->bytes.append(static_cast<const char*>(b), n);
                           return static_cast<int64_t>(n);
                       }};
    clap_istream_t in{this, [](const clap_istream_t* s, void* b, uint64_t n) -> int64_t {
                          auto* self = static_cast<Buffer*>(s->ctx);
                          const size_t k = std::min<size_t>(n, self->bytes.size() - self->read);
                          std::memcpy(b, self->bytes.data() + self->read, k);
                          self->read += k;
                          return static_cast<int64_t>(k);
                      }};
};

std::string Save(const clap_plugin_t* p)
{
    Buffer b;
    EXPECT_TRUE(ClapHost::Extension<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, &b.out));
    return b.bytes;
}

bool Load(const clap_plugin_t* p, const std::string& bytes)
{
    Buffer b;
    b.bytes = bytes;
    return ClapHost::Extension<clap_plugin_state_t>(p, CLAP_EXT_STATE)->load(p, &b.in);
}

bool AllFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

TEST(ClapPlugin, EntryPointsKeepTheThreadRules)
{
    ClapHost host;
    ASSERT_TRUE(host.Loaded());
    const clap_plugin_t* p = host.Create(kEffect);
    ASSERT_NE(p, nullptr);
    // Processing cannot start before activation, nor on the main thread.
    host.OnAudioThread([&] { EXPECT_FALSE(p->start_processing(p)); });
    bool activatedOffMain = true;
    host.OnAudioThread([&] { activatedOffMain = p->activate(p, 44100, 1, 512); });
    EXPECT_FALSE(activatedOffMain) << "activate is a main-thread call";
    ASSERT_TRUE(p->activate(p, 44100, 1, 512));
    EXPECT_FALSE(p->activate(p, 44100, 1, 512)) << "already active";
    EXPECT_FALSE(p->start_processing(p)) << "start_processing is an audio-thread call";
    clap_process_t process{};
    EXPECT_EQ(p->process(p, &process), CLAP_PROCESS_ERROR) << "process before start_processing";
    host.OnAudioThread([&] {
        EXPECT_TRUE(p->start_processing(p));
        p->stop_processing(p);
    });
    p->deactivate(p);
    host.Destroy(p);
}

TEST(ClapPlugin, ParametersWithTheirTextsBothWays)
{
    ClapHost host;
    const clap_plugin_t* p = host.Create(kMusicEffect);
    ASSERT_NE(p, nullptr);
    const auto* params = ClapHost::Extension<clap_plugin_params_t>(p, CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(p), 57u);
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(p, 0, &info));
    EXPECT_EQ(info.id, Id("Voco"));
    EXPECT_STREQ(info.name, "Voice");
    EXPECT_STREQ(info.module, "Vocoder");
    EXPECT_TRUE(info.flags & CLAP_PARAM_IS_STEPPED);
    EXPECT_EQ(info.max_value, 4.0);
    ASSERT_TRUE(params->get_info(p, 56, &info));
    EXPECT_EQ(info.id, Id("Eq23"));
    EXPECT_STREQ(info.module, "Equalizer");
    EXPECT_FALSE(params->get_info(p, 57, &info));

    char text[64];
    ASSERT_TRUE(params->value_to_text(p, Id("Voco"), 2.0, text, sizeof text));
    EXPECT_STREQ(text, "ROBOT");
    double value = 0;
    ASSERT_TRUE(params->text_to_value(p, Id("Voco"), "DESIGNER TEST", &value));
    EXPECT_EQ(value, 4.0);
    for (const char* code : {"DeMi", "DeTi", "ChSp", "Eq05", "PiSh", "ScSh"}) {
        ASSERT_TRUE(params->value_to_text(p, Id(code), code[0] == 'P' ? 1.0 : 0.6, text, sizeof text));
        ASSERT_TRUE(params->text_to_value(p, Id(code), text, &value)) << code << " " << text;
        char again[64];
        params->value_to_text(p, Id(code), value, again, sizeof again);
        EXPECT_STREQ(again, text) << code;
    }
    EXPECT_FALSE(params->text_to_value(p, Id("DeMi"), "loud", &value));

    SetParams(p, {{"Voco", 3}, {"DeMi", 0.25}});
    ASSERT_TRUE(params->get_value(p, Id("Voco"), &value));
    EXPECT_EQ(value, 3.0);
    ASSERT_TRUE(params->get_value(p, Id("DeMi"), &value));
    EXPECT_EQ(value, 0.25);
    host.Destroy(p);
}

// Both hosts start a fresh unit, on its factory start preset.
class ClapRender : public RenderFixture {
protected:
    ClapRender() { plainStart = false; }
};

TEST_F(ClapRender, EachKindRendersSampleIdenticalToTheRenderer)
{
    const auto signal = Sine(165, 44100, 30000, 0.4f);
    const std::string in = WriteMono("in.wav", signal, 44100);
    struct Case {
        const char* id;
        const char* kind;
        uint32_t block;
        bool notes; // the effect has no note port: a host sends it no MIDI
    } cases[] = {{kEffect, "aufx", 256, false}, {kMusicEffect, "aumf", 1000, true}, {kInstrument, "aumu", 64, true}};
    ClapHost host;
    for (const Case& c : cases) {
        const std::string midi = Path("note.mid");
        {
            // One note-on at 2000 samples: 120 bpm, 480 ticks a beat, 2000/44100 s.
            const uint32_t ticks = static_cast<uint32_t>(std::lround(2000.0 / 44100.0 * 960.0));
            std::string track = {0x00, static_cast<char>(0xFF), 0x51, 0x03, 0x07, static_cast<char>(0xA1), 0x20};
            track += static_cast<char>(0x80 | (ticks >> 7));
            track += static_cast<char>(ticks & 0x7F);
            track += {static_cast<char>(0x90), 64, 100, 0x00, static_cast<char>(0xFF), 0x2F, 0x00};
            std::string file = "MThd";
            file += std::string{0, 0, 0, 6, 0, 0, 0, 1, 0x01, static_cast<char>(0xE0)};
            file += "MTrk";
            const auto len = static_cast<uint32_t>(track.size());
            file += {static_cast<char>(len >> 24), static_cast<char>(len >> 16), static_cast<char>(len >> 8), static_cast<char>(len)};
            file += track;
            std::ofstream(midi, std::ios::binary) << file;
        }
        std::string err, out;
        ASSERT_EQ(Run(std::string("-q --list-events --kind ") + c.kind + " --block " + std::to_string(c.block)
                          + " --set Voco=4 --set Eq10=0.9 --automate DeMi=0.4@0.3 " + (c.notes ? "--midi " + midi + " " : "")
                          + in + " "
                          + Path("r.wav"),
                      out, err),
            0)
            << err;
        // The times the renderer gave the note and the automation: the CLAP
        // host delivers them at the same samples.
        unsigned long long noteAt = ~0ull, automationAt = 0;
        if (c.notes)
            ASSERT_EQ(std::sscanf(out.c_str(), "%llu midi 90 64 100\n%llu para DeMi", &noteAt, &automationAt), 2) << out;
        else
            ASSERT_EQ(std::sscanf(out.c_str(), "%llu para DeMi", &automationAt), 1) << out;
        const clap_plugin_t* p = host.Create(c.id);
        ASSERT_NE(p, nullptr);
        SetParams(p, {{"Voco", 4}, {"Eq10", 0.9}});
        // Automation at 0.3 s and a note, delivered in their blocks.
        const ClapHost::Rendered r = host.Render(p, signal, 44100, c.block, [&](uint64_t start, uint32_t n, ClapEventList& list) {
            if (noteAt >= start && noteAt < start + n)
                list.Midi(static_cast<uint32_t>(noteAt - start), 0x90, 64, 100);
            if (automationAt >= start && automationAt < start + n)
                list.ParamValue(static_cast<uint32_t>(automationAt - start), Id("DeMi"), 0.4);
        });
        host.Destroy(p);
        ASSERT_TRUE(r.ok) << c.kind;

        const auto rendered = Read(Path("r.wav"));
        ASSERT_EQ(rendered.Frames(), r.left.size());
        EXPECT_EQ(Channel(rendered, 0), r.left) << c.kind << ": the CLAP host and larkwell-render differ";
        EXPECT_EQ(Channel(rendered, 1), r.right) << c.kind;
        EXPECT_GT(Rms(r.left.data(), r.left.size()), 0.001);
    }
}

TEST(ClapPlugin, StateCarriesAcrossInstancesAndBadStateChangesNothing)
{
    ClapHost host;
    const auto in = Sine(200, 44100, 20000, 0.3f);
    const clap_plugin_t* a = host.Create(kEffect);
    ASSERT_NE(a, nullptr);
    SetParams(a, {{"Voco", 2}, {"ReMi", 0.4}, {"Eq03", 0.8}});
    const std::string saved = Save(a);
    const auto fromA = host.Render(a, in, 44100, 256);

    const clap_plugin_t* b = host.Create(kEffect);
    ASSERT_TRUE(Load(b, saved));
    EXPECT_GT(host.rescans.load(), 0) << "the host is told the values changed";
    const auto fromB = host.Render(b, in, 44100, 256);
    EXPECT_EQ(fromA.left, fromB.left);

    for (const std::string& bad : {std::string(), saved.substr(0, saved.size() / 3), std::string("not a plist"),
             std::string("<?xml version=\"1.0\"?><plist><dict><key>manufacturer</key><integer>7</integer></dict></plist>")}) {
        EXPECT_FALSE(Load(b, bad)) << bad.substr(0, 40);
        EXPECT_EQ(Save(b), saved) << "a refused state changed the setting";
    }
    host.Destroy(a);
    host.Destroy(b);
}

TEST(ClapPlugin, AParameterTheUnitMovesReachesTheHostAsAGesture)
{
    ClapHost host;
    const clap_plugin_t* p = host.Create(kMusicEffect);
    ASSERT_NE(p, nullptr);
    const auto r = host.Render(p, std::vector<float>(1024, 0.0f), 44100, 256, [](uint64_t start, uint32_t, ClapEventList& list) {
        if (start == 256)
            list.Midi(10, 0xB0, 7, 127); // channel volume drives the auto gain
    });
    ASSERT_TRUE(r.ok);
    std::vector<uint16_t> types;
    for (size_t i = 0; i < r.out.Size(); ++i)
        if (r.out.Get(i)->type != CLAP_EVENT_PARAM_VALUE
            || reinterpret_cast<const clap_event_param_value_t*>(r.out.Get(i))->param_id == Id("AuGa"))
            types.push_back(r.out.Get(i)->type);
    EXPECT_EQ(types, (std::vector<uint16_t>{CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END}));
    double value = 0;
    ClapHost::Extension<clap_plugin_params_t>(p, CLAP_EXT_PARAMS)->get_value(p, Id("AuGa"), &value);
    EXPECT_EQ(value, 1.0);
    host.Destroy(p);
}

// The latency a host compensates: reported on activation, where the sound
// comes out; a voice change while processing asks for the restart that
// tells the host anew, once.
TEST(ClapPlugin, LatencyAgreesWithTheOutputAndAVoiceChangeAsksForARestart)
{
    ClapHost host;
    const clap_plugin_t* p = host.Create(kEffect);
    ASSERT_NE(p, nullptr);
    constexpr double kRate = 48000.0;
    constexpr uint32_t kBlock = 256;
    const auto in = Syllables(kRate, 4.0, 7);
    const auto robot = host.Render(p, in, kRate, kBlock);
    ASSERT_TRUE(robot.ok);
    EXPECT_NEAR(static_cast<double>(robot.latency), EnvelopeLag(in, robot.left, kRate, 0.06), kBlock);
    EXPECT_EQ(host.restartRequests, 0);

    const auto change = host.Render(p, std::vector<float>(4 * kBlock, 0.0f), kRate, kBlock,
        [](uint64_t start, uint32_t, ClapEventList& list) {
            if (start == kBlock)
                list.ParamValue(0, Id("Voco"), 0); // NATURAL
        });
    ASSERT_TRUE(change.ok);
    EXPECT_EQ(host.restartRequests, 1);

    const auto natural = host.Render(p, in, kRate, kBlock); // as the host restarts it
    ASSERT_TRUE(natural.ok);
    EXPECT_GT(natural.latency, robot.latency + kBlock);
    EXPECT_NEAR(static_cast<double>(natural.latency), EnvelopeLag(in, natural.left, kRate, 0.06), kBlock);
    EXPECT_EQ(host.restartRequests, 1);
    host.Destroy(p);
}

TEST(ClapPlugin, OddRatesAndBlocksWithoutTransportKeepRunning)
{
    ClapHost host;
    for (double rate : {8000.0, 192000.0}) {
        for (uint32_t block : {1u, 4096u}) {
            const clap_plugin_t* p = host.Create(kEffect);
            const auto r = host.Render(p, Sine(220, rate, block == 1 ? 3000 : 20000, 0.4f), rate, block);
            ASSERT_TRUE(r.ok) << rate << " " << block;
            EXPECT_TRUE(AllFinite(r.left));
            EXPECT_GT(Rms(r.left.data(), r.left.size()), 1e-4) << rate << " Hz, blocks of " << block;
            host.Destroy(p);
        }
    }
    const clap_plugin_t* p = host.Create(kEffect);
    EXPECT_FALSE(p->activate(p, 1000.0, 1, 256)) << "a rate the unit cannot render";
    host.Destroy(p);
}
