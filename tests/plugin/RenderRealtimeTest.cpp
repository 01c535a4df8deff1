// The render call of every unit kind allocates nothing and takes no lock but
// the audio lock: allocations and mutex locks are counted while it runs.

#include "support/AUTestHost.h"
#include "support/CountingNew.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_foreignLocks{0};
std::atomic<const void*> g_allowedLock{nullptr};

[[maybe_unused]] void CountLock(const pthread_mutex_t* m)
{
    if (g_counting.load(std::memory_order_relaxed) && m != g_allowedLock.load(std::memory_order_relaxed))
        g_foreignLocks.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// The sanitizers intercept the mutex functions themselves; the lock count is
// taken in the plain build only.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define LW_COUNT_LOCKS 1
// glibc's own entry points under their versioned names, so the counting
// wrappers below can pass every call on.
extern "C" int RealMutexLock(pthread_mutex_t*);
extern "C" int RealMutexTrylock(pthread_mutex_t*);
__asm__(".symver RealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver RealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock(pthread_mutex_t* m)
{
    CountLock(m);
    return RealMutexLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m)
{
    CountLock(m);
    return RealMutexTrylock(m);
}
#endif

TEST(RenderRealtime, RenderCallsAllocateNothingAndLockOnlyTheAudioLock)
{
    const char* voices[] = {"robo", "natu", "brea", "desi", "test"};
    int v = 0;
    for (const char* kind : {"aumu", "aufx", "aumf"}) {
        for (double rate : {44100.0, 48000.0}) {
            lwtest::AUTestHost h(kind);
            lw::au::AUOfflineHost::MusicalContext context;
            ASSERT_EQ(h.Start(rate, 2, 2, 4096, context), 0);
            h.host->SetPullReplacesPointers(v % 2 == 1);
            h.host->SetOwnOutputBuffers(v % 3 == 1);
            h.controller->Settings.Voice_Mode = lw::FourCC(voices[v++ % 5]);
            h.controller->Settings.Key[52] = true;
            g_allowedLock = &h.controller->AudioLock;
            auto in = lwtest::Sine(440, rate, 4096);
            in[5] = std::numeric_limits<float>::quiet_NaN(); // a bad sample: silenced where it comes in, nothing allocated
            for (int i = 0; i < 300; ++i)
                h.AddMIDI(i, 0xB0, 7, static_cast<uint8_t>(i % 128)); // moves a parameter: the host hears it
            h.AddMIDI(700, 0x90, 60, 100);
            h.AddMIDI(701, 0xC0, 3, 0);
            h.AddMIDI(702, 0xE0, 0, 80);
            h.AddParameter(800, "DeMi", 0.5f);
            h.AddParameter(801, "Voco", 3);
            const uint8_t sysex[3] = {0xF0, 1, 0xF7};
            h.host->AddMIDI(900, sysex, 3);
            float left[4096], right[4096];
            const float* input[2] = {in.data(), in.data()};
            float* output[2] = {left, right};
            for (uint32_t n : {4096u, 1000u, 1u, 0u, 4097u}) {
                g_foreignLocks = 0;
                g_counting = true;
                lwtest::StartCountingAllocations();
                h.host->Render(input, n, output);
                const long allocations = lwtest::StopCountingAllocations();
                g_counting = false;
                EXPECT_EQ(allocations, 0) << kind << " at " << rate << " Hz, " << n << " frames";
#ifdef LW_COUNT_LOCKS
                EXPECT_EQ(g_foreignLocks.load(), 0) << kind << " at " << rate << " Hz, " << n << " frames";
#endif
            }
            g_allowedLock = nullptr;
            lw::CMainQueue::Get().Pump();
        }
    }
}
