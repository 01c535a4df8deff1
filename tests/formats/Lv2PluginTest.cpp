// The LV2 plug-ins in real LV2 hosts: our lilv host (state across instances,
// bad state, MIDI), Debian's lv2file (sample-identical to larkwell-render,
// odd rates and blocks) and jalv on a JACK server the test starts.

#include "formats/Lv2Host.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"
#include "support/Voices.h"

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <sys/wait.h>

using namespace lwtest;

namespace {

const std::string kEffect = "https://larkwell.net/lv2/effect";
const std::string kInstrument = "https://larkwell.net/lv2/instrument";
const std::string kMusicEffect = "https://larkwell.net/lv2/music-effect";

void RunSignal(Lv2Instance& p, const std::vector<float>& in, uint32_t block, Stereo& out)
{
    for (size_t pos = 0; pos < in.size(); pos += block) {
        const auto n = static_cast<uint32_t>(std::min<size_t>(block, in.size() - pos));
        p.Run(in.data() + pos, n, out.left, out.right);
    }
}

bool AllFinite(const std::vector<float>& x)
{
    for (float v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The state blob the plug-in stores, through its own state interface.
std::string SavedBlob(Lv2Instance& p)
{
    std::string blob;
    auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
        static_cast<std::string*>(h)->assign(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    };
    p.State()->save(lilv_instance_get_handle(p.instance()), store, &blob, 0, nullptr);
    return blob;
}

struct Blob {
    std::string bytes;
    uint32_t type;
    bool present = true;
};

LV2_State_Status RestoreBlob(Lv2Instance& p, Blob& blob)
{
    auto retrieve = [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        auto* b = static_cast<Blob*>(h);
        if (!b->present)
            return nullptr;
        *size = b->bytes.size();
        *type = b->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return b->bytes.data();
    };
    return p.State()->restore(lilv_instance_get_handle(p.instance()), retrieve, &blob, 0, nullptr);
}

} // namespace

TEST(Lv2Plugin, StateSavedInOneInstanceRendersTheSameInAnother)
{
    Lv2World world;
    Lv2Instance a(world, kMusicEffect);
    ASSERT_TRUE(a.ok());
    a.Set("Voco", 2);
    a.Set("DeMi", 0.4f);
    a.Set("ReMi", 0.3f);
    a.Set("Eq04", 0.8f);
    Stereo warmup;
    RunSignal(a, Sine(180, 44100, 512), 256, warmup); // the ports reach the unit
    LilvState* state = a.Save();
    ASSERT_NE(state, nullptr);

    Lv2Instance b(world, kMusicEffect), c(world, kMusicEffect);
    b.Restore(state);
    c.Restore(state);
    lilv_state_free(state);
    EXPECT_EQ(b.Get("Voco"), 2.0f);
    // Both restored instances start alike; the original carries the warm-up's tails.
    const auto in = Sine(200, 44100, 22050, 0.3f);
    Stereo fromB, fromC;
    b.Midi(100, 0x90, 60, 100);
    c.Midi(100, 0x90, 60, 100);
    RunSignal(b, in, 256, fromB);
    RunSignal(c, in, 256, fromC);
    EXPECT_EQ(fromB.left, fromC.left);
    EXPECT_GT(Rms(fromB.left.data(), fromB.left.size()), 0.001);

    // And they sound as the original did once set the same way.
    Lv2Instance d(world, kMusicEffect);
    for (const char* symbol : {"Voco", "DeMi", "ReMi", "Eq04"})
        d.Set(symbol, a.Get(symbol));
    Stereo fromD;
    d.Midi(100, 0x90, 60, 100);
    RunSignal(d, in, 256, fromD);
    EXPECT_EQ(fromB.left, fromD.left);
}

TEST(Lv2Plugin, BadStatesAreRefusedAndTheCurrentSettingStays)
{
    Lv2World world;
    Lv2Instance p(world, kEffect);
    ASSERT_TRUE(p.ok());
    p.Set("Voco", 3);
    p.Set("DeTi", 0.7f);
    Stereo out;
    RunSignal(p, Sine(150, 44100, 1024), 256, out);
    const std::string before = SavedBlob(p);
    ASSERT_NE(before.find("settingsAppController"), std::string::npos);

    const uint32_t string = world.Map(LV2_ATOM__String);
    std::string foreign = before;
    foreign.replace(foreign.find("<key>manufacturer</key>"), 0, "<key>x</key><integer>1</integer>");
    const size_t m = foreign.find("<key>manufacturer</key>");
    const size_t value = foreign.find("<integer>", m);
    foreign.replace(value, foreign.find("</integer>", value) - value, "<integer>1094861636");
    Blob blobs[] = {
        {"", string},
        {std::string(1, '\0'), string},
        {before.substr(0, before.size() / 2), string},
        {foreign, string},
        {before, world.Map(LV2_ATOM__Int)},
        {"<plist><array><integer>3</integer></array></plist>", string},
        {std::string("<?xml version=\"1.0\"?><plist><string>a\0b</string></plist>", 57), string},
        {"", string, false},
    };
    for (Blob& b : blobs) {
        EXPECT_NE(RestoreBlob(p, b), LV2_STATE_SUCCESS) << b.bytes.substr(0, 60);
        EXPECT_EQ(SavedBlob(p), before) << "a refused state changed the setting: " << b.bytes.substr(0, 60);
    }
    Stereo after;
    RunSignal(p, Sine(150, 44100, 4096), 256, after);
    EXPECT_TRUE(AllFinite(after.left));
    EXPECT_GT(Rms(after.left.data(), after.left.size()), 0.001);

    Blob good{before, string};
    EXPECT_EQ(RestoreBlob(p, good), LV2_STATE_SUCCESS);
}

TEST(Lv2Plugin, MidiThroughTheEventPortPlaysTheInstrument)
{
    Lv2World world;
    Stereo quiet, played;
    for (bool note : {false, true}) {
        Lv2Instance p(world, kInstrument);
        ASSERT_TRUE(p.ok());
        p.Set("Voco", 4); // the carrier alone sounds without a voice
        if (note)
            p.Midi(10, 0x90, 81, 127); // A 880 Hz
        RunSignal(p, std::vector<float>(16384, 0.0f), 512, note ? played : quiet);
    }
    const size_t n = 8192;
    EXPECT_GT(ToneAmplitude(played.left.data() + 8192, n, 880.0, 44100.0),
        4 * ToneAmplitude(quiet.left.data() + 8192, n, 880.0, 44100.0));
}

TEST(Lv2Plugin, OddRatesAndBlockSizesKeepRunning)
{
    Lv2World world;
    for (double rate : {8000.0, 384000.0}) {
        for (uint32_t block : {1u, 4096u}) {
            Lv2Instance p(world, kEffect, rate);
            ASSERT_TRUE(p.ok()) << rate;
            Stereo out;
            RunSignal(p, Sine(220, rate, block == 1 ? 4000 : 20000, 0.4f), block, out);
            EXPECT_TRUE(AllFinite(out.left)) << rate << " Hz, blocks of " << block;
            EXPECT_GT(Rms(out.left.data(), out.left.size()), 1e-4) << rate << " Hz, blocks of " << block;
        }
    }
    // A rate the unit cannot render is refused at instantiation.
    Lv2Instance refused(world, kEffect, 2000.0);
    EXPECT_FALSE(refused.ok());
}

// The bundle offers the factory presets to hosts; loading one the way a
// host does (its state through the State extension) sets the unit to it.
TEST(Lv2Plugin, TheFactoryPresetsAreOfferedAndLoad)
{
    Lv2World world;
    const auto presets = world.Presets(kEffect);
    ASSERT_GE(presets.size(), 24u);
    ASSERT_TRUE(presets.count("ROBOT DEEP"));
    EXPECT_GT(world.Presets(kInstrument).size(), 0u); // its own list: see InstrumentTest

    Lv2Instance p(world, kEffect);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(SavedBlob(p).find("ROBOT DEEP"), std::string::npos);
    LilvState* state = world.PresetState(presets.at("ROBOT DEEP"));
    ASSERT_NE(state, nullptr);
    p.Restore(state);
    lilv_state_free(state);
    EXPECT_NE(SavedBlob(p).find("<string>ROBOT DEEP</string>"), std::string::npos) << "the preset did not reach the unit";
}

// The latency port carries where the sound comes out (syllable onsets of a
// speech-like input), follows the voice, and reads 0 for the instrument.
TEST(Lv2Plugin, TheLatencyPortFollowsTheVoiceAndAgreesWithTheOutput)
{
    Lv2World world;
    constexpr double kRate = 48000.0;
    constexpr uint32_t kBlock = 256;
    const auto in = Syllables(kRate, 4.0, 7);
    float robot = -1;
    for (float voice : {2.0f, 0.0f}) { // ROBOT, then NATURAL
        Lv2Instance p(world, kEffect, kRate);
        ASSERT_TRUE(p.ok());
        p.Set("Voco", voice);
        Stereo out;
        RunSignal(p, in, kBlock, out);
        const float reported = p.Get("latency");
        EXPECT_NEAR(reported, EnvelopeLag(in, out.left, kRate, 0.06), kBlock) << "voice " << voice;
        if (voice == 2.0f)
            robot = reported;
        else
            EXPECT_GT(reported, robot + kBlock) << "NATURAL lags more than ROBOT";
    }
    Lv2Instance instrument(world, kInstrument, kRate);
    ASSERT_TRUE(instrument.ok());
    instrument.Set("latency", -1);
    Stereo out;
    RunSignal(instrument, std::vector<float>(512, 0.0f), kBlock, out);
    EXPECT_EQ(instrument.Get("latency"), 0.0f);
}

// Both hosts start a fresh unit, on its factory start preset.
class Lv2File : public RenderFixture {
protected:
    Lv2File() { plainStart = false; }
};

// A plug-in built with AddressSanitizer cannot load into a host built without it.
#ifdef __SANITIZE_ADDRESS__
#define LW_SKIP_OUTSIDE_HOSTS() GTEST_SKIP() << "lv2file and jalv cannot load a plug-in built with AddressSanitizer"
#else
#define LW_SKIP_OUTSIDE_HOSTS() (void)0
#endif

TEST_F(Lv2File, EachKindRendersSampleIdenticalToTheRenderer)
{
    LW_SKIP_OUTSIDE_HOSTS();
    // Whole blocks of every size used: a host pads a short last block, and
    // sub-blocks cut differently would change the effects by rounding.
    const std::string in = WriteMono("in.wav", Sine(165, 44100, 32000, 0.4f), 44100);
    struct Case {
        const char* kind;
        const std::string& uri;
        unsigned block;
    } cases[] = {{"aufx", kEffect, 256}, {"aumf", kMusicEffect, 1000}, {"aumu", kInstrument, 64}};
    for (const Case& c : cases) {
        const std::string viaHost = Path(std::string(c.kind) + "-lv2.wav");
        const std::string viaRenderer = Path(std::string(c.kind) + "-render.wav");
        const std::string command = std::string("LV2_PATH=") + LARKWELL_LV2_PATH + " lv2file -b " + std::to_string(c.block)
            + " -i " + in + " -o " + viaHost + " -p Voco:4 -p DeMi:0.4 -p Eq10:0.9 " + c.uri + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string err;
        ASSERT_EQ(Run(std::string("-q --kind ") + c.kind + " --block " + std::to_string(c.block)
                          + " --set Voco=4 --set DeMi=0.4 --set Eq10=0.9 " + in + " " + viaRenderer,
                      err),
            0)
            << err;
        const auto a = Read(viaHost), b = Read(viaRenderer);
        ASSERT_EQ(a.samples.size(), b.samples.size()) << c.kind;
        EXPECT_EQ(a.samples, b.samples) << c.kind << ": lv2file and larkwell-render differ";
        if (c.uri == kInstrument) // no notes: the instrument stays silent
            EXPECT_EQ(Peak(a.samples), 0.0f) << c.kind;
        else
            EXPECT_GT(Rms(a.samples.data(), a.samples.size()), 0.001) << c.kind;
    }
}

namespace {

// A JACK client of the test's own that listens to two ports and measures
// their level, and plays notes from a MIDI port.
class Listener {
public:
    bool Open(const std::string& server)
    {
        jack_status_t status{};
        m_client = jack_client_open("lwlisten", static_cast<jack_options_t>(JackServerName | JackNoStartServer), &status,
            server.c_str());
        if (!m_client)
            return false;
        m_in[0] = jack_port_register(m_client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_in[1] = jack_port_register(m_client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_midi = jack_port_register(m_client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &Listener::Process, this);
        return jack_activate(m_client) == 0;
    }
    ~Listener()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    // Ports can be connected once their client is active: keep trying a while.
    bool Connect(const std::string& from, int channel)
    {
        for (int i = 0; i < 250; ++i) {
            if (jack_connect(m_client, from.c_str(), jack_port_name(m_in[channel])) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool ConnectMidi(const std::string& to)
    {
        for (int i = 0; i < 250; ++i) {
            if (jack_connect(m_client, jack_port_name(m_midi), to.c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // A note-on in the next cycle.
    void NoteOn(uint8_t key) { m_note = key; }
    // Level over the next seconds.
    double Level(double seconds)
    {
        m_sum = 0;
        m_count = 0;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return m_count > 0 ? std::sqrt(m_sum.load() / static_cast<double>(m_count.load())) : 0.0;
    }

private:
    static int Process(jack_nframes_t n, void* arg)
    {
        auto* self = static_cast<Listener*>(arg);
        void* midi = jack_port_get_buffer(self->m_midi, n);
        jack_midi_clear_buffer(midi);
        if (const int key = self->m_note.exchange(-1); key >= 0) {
            const jack_midi_data_t on[3] = {0x90, static_cast<jack_midi_data_t>(key), 100};
            jack_midi_event_write(midi, 0, on, 3);
        }
        const auto* x = static_cast<const float*>(jack_port_get_buffer(self->m_in[0], n));
        double s = 0;
        for (jack_nframes_t i = 0; i < n; ++i)
            s += static_cast<double>(x[i]) * x[i];
        self->m_sum = self->m_sum.load() + s;
        self->m_count += n;
        return 0;
    }
    jack_client_t* m_client = nullptr;
    jack_port_t* m_in[2] = {};
    jack_port_t* m_midi = nullptr;
    std::atomic<int> m_note{-1};
    std::atomic<double> m_sum{0};
    std::atomic<long> m_count{0};
};

// A child process with its standard input on a pipe we write to.
struct Child {
    pid_t pid = -1;
    FILE* input = nullptr;

    bool Start(const std::vector<std::string>& args, const std::string& server)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            close(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
            setenv("LV2_PATH", LARKWELL_LV2_PATH, 1);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[0]);
        input = fdopen(fds[1], "w");
        return pid > 0;
    }
    void Say(const std::string& line)
    {
        std::fputs((line + "\n").c_str(), input);
        std::fflush(input);
    }
    ~Child()
    {
        if (input)
            std::fclose(input);
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

bool WaitForPort(jack_client_t* probe, const std::string& name, double seconds)
{
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
        if (jack_port_by_name(probe, name.c_str()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST(Jalv, AParameterSetOnTheCommandLineChangesTheOutput)
{
    LW_SKIP_OUTSIDE_HOSTS();
    const std::string server = "lwtest" + std::to_string(getpid());
    Child jackd;
    ASSERT_TRUE(jackd.Start({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "44100", "-p", "256"}, server));
    Listener listener;
    bool open = false;
    for (int i = 0; i < 100 && !(open = listener.Open(server)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!open)
        GTEST_SKIP() << "no JACK server could be started here (jackd -d dummy)";

    Child jalv;
    ASSERT_TRUE(jalv.Start({"jalv", "-n", "lwjalv", "-x", kInstrument}, server));
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("lwprobe", static_cast<jack_options_t>(JackServerName | JackNoStartServer),
        &status, server.c_str());
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(WaitForPort(probe, "lwjalv:out_l", 60.0)) << "jalv did not load the instrument";
    jack_client_close(probe);
    ASSERT_TRUE(listener.Connect("lwjalv:out_l", 0));
    ASSERT_TRUE(listener.Connect("lwjalv:out_r", 1));
    ASSERT_TRUE(listener.ConnectMidi("lwjalv:events"));

    // A fresh instrument starts on its factory preset, the designer carrier
    // alone: silent until a key goes down, then sounding without a voice;
    // ROBOT with no voice (and without echo and reverb to ring on) is silent.
    // Levels are read in half-second windows until they settle (a loaded
    // machine may take a while to start jalv's engine or to ring out).
    const double idle = listener.Level(0.5);
    listener.NoteOn(60);
    double before = 0;
    for (int i = 0; i < 10 && (before = listener.Level(0.5)) <= 0.01; ++i) {
    }
    for (const char* command : {"set Voco 2", "set DeMi 0", "set ReMi 0"})
        jalv.Say(command);
    double after = 1;
    for (int i = 0; i < 10 && (after = listener.Level(0.5)) >= 1e-4; ++i) {
    }
    EXPECT_LT(idle, 1e-4) << "the instrument sounds before any note";
    EXPECT_GT(before, 0.01) << "the instrument's start preset is silent with a key down";
    EXPECT_LT(after, 1e-4) << "the voice set through jalv did not reach the output";
}

// Hosts list the maker as the plug-ins' author or vendor, and compare
// versions to pick the newer bundle.
TEST(Lv2Bundle, EveryPluginNamesItsMakerAndVersion)
{
    Lv2World world;
    LilvNode* minor = lilv_new_uri(world.world, LV2_CORE__minorVersion);
    LilvNode* micro = lilv_new_uri(world.world, LV2_CORE__microVersion);
    for (const std::string& uri : {kEffect, kMusicEffect, kInstrument}) {
        const LilvPlugin* plugin = world.Plugin(uri);
        ASSERT_NE(plugin, nullptr) << uri;
        LilvNode* author = lilv_plugin_get_author_name(plugin);
        ASSERT_NE(author, nullptr) << uri;
        EXPECT_STREQ(lilv_node_as_string(author), "Tarv");
        lilv_node_free(author);
        for (LilvNode* version : {minor, micro}) {
            LilvNodes* values = lilv_plugin_get_value(plugin, version);
            EXPECT_EQ(values ? lilv_nodes_size(values) : 0u, 1u) << uri << " " << lilv_node_as_uri(version);
            lilv_nodes_free(values);
        }
    }
    lilv_node_free(minor);
    lilv_node_free(micro);
}

TEST(Lv2Bundle, TheDescriptionPassesLv2Validate)
{
    if (std::system("command -v sord_validate > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sord_validate (Debian package sordi) is not installed";
    const std::string bundle = std::string(LARKWELL_LV2_PATH) + "/larkwell.lv2/";
    const std::string command = "lv2_validate " + bundle + "manifest.ttl " + bundle + "larkwell.ttl " + bundle
        + "presets.ttl > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
