// Touches and keys of any shape into a real unit's whole screen: fingers
// landing, dragging and lifting anywhere on the drawing in any order, keys of
// the computer keyboard down and up, panels shown as the display tick shows
// them, and blocks rendered between. Nothing may crash, and every setting
// the screen can reach stays in its range (one outside it aborts, which the
// fuzzer reports).
//
// Each input is a list of 5-byte events: kind, finger, x code, y code, payload.
// The unit's libraries live in a folder of the harness's own, never the user's.

#include "FuzzUnit.h"

#include "screen/CScreen.h"
#include "sys/ui/UITouchDispatcher.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

struct ScreenUnit {
    lwfuzz::FuzzUnit unit{"aufx", 44100, 512};
    lw::CUnitController* controller = nullptr;
    std::unique_ptr<lw::CScreen> screen;
    std::unique_ptr<lw::ui::UITouchDispatcher> touches;

    ScreenUnit()
    {
        unit.unit->requestViewController(
            [this](lw::au::AUViewController* v) { controller = static_cast<lw::CUnitController*>(v); });
        if (!controller)
            std::abort();
        screen = std::make_unique<lw::CScreen>(*controller, "Large", 1);
        screen->Attach();
        if (!screen->InitScreen())
            std::abort();
        touches = std::make_unique<lw::ui::UITouchDispatcher>(screen->View());
    }
};

double Coordinate(uint8_t code, double size)
{
    switch (code) {
    case 253: return std::numeric_limits<double>::quiet_NaN();
    case 254: return std::numeric_limits<double>::infinity();
    case 255: return -1e30;
    default: return code * size / 240.0;
    }
}

// Every scalar setting within its range, every band within 0 ... 1.
void CheckRanges(const lw::CSettings& s)
{
#define LW_SETTING(KIND, Field, def, lo, hi, ...) LW_CHECK_##KIND(s.Field, lo, hi)
#define LW_CHECK_Bool(v, lo, hi)
#define LW_CHECK_Code(v, lo, hi)
#define LW_CHECK_Unsigned(v, lo, hi)
#define LW_CHECK_Whole(v, lo, hi) \
    if ((lo) < (hi) && !((v) >= (lo) && (v) <= (hi))) \
        std::abort();
#define LW_CHECK_Number(v, lo, hi) \
    if (!(static_cast<float>(v) >= (lo) && static_cast<float>(v) <= (hi))) \
        std::abort();
#include "engine/Settings.def"
#undef LW_SETTING
    for (float band : s.Equalizer)
        if (!(band >= 0 && band <= 1))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ownFolders = [] {
        setenv("XDG_CONFIG_HOME", "/tmp/larkwell-fuzz-screen/config", 1);
        setenv("XDG_DATA_HOME", "/tmp/larkwell-fuzz-screen/data", 1);
        return true;
    }();
    (void)ownFolders;
    static ScreenUnit rig;
    static double t = 0;
    static const char* const tops[] = {"Equalizer", "Designer", "Arp", "Presets", "Sampler", "Sample Settings",
        "Tapes", "Audio Midi"};
    static const char* const bottoms[] = {"Keyboard", "Registers", "Scale", "Info"};
    for (size_t i = 0; i + 5 <= size && i < 5 * 2000; i += 5) {
        const uint8_t kind = data[i] % 10, finger = data[i + 1] % 4, payload = data[i + 4];
        const lw::ui::CGPoint p{Coordinate(data[i + 2], 1280), Coordinate(data[i + 3], 800)};
        t += 0.01 + payload * 0.02;
        switch (kind) {
        case 0: case 1: rig.touches->Touch(finger, lw::ui::UITouchPhase::Began, p, t); break;
        case 2: case 3: rig.touches->Touch(finger, lw::ui::UITouchPhase::Moved, p, t); break;
        case 4: rig.touches->Touch(finger, lw::ui::UITouchPhase::Ended, p, t); break;
        case 5: rig.touches->Touch(finger, lw::ui::UITouchPhase::Cancelled, p, t); break;
        case 6: rig.touches->Press({payload, lw::ui::UIPressPhase::Began}); break;
        case 7: rig.touches->Press({payload, lw::ui::UIPressPhase::Ended}); break;
        case 8:
            if (payload & 1)
                rig.screen->ShowTopPanel(tops[payload / 2 % 8]);
            else
                rig.screen->ShowBottomPanel(bottoms[payload / 2 % 4]);
            break;
        case 9: rig.unit.RenderAndCheck(64 + payload); break;
        }
        CheckRanges(rig.controller->Settings);
    }
    rig.touches->CancelAll(t);
    for (int usage : {224, 228})
        rig.touches->Press({usage, lw::ui::UIPressPhase::Ended});
    return 0;
}
