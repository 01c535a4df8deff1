// Process() must not allocate: every allocation in this test binary is
// counted while the flag is up.

#include "support/CountingNew.h"
#include "support/EngineHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

TEST(EngineRealtime, ProcessAllocatesNothing)
{
    const char* voices[] = {"robo", "natu", "brea", "desi", "test"};
    int v = 0;
    for (float rate : {44100.0f, 48000.0f, 16000.0f, 44100.0f, 22050.0f}) {
        lwtest::EngineHarness h(rate);
        h.unit->Settings.Voice_Mode = lw::FourCC(voices[v++ % 5]);
        h.unit->Settings.Key[52] = h.unit->Settings.Key[55] = true;
        auto in = lwtest::Sine(440, rate, 4096);
        h.AddParameterEvent(10, "DeMi", 0.5f);
        h.unit->State.MicThru = true;
        h.unit->Settings.KeyMode = lw::FourCC("arp");
        h.unit->State.Modal = lw::FourCC("info");
        h.unit->State.Tape = lw::FourCC("rec"); // no writer: the failure is posted, not allocated
        in[7] = std::numeric_limits<float>::infinity(); // a bad sample: silenced where it comes in
        h.BreakAUnit(); // invalid output: clean-up posted
        lw::CEngine& e = h.engine();
        std::copy(in.begin(), in.end(), e.m_pAudioIn[0]);
        for (int n : {4096, 300, 1, 0}) {
            e.m_nAudio = n;
            e.m_nEvents = 1;
            e.m_events[0] = h.events.empty() ? e.m_events[0] : h.events[0];
            lwtest::StartCountingAllocations();
            e.Process();
            EXPECT_EQ(lwtest::StopCountingAllocations(), 0) << "rate " << rate << " frames " << n;
            e.m_cleanInProgress = false;
        }
        lw::CMainQueue::Get().Pump();
    }
}
