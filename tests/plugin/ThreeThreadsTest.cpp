// The unit as it lives in a host: the render thread renders, a MIDI thread
// plays notes and moves controllers, the main thread moves parameters and
// pumps its queue, all at once. Nothing may crash or reach the host as a
// sample that is no number. (Run under ThreadSanitizer, this is also the
// test that shows which shared fields are reached without a lock.)

#include "support/AUTestHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace lw;

TEST(ThreeThreads, RenderMidiAndMainThreadAtOnce)
{
    lwtest::AUTestHost h("aumf");
    ASSERT_EQ(h.Start(), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> nonFinite{0}, blocks{0};

    std::thread render([&] {
        const auto in = lwtest::Sine(180, 44100, 256, 0.4f);
        std::vector<float> l(256), r(256);
        const float* input[1] = {in.data()};
        float* output[2] = {l.data(), r.data()};
        while (!stop) {
            h.host->Render(input, 256, output);
            for (size_t i = 0; i < 256; ++i)
                nonFinite += !std::isfinite(l[i]) || !std::isfinite(r[i]);
            ++blocks;
        }
    });
    std::thread midi([&] {
        for (int i = 0; !stop; ++i) {
            const auto note = static_cast<uint8_t>(48 + i % 24);
            h.engine().HandleMidiEvent(0x90, note, 100, kMidiSourceCore);
            h.engine().HandleMidiEvent(0xB0, 1, static_cast<uint8_t>(i % 128), kMidiSourceCore);
            h.engine().HandleMidiEvent(0x80, note, 0, kMidiSourceCore);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const char* knobs[] = {"Voco", "DeMi", "ReMi", "ChSp", "PiSh", "FoSh", "Eq05", "AuPa"};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        au::AUParameter* p = h.Parameter(knobs[i % 8]);
        p->setValue(p->minValue() + (p->maxValue() - p->minValue()) * static_cast<float>(i % 11) / 10.0f);
        // What the screen reads every frame: the meters and the state of play.
        float meters = 0;
        for (float v : h.controller->State.VU)
            meters += v;
        meters += h.controller->State.VU_NoiseGate;
        EXPECT_TRUE(std::isfinite(meters));
        EXPECT_EQ(h.controller->State.Main, FourCC("on"));
        CMainQueue::Get().Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    render.join();
    midi.join();
    CMainQueue::Get().Pump();
    EXPECT_GT(blocks.load(), 10);
    EXPECT_EQ(nonFinite.load(), 0);
}
