// Listing the libraries needs no MIDI and no JACK: with no JACK server
// running, the listings print nothing on stderr.

#include "support/RenderFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

class QuietListings : public lwtest::RenderFixture {};

TEST_F(QuietListings, PresetsAndSamplesAreListedWithNothingOnStderrWhenNoJackServerRuns)
{
    const lwtest::ScopedEnv noServer("JACK_DEFAULT_SERVER", "lwnone" + std::to_string(getpid()));
    for (const char* listing : {"--list-presets", "--list-samples"}) {
        std::string out, err;
        EXPECT_EQ(Run(listing, out, err), 0) << listing << ": " << err;
        EXPECT_EQ(err, "") << listing;
        EXPECT_NE(out, "") << listing;
    }
}
