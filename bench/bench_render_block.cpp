// What the render block costs over calling the engine directly: the same
// chain, the same input and events, once through Process() with the buffers
// filled by hand and once through the unit's render call as a host makes it
// (events walked, input pulled, output handed back). bench/render_block_ratio.py
// runs both interleaved and prints the ratio.

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace lw;

// Loaded pairs the unit with its controller, which Load fills in through the view controller
// callback; the unit is shared, so each copy of Loaded keeps it alive.
struct Loaded {
    std::shared_ptr<au::AUAudioUnit> unit;
    CUnitController* controller = nullptr;
};

// Builds a fresh unit per run: mono in and stereo out at 44100 Hz, the maximum render size set to
// the benchmark's block before resources are allocated, and Delay_Mix at 0.5 so both cases run the
// delay at the same mix once the unit sounds.
Loaded Load(uint32_t block)
{
    CMainQueue::Get().AttachToCurrentThread();
    Loaded l;
    l.unit = LoadLarkwellUnit("aumf");
    // The callback writes through the reference to l, and the Settings write further down reads
    // controller, so Load relies on the callback having run before requestViewController returns.
    l.unit->requestViewController([&l](au::AUViewController* v) { l.controller = dynamic_cast<CUnitController*>(v); });
    l.unit->inputBusses()[0].setFormat(au::AVAudioFormat::Standard(44100, 1));
    l.unit->outputBusses()[0].setFormat(au::AVAudioFormat::Standard(44100, 2));
    l.unit->setMaximumFramesToRender(block);
    l.unit->allocateRenderResources();
    WaitUntilSounding(*l.unit);
    l.controller->Settings.Delay_Mix = 0.5f;
    return l;
}

// A 0.3-amplitude sine stepping 0.05 rad per sample, a period of about 126 samples; the same block
// feeds every iteration of both cases.
std::vector<float> Input(uint32_t block)
{
    std::vector<float> in(block);
    for (uint32_t i = 0; i < block; ++i)
        in[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    return in;
}

// Does by hand what the render call does for the engine: copies the input in, sets the frame
// count, time and events, runs Process, copies both output channels out.
void BM_Process(benchmark::State& state)
{
    const auto block = static_cast<uint32_t>(state.range(0));
    Loaded l = Load(block);
    const std::vector<float> in = Input(block);
    std::vector<float> left(block), right(block);
    CEngineBase& e = *l.controller->m_pEngine;
    uint64_t t = 0;
    for (auto _ : state) {
        std::memcpy(e.m_pAudioIn[0], in.data(), block * sizeof(float));
        e.m_nAudio = static_cast<int32_t>(block);
        e.m_t = t;
        // One parameter event for DeMi one sample into the block, then an end entry with the
        // largest time; m_nEvents counts only the parameter event.
        e.m_events[0] = CEvent{FourCC("para"), t + 1, 0, 0, 0, FourCC("DeMi"), 0.5f};
        e.m_events[1] = CEvent{FourCC("end"), ~uint64_t{0}, 0, 0, 0, 0, 0.0f};
        e.m_nEvents = 1;
        e.Process();
        std::memcpy(left.data(), e.m_pAudioOut[0], block * sizeof(float));
        std::memcpy(right.data(), e.m_pAudioOut[1], block * sizeof(float));
        // Time advances one block per pass, so the event always falls one sample in, e.g. at 1,
        // 65, 129 for 64 frames.
        t += block;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["frames_per_cpu_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate);
}

void BM_RenderBlock(benchmark::State& state)
{
    const auto block = static_cast<uint32_t>(state.range(0));
    Loaded l = Load(block);
    const std::vector<float> in = Input(block);
    std::vector<float> left(block), right(block);
    // Called by the unit to pull input: it copies the shared sine into the first buffer the unit
    // supplies.
    auto pull = [&in, block](au::AudioUnitRenderActionFlags*, const au::AudioTimeStamp*, uint32_t, int64_t,
                    au::AudioBufferList* list) {
        std::memcpy(list->mBuffers[0].mData, in.data(), block * sizeof(float));
        return au::AUAudioUnitStatus{0};
    };
    au::AURenderEvent event{};
    event.parameter.eventType = au::AURenderEventType::Parameter;
    event.parameter.parameterAddress = static_cast<uint32_t>(FourCC("DeMi"));
    event.parameter.value = 0.5f;
    uint64_t t = 0;
    for (auto _ : state) {
        // Two buffers with no data pointers; the copies after render read mData as render leaves
        // it.
        au::AudioBufferList out{};
        out.mNumberBuffers = 2;
        // Matches BM_Process: the event one sample after the block's start time t.
        event.parameter.eventSampleTime = static_cast<int64_t>(t + 1);
        const au::AudioTimeStamp ts{static_cast<double>(t), 0};
        l.unit->render(nullptr, &ts, block, 0, &out, &event, pull);
        std::memcpy(left.data(), out.mBuffers[0].mData, block * sizeof(float));
        std::memcpy(right.data(), out.mBuffers[1].mData, block * sizeof(float));
        t += block;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["frames_per_cpu_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Process)->Arg(64)->Arg(256);
BENCHMARK(BM_RenderBlock)->Arg(64)->Arg(256);
