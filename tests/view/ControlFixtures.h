#pragma once
// Shared pieces of the control tests: a tree built from a layer list
// written in the test (scale 1, no images), a recorder of the touch
// handler's calls, finger paths, and a clock for the value animator.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sys/ui/UITouchDispatcher.h"
#include "view/CAnimator.h"
#include "view/CLayerBuilder.h"

namespace lw::testview {

struct Calls {
    std::vector<std::string> list; // "name:phase"
    CTouchHandler Handler()
    {
        return [this](CView* v, int32_t phase, const ui::UITouchSet&, const ui::UIEvent*) {
            list.push_back(v->name() + ":" + CC(phase));
        };
    }
    // The views that had that phase, in order, but the one named except.
    std::vector<std::string> Only(const std::string& phase, const std::string& except = "Keys") const
    {
        std::vector<std::string> out;
        for (const auto& c : list)
            if (c.size() > phase.size() && c.compare(c.size() - phase.size() - 1, std::string::npos, ":" + phase) == 0 &&
                c.substr(0, c.size() - phase.size() - 1) != except)
                out.push_back(c.substr(0, c.size() - phase.size() - 1));
        return out;
    }
};

// Lines "L T R B name@params" (points) under a root of w x h points.
inline std::shared_ptr<CView> BuildTree(const std::vector<std::string>& lines, Calls& calls, int w = 400,
                                        int h = 400)
{
    std::string list = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n";
    list += "0 0 " + std::to_string(w) + " " + std::to_string(h) + " 1 1 0 norm - Screen\n";
    for (const auto& l : lines) {
        std::istringstream in(l);
        std::string L, T, R, B, rest;
        in >> L >> T >> R >> B;
        std::getline(in, rest);
        list += L + " " + T + " " + R + " " + B + " 1 1 0 norm - Screen|" + rest.substr(rest.find_first_not_of(' ')) + "\n";
    }
    CResourceDict res;
    res["Layers.txt"].bytes.assign(list.begin(), list.end());
    return treeFromList(res, calls.Handler());
}

// The animator reads this clock while a test lives.
struct TestClock {
    double now = 1000;
    TestClock() { CAnimator::Get().SetClock([this] { return now; }); }
    ~TestClock()
    {
        CAnimator::Get().Stop();
        CAnimator::Get().SetClock(nullptr);
    }
    void At(double t)
    {
        now = 1000 + t;
        CAnimator::Get().Timer();
    }
};

// A finger going round (cx, cy) at radius r from angle a0 (radians, 0 to the
// right, clockwise on screen) through `turns`, in `steps` moves.
inline void Circle(ui::UITouchDispatcher& d, double cx, double cy, double r, double turns, int steps = 72,
                   int64_t id = 1, double a0 = 0)
{
    d.Touch(id, ui::UITouchPhase::Began, {cx + r * std::cos(a0), cy + r * std::sin(a0)}, 0);
    for (int i = 1; i <= steps; ++i) {
        const double a = a0 + 2 * M_PI * turns * i / steps;
        d.Touch(id, ui::UITouchPhase::Moved, {cx + r * std::cos(a), cy + r * std::sin(a)}, i * 0.01);
    }
    const double a = a0 + 2 * M_PI * turns;
    d.Touch(id, ui::UITouchPhase::Ended, {cx + r * std::cos(a), cy + r * std::sin(a)}, steps * 0.01 + 0.01);
}

// A straight drag from a to b in `steps` moves.
inline void Drag(ui::UITouchDispatcher& d, ui::CGPoint a, ui::CGPoint b, int steps = 10, int64_t id = 1,
                 bool lift = true)
{
    d.Touch(id, ui::UITouchPhase::Began, a, 0);
    for (int i = 1; i <= steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        d.Touch(id, ui::UITouchPhase::Moved, {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}, i * 0.01);
    }
    if (lift)
        d.Touch(id, ui::UITouchPhase::Ended, b, steps * 0.01 + 0.01);
}

} // namespace lw::testview
