// With no JACK server, the MIDI system says so in one line of its own and
// JACK's own account of the failed attempt (five lines) stays off stderr.

#include "sys/midi/CMidiSystem.h"
#include "tests/midi/MidiPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace lw;

namespace {

struct Nothing final : CMidiSystemListener {
    void MidiReceived(double, const uint8_t*, size_t) override {}
    void MidiSetupChanged() override {}
};

} // namespace

TEST(MidiSystemWithoutJack, SaysSoInOneLineAndPrintsNothing)
{
    const char* had = std::getenv("JACK_DEFAULT_SERVER");
    const std::optional<std::string> before = had ? std::optional<std::string>(had) : std::nullopt;
    setenv("JACK_DEFAULT_SERVER", ("lwnone" + std::to_string(getpid())).c_str(), 1);

    Nothing listener;
    CMidiSystem system;
    testing::internal::CaptureStderr();
    const bool opened = system.Open(lwtest::OnlyOn(CMidiSystemKind::Jack), listener);
    const std::string printed = testing::internal::GetCapturedStderr();
    before ? setenv("JACK_DEFAULT_SERVER", before->c_str(), 1) : unsetenv("JACK_DEFAULT_SERVER");

    EXPECT_FALSE(opened);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(system.Error(CMidiSystemKind::Jack), "MIDI input from JACK is off: no JACK server runs");
}
