// --keys with the instrument: it sounds only while keys are down, so the
// keys are held from the first frame to the last; the effects latch them.

#include "support/RenderFixture.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using InstrumentRender = lwtest::RenderFixture;

TEST_F(InstrumentRender, KeysSoundAtTheirPitchForTheWholeRender)
{
    // The instrument has no voice input: the file only says how long.
    const std::string in = WriteMono("silence.wav", std::vector<float>(2 * 44100, 0.0f), 44100);
    const struct {
        const char* kind;
        int key;
        double hz;
    } cases[] = {{"aumu", 57, 220.0}, {"aumu", 45, 110.0}, {"aumu", 69, 440.0}, {"aufx", 57, 220.0}};
    for (const auto& c : cases) {
        std::string err;
        const std::string args = std::string("-q --kind ") + c.kind + " --set Voco=4 --keys " + std::to_string(c.key);
        ASSERT_EQ(Run(args + " " + in + " " + Path("out.wav"), err), 0) << err;
        const std::vector<float> left = Left(Path("out.wav"));
        ASSERT_EQ(left.size(), 2u * 44100);
        const size_t quarter = 11025;
        const double early = lwtest::Rms(left.data() + quarter, quarter);
        const double late = lwtest::Rms(left.data() + left.size() - quarter, quarter);
        EXPECT_GT(lwtest::Db(early), -30.0) << args;
        EXPECT_NEAR(lwtest::Db(late / early), 0.0, 3.0) << args << ": the key is still down at the end";
        EXPECT_NEAR(lwtest::EstimatePitch(left.data() + quarter, 2 * quarter, 44100), c.hz, c.hz * 0.01) << args;
    }
    // No key: the instrument stays silent.
    std::string err;
    ASSERT_EQ(Run("-q --kind aumu --set Voco=4 --keys '' " + in + " " + Path("none.wav"), err), 0) << err;
    EXPECT_EQ(lwtest::Peak(Left(Path("none.wav"))), 0.0f);
}
