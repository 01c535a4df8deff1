// Every host parameter's value texts, and what the reader makes of them and of
// a set of typed texts, held against a listing kept from before the texts came
// from the settings table: a host shows and reads every value as it did.
// LARKWELL_WRITE_REFERENCE=1 rewrites the listing instead of comparing.

#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/ValueReading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace lw;

namespace {

std::string G9(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string Read(int32_t address, const std::string& text)
{
    const auto v = ParameterValueFromText(static_cast<uint32_t>(address), text);
    return v ? G9(*v) : "none";
}

// One text of each kind the reader knows, and a few it must refuse.
constexpr const char* kTyped[] = {"0", "1", "3", "-7", "+5", "12.5", "50 %", "-30 %", "3 dB", "-12 dB", "-INF dB",
    "OFF", "2 s", "250 ms", "1.5 sec", "2.5 Hz", "TOP 30 %", "30 % bottom", "ADD 70 % MUL 30 %", "MAX 40 %",
    "ST 250 ms", "slew 0.5 s", "+7 st", "-1 oct", "50 cents", "yes", "No", "Eb", "F#", "ROBOT", "designer test",
    "reverse", "12 dB %", "abc", "1.2.3", ""};

std::string Listing()
{
    std::string text;
    for (const ParameterInfo& p : ParameterTable()) {
        const std::string name = FourCCString(p.address);
        // The bands share one law: the first and the last stand for them.
        if (name.starts_with("Eq") && name != "Eq00" && name != "Eq23")
            continue;
        // Only the pitch shift's text follows the pitch correction.
        for (bool scale : {false, true}) {
            if (scale && name != "PiSh")
                continue;
            CSettings s;
            s.Init();
            s.Enable_Scale = scale;
            const float def = s.GetAudioUnitValueByParameter(static_cast<uint32_t>(p.address));
            std::string row = name + (scale ? " scale" : "") + " default " + G9(def) + ":";
            for (int i = 0; i <= 24; ++i) {
                const float v = p.minValue + (p.maxValue - p.minValue) * static_cast<float>(i) / 24.0f;
                const std::string shown = s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(p.address), v);
                text += name + (scale ? " scale " : " ") + G9(v) + " | " + shown + " | " + Read(p.address, shown) + "\n";
            }
            text += row + " " + s.GetAudioUnitStringByParameterValue(static_cast<uint32_t>(p.address), def) + "\n";
        }
        for (const char* typed : kTyped)
            text += name + " typed '" + typed + "' | " + Read(p.address, typed) + "\n";
    }
    return text;
}

} // namespace

TEST(ValueTextListing, EveryParameterShowsAndReadsItsValuesAsBefore)
{
    const std::string path = std::string(LARKWELL_SOURCE_DIR) + "/tests/engine/reference/ValueTexts.txt";
    const std::string listing = Listing();
    if (std::getenv("LARKWELL_WRITE_REFERENCE")) {
        std::ofstream(path) << listing;
        GTEST_SKIP() << "listing written to " << path;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file.good());
    std::istringstream got(listing);
    std::string a, b;
    int row = 0;
    while (std::getline(file, a)) {
        ++row;
        ASSERT_TRUE(std::getline(got, b)) << "row " << row << " missing: " << a;
        EXPECT_EQ(b, a) << "row " << row;
    }
    EXPECT_FALSE(std::getline(got, b)) << "a row beyond the listing: " << b;
}
