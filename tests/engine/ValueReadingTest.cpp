// Values a person types for a host parameter: the display texts read back to
// the values they show, numbers read in the display unit with or without it,
// and what is no value of the parameter is refused.

#include "engine/CSettings.h"
#include "engine/Parameters.h"
#include "engine/ValueReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace lw;

namespace {

// Converts a four-letter code to the 32-bit address that the reader and the settings take.
uint32_t Address(const char* code) { return static_cast<uint32_t>(FourCC(code)); }

// Gives the text the settings show for a host value at an address, so it can be compared with what
// the reader returns.
std::string Shown(const CSettings& s, uint32_t address, float v)
{
    return s.GetAudioUnitStringByParameterValue(address, v);
}

} // namespace

// Each case gives the value the reader must return for a typed text. Expected values follow the
// display laws in reverse: +3 dB on a band of ±12 dB is (3 + 12) / 24 = 15/24, and −3 semitones of
// FoSh is 0.5 − 3/24 = 0.375. Units, extra spaces, any case, a comma as the decimal point and a
// missing unit are accepted.
TEST(ValueReading, TypedTextsPerKindOfParameter)
{
    const CSettings s;
    // On the low side of the two-sided mixes a typed weight p reads as the x with (10 − 22x) / 10
    // = p, so MUL 50 % gives 5/22; the high side mirrors this with (22x − 12) / 10.
    const struct {
        const char* address;
        const char* typed;
        float value;
    } cases[] = {
        // times
        {"DeTi", "2.0 sec", 1.0f},
        {"DeTi", "2 s", 1.0f},
        {"DeTi", "  2,00sec ", 1.0f},
        {"DeTi", "0.01 sec", 0.0f},
        {"DeTi", "500 ms", std::sqrt(0.49f / 1.99f)}, // shown as 1.99 v^2 + 0.01
        {"ReTi", "3 s", 0.75f},
        {"ReTi", "3", 0.75f},
        {"StSl", "OFF", 0.5f},
        {"StSl", "2.00 SL sec", 1.0f},
        {"StSl", "1.00 ST sec", 0.0f},
        {"StSl", "slew 0.5 s", 17.0f / 22.0f}, // 2 e^2 = 0.5: e = 0.5
        {"StSl", "strobe 250 ms", 5.0f / 22.0f}, // e^2 = 0.25: e = -0.5
        // dB
        {"Eq05", "3 dB", 15.0f / 24.0f},
        {"Eq05", "+3", 15.0f / 24.0f},
        {"Eq05", "-12 dB", 0.0f},
        {"Eq05", "\xE2\x88\x92" "6 dB", 0.25f}, // typographic minus
        {"Eq05", "0 dB", 0.5f},
        {"AuGa", "+15 dB", 0.5f},
        {"DeMi", "-25 dB", 0.5f},
        {"DeMi", "0 dB", 1.0f},
        {"DeMi", "off", 0.0f},
        {"ReMi", "-inf dB", 0.0f},
        {"ReMi", "-15", 0.5f},
        // semitones
        {"PiSh", "+12", 1.0f},
        {"PiSh", "7", 7.0f / 12.0f},
        {"PiSh", "-5 st", -5.0f / 12.0f},
        {"PiSh", "+1 oct", 1.0f},
        {"PiSh", "0", 0.0f},
        {"FoSh", "+12", 1.0f},
        {"FoSh", "-3", 0.375f},
        {"FoSh", "1,5 semitones", 0.5625f},
        // percent
        {"VoMi", "50 %", 0.5f},
        {"VoMi", "50%", 0.5f},
        {"VoMi", "25", 0.25f},
        {"ChMi", "100 %", 1.0f},
        {"TrSk", "-100 %", 0.0f},
        {"TrSk", "0 %", 0.5f},
        {"TrSk", "+100 %", 1.0f},
        {"SiCl", "TOP 100 %", 1.0f},
        {"SiCl", "bottom 100%", 0.0f},
        {"NoCl", "OFF", 0.5f},
        {"MiMi", "ADDITIVE", 0.5f},
        {"MiMi", "multiplicative", 0.0f},
        {"MiMi", "MAXIMUM", 1.0f},
        {"MiMi", "ADD 50 % MUL 50 %", 5.0f / 22.0f},
        {"MiMi", "ADD 50 % MAX 50 %", 17.0f / 22.0f},
        {"ChSp", " 2.5 Hz", 0.5f},
        {"ChSp", "2,5hz", 0.5f},
        // codes and lists
        {"Voco", "DESIGNER TEST", 4.0f},
        {"Voco", "robot", 2.0f},
        {"Voco", "  Designer   Test ", 4.0f},
        {"Voco", "1", 1.0f},
        {"PiGe", "double", 2.0f},
        {"ScSh", "C#", 7.0f},
        {"ScSh", "f#", 6.0f},
        {"ScSh", "Eb", 9.0f},
        {"ScSh", "11", 11.0f},
        // on/off
        {"PiTr", "ON", 1.0f},
        {"PiTr", "off", 0.0f},
        {"PiCo", "1", 1.0f},
        {"PiCo", "yes", 1.0f},
        // beyond the range: the nearest end
        {"Eq05", "+20 dB", 1.0f},
        {"PiSh", "+48", 3.0f},
    };
    // ASSERT stops at a text the reader refuses, since there is then no value to compare; the
    // address and the text go into the message.
    for (const auto& c : cases) {
        const auto v = ParameterValueFromText(Address(c.address), c.typed);
        ASSERT_TRUE(v.has_value()) << c.address << " \"" << c.typed << "\"";
        EXPECT_NEAR(*v, c.value, 1e-5f) << c.address << " \"" << c.typed << "\"";
    }
    // The quietest level in dB is not off.
    const auto quietest = ParameterValueFromText(Address("DeMi"), "-50 dB");
    ASSERT_TRUE(quietest.has_value());
    EXPECT_EQ(Shown(s, Address("DeMi"), *quietest), "-50 dB");
}

// Refused texts include empty or blank input, a wrong or repeated unit, stray words, a sign parted
// from its number, exponents, nan and inf, a list index that is not whole or lies past the end, a
// two-sided value with no side or with both, and an unknown code.
TEST(ValueReading, RefusesWhatIsNoValueOfTheParameter)
{
    const struct {
        const char* address;
        const char* typed;
    } cases[] = {
        {"Eq05", ""}, {"Eq05", "   "}, {"Eq05", "3 Hz"}, {"Eq05", "dB"}, {"Eq05", "3 dB dB"},
        {"DeTi", "two seconds"}, {"DeTi", "2 sec 3"}, {"DeTi", "1.2.3"}, {"DeTi", "2 dB"},
        {"PiSh", "+ 12"}, {"PiSh", "12 %"}, {"PiSh", "1e3"}, {"PiSh", "nan"}, {"PiSh", "inf"},
        {"VoMi", "50 % %"}, {"VoMi", "half"}, {"StSl", "0.5"}, {"StSl", "SL ST 0.5"},
        {"MiMi", "ADD 50 % MUL 20 % MAX 30 %"}, {"MiMi", "50 %"}, {"NoCl", "TOP"}, {"NoCl", "LEFT 50 %"},
        {"Voco", "ROBOTIC"}, {"Voco", "2.5"}, {"Voco", "5"}, {"ScSh", "H"}, {"ScSh", "12"},
        {"PiTr", "maybe"}, {"DeMi", "-inf Hz"}, {"XXXX", "1"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParameterValueFromText(Address(c.address), c.typed).has_value())
            << c.address << " \"" << c.typed << "\"";
    // No value of a parameter beyond the 32-bit addresses.
    EXPECT_FALSE(ParameterValueFromText((uint64_t{1} << 32) | Address("DeMi"), "-6 dB").has_value());
    // A 200-digit number is refused, unlike a merely large value such as +20 dB or +48, which is
    // clamped to the nearest end.
    EXPECT_FALSE(ParameterValueFromText(Address("ReTi"), std::string(200, '1')).has_value());
}

// Every display text of every parameter, at values across the range and at
// random ones, reads back to a value that shows the same text; with pitch
// correction (whole octaves of pitch shift) and without.
TEST(ValueReading, EveryDisplayTextReadsBackToItsValue)
{
    // A fixed seed keeps the random values the same on each run, so a failure repeats.
    std::mt19937 rng(26);
    // Pitch correction changes the pitch shift's text to whole octaves, so both kinds of text must
    // read back.
    for (bool correction : {false, true}) {
        CSettings s;
        s.Enable_Scale = correction;
        for (const ParameterInfo& p : ParameterTable()) {
            const auto address = static_cast<uint32_t>(p.address);
            std::uniform_real_distribution<float> random(p.minValue, p.maxValue);
            constexpr int kSteps = 4000;
            // Indices 0 to 4000 step evenly from minValue to maxValue, with both ends included;
            // 4001 to 6000 draw 2000 random values in the range.
            for (int i = 0; i <= kSteps + 2000; ++i) {
                const float v = i <= kSteps ? p.minValue + (p.maxValue - p.minValue) * static_cast<float>(i) / kSteps
                                            : random(rng);
                const std::string shown = Shown(s, address, v);
                const auto back = ParameterValueFromText(address, shown);
                ASSERT_TRUE(back.has_value()) << p.name << " at " << v << ": \"" << shown << "\"";
                // The check is on the text rather than the value, because many values share one
                // text; the value read back only has to show that same text.
                ASSERT_EQ(Shown(s, address, *back), shown) << p.name << " at " << v << " read as " << *back;
            }
        }
    }
}

TEST(ValueReading, ValueTextsRoundToNearest)
{
    const CSettings s;
    const struct {
        const char* address;
        float value;
        const char* text;
    } cases[] = {
        {"Eq05", 0.5f - 0.99f / 24.0f, "-1 dB"}, // -0.99 dB
        {"Eq05", 0.5f + 0.99f / 24.0f, "+1 dB"},
        {"Eq05", 0.5f - 0.4f / 24.0f, "0 dB"},
        {"Eq05", 0.5f + 0.6f / 24.0f, "+1 dB"},
        {"ChMi", 0.996f, "100 %"},
        {"ChMi", 0.494f, "49 %"},
        {"ChMi", 0.496f, "50 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(s, Address(c.address), c.value), c.text) << c.address << " " << c.value;
    // A band's default reads back as itself.
    const auto v = ParameterValueFromText(Address("Eq05"), Shown(s, Address("Eq05"), 0.5f));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, 0.5f);
}
