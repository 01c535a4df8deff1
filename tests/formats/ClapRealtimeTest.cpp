// process() of every CLAP kind allocates nothing: allocations are counted on
// the host's audio thread while a process call runs.

#include "formats/ClapHost.h"
#include "support/CountingNew.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

TEST(ClapRealtime, ProcessAllocatesNothing)
{
    lwtest::ClapHost host;
    ASSERT_TRUE(host.Loaded());
    for (const char* id : {"net.larkwell.instrument", "net.larkwell.effect", "net.larkwell.music-effect"}) {
        const clap_plugin_t* p = host.Create(id);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->activate(p, 48000, 1, 4096));
        auto in = lwtest::Sine(300, 48000, 4096);
        in[3] = std::numeric_limits<float>::quiet_NaN(); // a bad sample: silenced where it comes in, nothing allocated
        long allocations = 0;
        host.OnAudioThread([&] {
            ASSERT_TRUE(p->start_processing(p));
            std::vector<float> left(4096), right(4096);
            lwtest::ClapEventList events, out;
            clap_event_transport_t transport{};
            transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
            transport.tempo = 97;
            for (uint32_t n : {4096u, 333u, 1u}) {
                events.Clear();
                events.ParamValue(0, 0x44654D69, 0.5); // 'DeMi'
                events.ParamValue(0, 0x566F636F, 3);   // 'Voco'
                for (uint32_t t = 0; t < std::min(n, 200u); ++t)
                    events.Midi(t, 0xB0, 7, static_cast<uint8_t>(t % 128)); // moves a parameter: gestures go out
                events.Midi(0, 0x90, 60, 100);
                float* inPtr[1] = {in.data()};
                float* outPtr[2] = {left.data(), right.data()};
                clap_audio_buffer_t inBuffer{inPtr, nullptr, 1, 0, 0};
                clap_audio_buffer_t outBuffer{outPtr, nullptr, 2, 0, 0};
                clap_process_t process{};
                process.frames_count = n;
                process.transport = &transport;
                process.audio_inputs = &inBuffer;
                process.audio_inputs_count = 1;
                process.audio_outputs = &outBuffer;
                process.audio_outputs_count = 1;
                process.in_events = events.Input();
                process.out_events = out.Output();
                lwtest::StartCountingAllocations();
                const auto status = p->process(p, &process);
                allocations += lwtest::StopCountingAllocations();
                EXPECT_EQ(status, CLAP_PROCESS_CONTINUE);
                out.Clear();
            }
            p->stop_processing(p);
        });
        EXPECT_EQ(allocations, 0) << id;
        p->deactivate(p);
        host.Destroy(p);
    }
}
