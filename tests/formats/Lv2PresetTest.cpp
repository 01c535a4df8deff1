// LV2 presets as hosts load them: the host's controls show what the unit
// plays, and a control the host writes after (or before) the preset's state
// is what the unit plays.

#include "formats/ClapHost.h"
#include "formats/Lv2Host.h"
#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <clap/ext/params.h>
#include <clap/ext/state.h>

#include <cstring>
#include <string>

using namespace lwtest;

namespace {

const std::string kLv2Effect = "https://larkwell.net/lv2/effect";

// Saves the instance's state through its LV2 state interface into a string. The store callback
// ignores key and type and replaces the string on each call, so the result holds the last value
// the plug-in stores.
std::string StateBlob(Lv2Instance& p)
{
    std::string blob;
    auto store = [](LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
        static_cast<std::string*>(h)->assign(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    };
    // The local string is passed as the state handle, and the callback casts it back; no flags and
    // no features are given.
    p.State()->save(lilv_instance_get_handle(p.instance()), store, &blob, 0, nullptr);
    return blob;
}

// Restores a saved blob into the instance. Whatever key the plug-in asks for, retrieve hands back
// the whole blob typed as an atom String and flagged as plain data and portable. The restore's
// status is returned to the caller.
LV2_State_Status RestoreBlob(Lv2Instance& p, Lv2World& world, const std::string& blob)
{
    struct Held {
        const std::string* bytes;
        uint32_t type;
    } held{&blob, world.Map(LV2_ATOM__String)};
    auto retrieve = [](LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        auto* b = static_cast<Held*>(h);
        *size = b->bytes->size();
        *type = b->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return b->bytes->data();
    };
    return p.State()->restore(lilv_instance_get_handle(p.instance()), retrieve, &held, 0, nullptr);
}

// A CLAP instance reads the unit's parameter values back: the same unit
// behind another binding, so what it reports is what the unit plays.
struct ClapReader {
    ClapHost host;
    // Created when the reader is constructed; the tests assert it is not null before any use, and
    // the destructor destroys it.
    const clap_plugin_t* plugin = host.Create("net.larkwell.effect");
    ~ClapReader() { host.Destroy(plugin); }

    bool Load(const std::string& blob)
    {
        struct Stream {
            const std::string& bytes;
            size_t read = 0;
        } s{blob};
        // The read callback copies at most what remains of the blob and advances the cursor. Once
        // every byte is read it returns 0, which ends the stream for the plug-in.
        clap_istream_t in{&s, [](const clap_istream_t* is, void* b, uint64_t n) -> int64_t {
                              auto* self = static_cast<Stream*>(is->ctx);
                              // For a 10-byte blob with 8 bytes already read, a request for n = 4
                              // gives k = 2.
                              const size_t k = std::min<size_t>(n, self->bytes.size() - self->read);
                              std::memcpy(b, self->bytes.data() + self->read, k);
                              self->read += k;
                              return static_cast<int64_t>(k);
                          }};
        return ClapHost::Extension<clap_plugin_state_t>(plugin, CLAP_EXT_STATE)->load(plugin, &in);
    }
    double Value(const std::string& code)
    {
        // The parameter id is the port symbol's first four characters packed big-endian. For
        // example, "DeMi" gives 0x44 << 24 | 0x65 << 16 | 0x4D << 8 | 0x69 = 0x44654D69. Symbols
        // must have at least four characters.
        const clap_id id = static_cast<uint32_t>(code[0]) << 24 | static_cast<uint32_t>(code[1]) << 16
            | static_cast<uint32_t>(code[2]) << 8 | static_cast<uint32_t>(code[3]);
        // Starts at a sentinel, so an id the plug-in does not fill in reads as an unlikely value
        // rather than as zero.
        double v = -12345;
        ClapHost::Extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS)->get_value(plugin, id, &v);
        return v;
    }
};

// Every control port symbol of the plug-in but the latency output.
std::vector<std::string> ParameterSymbols(const LilvPlugin* plugin, LilvWorld* world)
{
    std::vector<std::string> symbols;
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        // Only ports that are both control and input are kept; the latency port is an output and
        // drops out here.
        if (lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input))
            symbols.emplace_back(lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
    }
    // Both URI nodes are created by this function and freed once the scan ends.
    lilv_node_free(control);
    lilv_node_free(input);
    return symbols;
}

} // namespace

// After loading any factory preset the way hosts do, every control the host
// shows holds the value the unit plays.
TEST(Lv2Presets, TheHostsControlsShowTheUnitsValuesAfterAPreset)
{
    Lv2World world;
    ClapReader reader;
    ASSERT_NE(reader.plugin, nullptr);
    Lv2Instance p(world, kLv2Effect);
    ASSERT_TRUE(p.ok());
    const std::vector<std::string> symbols = ParameterSymbols(p.plugin(), world.world);
    // The bundle must expose exactly 57 control inputs, so any change in the port list fails here
    // before any preset is compared.
    ASSERT_EQ(symbols.size(), 57u);
    const auto presets = world.Presets(kLv2Effect);
    // The preset used by the later tests must be among the factory presets.
    ASSERT_TRUE(presets.count("ECHO CANYON"));
    for (const auto& [name, uri] : presets) {
        LilvState* state = world.PresetState(uri);
        ASSERT_NE(state, nullptr) << name;
        p.Restore(state);
        lilv_state_free(state);
        Stereo out;
        // A 64-frame block with no input runs between the restore and the read-back, so values are
        // compared after the unit has processed once with the preset.
        p.Run(nullptr, 64, out.left, out.right);
        // The unit's state is saved over LV2 and loaded into the CLAP instance, which then reports
        // the values the unit holds.
        ASSERT_TRUE(reader.Load(StateBlob(p))) << name;
        int wrong = 0;
        // Every symbol is compared within 1e-6. The counter counts all mismatches in a preset, but
        // only the first three are reported.
        for (const std::string& symbol : symbols)
            if (std::abs(p.Get(symbol) - reader.Value(symbol)) > 1e-6 && wrong++ < 3)
                ADD_FAILURE() << name << ": the host shows " << symbol << " = " << p.Get(symbol) << ", the unit plays "
                              << reader.Value(symbol);
    }
}

// A port the host writes reaches the unit whether it comes before the
// preset's state or after it (hosts differ in that order).
TEST(Lv2Presets, APortWrittenAroundAStateRestoreIsWhatTheUnitPlays)
{
    Lv2World world;
    const auto presets = world.Presets(kLv2Effect);
    ASSERT_TRUE(presets.count("ECHO CANYON"));
    LilvState* state = world.PresetState(presets.at("ECHO CANYON"));
    ASSERT_NE(state, nullptr);
    const auto voice = Sine(220, 44100, 44100, 0.3);
    // Each order gets a fresh instance restored from the same preset, so the three renders differ
    // only in how and when DeMi is written.
    auto render = [&](const char* order) {
        Lv2Instance p(world, kLv2Effect);
        EXPECT_TRUE(p.ok());
        p.Restore(state);
        // Saved right after the preset restore and before any port write, so restoring it later
        // brings back the preset's own state.
        const std::string blob = StateBlob(p);
        // Here DeMi is written first and the saved state is restored over it; the port write must
        // still decide what the unit plays.
        if (std::string(order) == "ports then state") {
            p.Set("DeMi", 0.0f);
            EXPECT_EQ(RestoreBlob(p, world, blob), LV2_STATE_SUCCESS);
        } else if (std::string(order) == "state then ports") {
            p.Set("DeMi", 0.0f);
        }
        Stereo out;
        // The one-second tone of 44100 samples runs in 512-frame blocks. The last block holds
        // 44100 - 86 * 512 = 68 frames.
        for (size_t pos = 0; pos < voice.size(); pos += 512)
            p.Run(voice.data() + pos, static_cast<uint32_t>(std::min<size_t>(512, voice.size() - pos)), out.left, out.right);
        return out.left;
    };
    // "preset alone" matches neither branch, so this render plays the preset unchanged.
    const auto preset = render("preset alone");
    const auto after = render("state then ports");
    const auto before = render("ports then state");
    // Freed only after all three renders, since each one restores from it.
    lilv_state_free(state);
    EXPECT_NE(after, preset) << "writing Delay Mix 0 after the preset changed nothing";
    EXPECT_EQ(after, before) << "the order of state and ports changes the result";
}

class Lv2PresetFile : public RenderFixture {
protected:
    Lv2PresetFile() { plainStart = false; }
};

// lv2file writes the command line's ports after the preset: Delay Mix 0
// takes the echo out, as the renderer does with the same preset and value.
TEST_F(Lv2PresetFile, APortOnTheCommandLineChangesThePresetsSound)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "lv2file cannot load a plug-in built with AddressSanitizer";
#endif
    const std::string in = WriteMono("in.wav", Sine(165, 44100, 44100, 0.4f), 44100);
    auto lv2file = [&](const std::string& out, const std::string& extra) {
        // LV2_PATH points lv2file at the built bundle. The -b 256 block size matches the
        // renderer's --block 256, so the two outputs can be compared sample for sample. All output
        // is discarded, so only the exit status counts.
        const std::string command = std::string("LV2_PATH=") + LARKWELL_LV2_PATH + " lv2file -b 256 -i " + in + " -o "
            + Path(out) + " -P \"ECHO CANYON\" " + extra + " " + kLv2Effect + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Read(Path(out)).samples;
    };
    const auto alone = lv2file("alone.wav", "");
    // Same preset, plus DeMi set to 0 on the command line.
    const auto dry = lv2file("dry.wav", "-p DeMi:0");
    std::string err;
    // The project's renderer gets the same block size, preset and DeMi value, so its samples must
    // equal lv2file's.
    ASSERT_EQ(Run("-q --block 256 --preset \"ECHO CANYON\" --set DeMi=0 " + in + " " + Path("render.wav"), err), 0) << err;
    const auto rendered = Read(Path("render.wav")).samples;
    ASSERT_EQ(dry.size(), alone.size());
    EXPECT_NE(dry, alone) << "Delay Mix 0 on the command line changed nothing";
    EXPECT_EQ(dry, rendered) << "lv2file and larkwell-render differ";
}
