// larkwell-viewer: builds a view tree from a layer list (a folder holding
// Layers.txt and its images, or the Layers.txt file) or from a mosaic PNG,
// renders it to a PNG at a given size and scale, and replays synthetic
// touches through hit testing, printing every call of the touch handler.
//
//   larkwell-viewer --list DIR|Layers.txt | --mosaic FILE.png
//                   [--out FILE.png] [--size WxH] [--scale 1|1.5|2|3]
//                   [--value PATH=V]... [--touch x,y,phase,time[,id]]...
//                   [--dump] [--write-mosaic FILE.png] [--window SECONDS]
//
// After every replayed touch (and every click in the window) it prints the
// value of every control (buttons, dials, sliders, multi-buttons) as
// "values after T: 'PATH'=V ...", so a control can be tried without the unit.
// --window shows the tree in an SDL2 window for that long (or until it is
// closed): clicks and touches go through hit testing and print as above.
// phase is began, moved, ended or cancelled (or bega, move, end, canc);
// x, y in points of the drawing; PATH is a V: path such as Panel|Play.

#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/ui/CSdlWindow.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CLayerBuilder.h"
#include "view/CView_Helper.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace lw;
namespace fs = std::filesystem;

namespace {

// Builds a view tree from a layer description, read either from Layers.txt plus the image files
// beside it or from a mosaic PNG, and wires every view to one touch handler that records each call
// as a text line. The steps run in a fixed order: set any given values, optionally dump the tree
// or write a mosaic, collect the value controls, then replay the touches. After each replayed
// touch it prints the recorded calls, followed by a line holding every control's value. An
// optional window then loops on the main queue, printing only new calls each frame, and the PNG is
// rendered last at the chosen size and scale.
int Fail(const std::string& msg)
{
    std::fprintf(stderr, "larkwell-viewer: %s\n", msg.c_str());
    return 1;
}

// A file that cannot be opened gives an empty vector, with no error of its own.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Walks up the superviews and prepends each name, so views named Root, Panel and Play give
// "Root|Panel|Play". An ancestor that is not a CView contributes its class name instead.
std::string PathOf(CView* v)
{
    std::string s;
    for (ui::UIView* u = v; u; u = u->Superview()) {
        auto* c = AsCView(u);
        const std::string n = c ? c->name() : u->ClassName();
        s = s.empty() ? n : n + "|" + s;
    }
    return s;
}

// Matches exact class names only, so a control class under any other name is left out of the value
// lines.
bool IsValueControl(const CView* v)
{
    const std::string c = v->ClassName();
    return c == "CButton" || c == "CRotaryDial" || c == "CSlider" || c == "CMultiButton";
}

// The same 64-byte buffer holds the header and then each value, which is printed with three
// decimals, as in " 'Panel|Play'=1.000".
std::string ValuesLine(const std::vector<CView*>& controls, double time)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "values after %.3f:", time);
    std::string line = buf;
    for (CView* c : controls) {
        std::snprintf(buf, sizeof buf, "=%.3f", c->m_value);
        line += " '" + PathOf(c) + "'" + buf;
    }
    return line;
}

struct TouchArg {
    double x, y, time;
    ui::UITouchPhase phase;
    int64_t id;
};

// Fields are x, y, phase, time and an optional id, so time is the fourth field, not the third. For
// example, "10,20,began,0.5" gives x 10, y 20, time 0.5 and id 1. Trailing characters in a number
// reject the whole touch; the id is not checked.
bool ParseTouch(const std::string& s, TouchArg& t)
{
    std::vector<std::string> f;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, ','))
        f.push_back(part);
    if (f.size() < 4 || f.size() > 5)
        return false;
    char* end = nullptr;
    t.x = std::strtod(f[0].c_str(), &end);
    if (*end)
        return false;
    t.y = std::strtod(f[1].c_str(), &end);
    if (*end)
        return false;
    t.time = std::strtod(f[3].c_str(), &end);
    if (*end)
        return false;
    const std::string p = f[2];
    if (p == "began" || p == "bega") t.phase = ui::UITouchPhase::Began;
    else if (p == "moved" || p == "move") t.phase = ui::UITouchPhase::Moved;
    else if (p == "ended" || p == "end") t.phase = ui::UITouchPhase::Ended;
    else if (p == "cancelled" || p == "canc") t.phase = ui::UITouchPhase::Cancelled;
    else return false;
    t.id = f.size() == 5 ? std::atoll(f[4].c_str()) : 1;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string list, mosaic, out, writeMosaic;
    double width = 0, height = 0, scale = 1;
    bool dump = false;
    double windowSeconds = 0;
    std::vector<TouchArg> touches;
    std::vector<std::pair<std::string, float>> values;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // At the end of the arguments this returns an empty string. An empty --list or --mosaic is
        // then caught by the exactly-one check, and an empty --touch fails to parse.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                return {};
            return argv[++i];
        };
        if (a == "--list") list = next();
        else if (a == "--mosaic") mosaic = next();
        else if (a == "--out") out = next();
        else if (a == "--write-mosaic") writeMosaic = next();
        else if (a == "--dump") dump = true;
        else if (a == "--window") {
            const std::string s = next();
            char* end = nullptr;
            windowSeconds = std::strtod(s.c_str(), &end);
            // Written as a negated range so that NaN from strtod is also rejected.
            if (s.empty() || *end != '\0' || !(windowSeconds > 0 && windowSeconds <= 86400))
                return Fail("--window takes the seconds to show the window for, not '" + s + "'");
        }
        else if (a == "--scale") {
            scale = std::atof(next().c_str());
            // A missing value reads as 0 and so falls outside the range.
            if (!(scale >= 0.5 && scale <= 4))
                return Fail("--scale takes 0.5 to 4 (1, 1.5, 2, 3 are the screens')");
        } else if (a == "--size") {
            const std::string s = next();
            if (std::sscanf(s.c_str(), "%lfx%lf", &width, &height) != 2 || width <= 0 || height <= 0 ||
                width > 8192 || height > 8192)
                return Fail("--size takes WxH in points, up to 8192x8192");
        } else if (a == "--touch") {
            TouchArg t{};
            if (!ParseTouch(next(), t))
                return Fail("--touch takes x,y,phase,time[,id] with phase began|moved|ended|cancelled");
            touches.push_back(t);
        } else if (a == "--value") {
            const std::string s = next();
            // Splits at the last '=', so a path may itself contain '='.
            const size_t eq = s.rfind('=');
            if (eq == std::string::npos)
                return Fail("--value takes PATH=VALUE");
            values.emplace_back(s.substr(0, eq), static_cast<float>(std::atof(s.c_str() + eq + 1)));
        } else if (a == "-h" || a == "--help") {
            std::puts("larkwell-viewer --list DIR|Layers.txt | --mosaic FILE.png [--out FILE.png] [--size WxH]\n"
                      "                [--scale S] [--value PATH=V]... [--touch x,y,phase,time[,id]]... [--dump]\n"
                      "                [--write-mosaic FILE.png] [--window SECONDS]");
            return 0;
        } else {
            return Fail("unknown option " + a);
        }
    }
    // True both when neither option and when both options are given.
    if (list.empty() == mosaic.empty())
        return Fail("give exactly one of --list and --mosaic");

    std::vector<std::string> calls;
    // The timestamp is 0 when there is no event, and the point is the first touch's location in
    // the touched view's own coordinates, or 0,0 when the set is empty.
    CTouchHandler handler = [&](CView* v, int32_t phase, const ui::UITouchSet& t, const ui::UIEvent* e) {
        const ui::CGPoint p = t.empty() ? ui::CGPoint{} : t[0]->LocationInView(v);
        char buf[512];
        std::snprintf(buf, sizeof buf, "touch %.3f %s '%s' at %.1f,%.1f", e ? e->m_timestamp : 0.0,
                      CC(phase).c_str(), PathOf(v).c_str(), p.x, p.y);
        calls.emplace_back(buf);
    };

    std::shared_ptr<CView> root;
    std::optional<CLayerDescription> desc;
    if (!list.empty()) {
        // A directory names the folder, and Layers.txt is looked for inside it. A file path
        // instead makes its parent folder the source of the images.
        fs::path dir = list, file = list;
        if (fs::is_directory(dir))
            file = dir / "Layers.txt";
        else
            dir = file.parent_path();
        if (!fs::is_regular_file(file))
            return Fail("no layer list at " + file.string());
        CResourceDict res;
        res["Layers.txt"].bytes = ReadFile(file);
        std::error_code ec;
        // A bare file name has an empty parent path, so the current directory is read instead.
        // Every other regular file under 64 MiB is loaded, keyed by its file name.
        for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, ec))
            if (entry.is_regular_file() && entry.path().filename() != "Layers.txt" && entry.file_size() < (64u << 20))
                res[entry.path().filename().string()].bytes = ReadFile(entry.path());
        desc = ReadLayerList(res);
        if (!desc)
            return Fail("not a layer list (header or scale): " + file.string());
        root = TreeFromDescription(*desc, handler);
    } else {
        std::error_code ec;
        if (!fs::is_regular_file(mosaic, ec))
            return Fail((fs::exists(mosaic, ec) ? "not a file: " : "no file at ") + mosaic);
        auto img = ui::UIImage::FromPNGFile(mosaic, 1);
        if (!img)
            return Fail("not a PNG image: " + mosaic);
        desc = ReadMosaic(*img);
        if (!desc)
            return Fail("not a mosaic (damaged header): " + mosaic);
        root = TreeFromDescription(*desc, handler);
    }
    if (!root)
        return Fail("the description names a class that does not exist, or holds no layer");
    if (!writeMosaic.empty()) {
        auto m = MakeMosaic(*desc);
        if (!m || !m->WritePNG(writeMosaic))
            return Fail("cannot write " + writeMosaic);
    }
    for (const auto& [path, v] : values) {
        // An empty path sets the root itself. Values are applied before the touches, so the replay
        // starts from them.
        CView* view = path.empty() ? root.get() : root->V(path);
        if (!view)
            return Fail("no view " + path);
        view->setValue(v);
    }
    if (dump)
        std::fputs(logSubViews(root.get()).c_str(), stdout);

    // In the order of the layer list: a parent, then its children front to back.
    std::vector<CView*> controls;
    // Visits a view before its subviews, and takes the subviews from last to first.
    std::function<void(ui::UIView*)> collect = [&](ui::UIView* v) {
        if (auto* c = AsCView(v); c && IsValueControl(c))
            controls.push_back(c);
        const auto subs = v->Subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            collect(it->get());
    };
    collect(root.get());
    ui::UITouchDispatcher dispatcher(root);
    for (const TouchArg& t : touches) {
        const size_t before = calls.size();
        auto v = dispatcher.Touch(t.id, t.phase, {t.x, t.y}, t.time);
        // A miss prints a line only when the dispatcher found no view and the handler recorded
        // nothing. Its phase reads "bega" for Began and "-" for every other phase.
        if (!v && calls.size() == before) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "touch %.3f %s no view at %.1f,%.1f", t.time,
                          t.phase == ui::UITouchPhase::Began ? "bega" : "-", t.x, t.y);
            calls.emplace_back(buf);
        }
        // A values line follows every replayed touch, even one that hit no view.
        if (!controls.empty())
            calls.push_back(ValuesLine(controls, t.time));
    }
    for (const auto& c : calls)
        std::puts(c.c_str());

    // Without --size, the root's frame sets the size, at least 1 point per side; the window and
    // the PNG both use it.
    if (width <= 0) {
        width = std::max(1.0, root->Frame().width);
        height = std::max(1.0, root->Frame().height);
    }
    if (windowSeconds > 0) {
        // Replayed calls were already printed above, so only calls made in the window are shown.
        calls.clear();
        lw::CMainQueue::Get().AttachToCurrentThread();
        ui::CSdlWindow window;
        if (!window.Open("larkwell-viewer", {width, height}, scale, root))
            return Fail(window.Error());
        const double end = lw::CHostClock::Seconds() + windowSeconds;
        while (lw::CHostClock::Seconds() < end && window.Pump()) {
            // A values line is added only in a frame where the handler recorded something.
            if (!calls.empty() && !controls.empty())
                calls.push_back(ValuesLine(controls, lw::CHostClock::Seconds()));
            for (const auto& c : calls)
                std::puts(c.c_str());
            std::fflush(stdout);
            calls.clear();
            // Runs the main queue for about one frame at 60 Hz between pumps.
            lw::CMainQueue::Get().RunFor(1.0 / 60);
        }
    }
    if (!out.empty()) {
        // The limit applies to pixels, not points: 4000 points at scale 3 is 12000 pixels.
        if (width * scale > ui::UIImage::kMaxSide || height * scale > ui::UIImage::kMaxSide)
            return Fail("image too large");
        ui::UICompositor comp(root, {width, height}, scale);
        comp.Render();
        if (!comp.WritePNG(out))
            return Fail("cannot write " + out);
    }
    return 0;
}
