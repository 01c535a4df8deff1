// Values typed into a CLAP host's parameter fields, through the real plug-in:
// what a person types lands on the value meant, every display text reads
// back to its value, and text that means no value is refused.

#include "formats/ClapHost.h"

#include <gtest/gtest.h>

#include <string>

using namespace lwtest;

namespace {

uint32_t Id(const char* code)
{
    return static_cast<uint32_t>(code[0]) << 24 | static_cast<uint32_t>(code[1]) << 16
        | static_cast<uint32_t>(code[2]) << 8 | static_cast<uint32_t>(code[3]);
}

struct Plugin {
    ClapHost host;
    const clap_plugin_t* p = host.Create("net.larkwell.effect");
    const clap_plugin_params_t* params = p ? ClapHost::Extension<clap_plugin_params_t>(p, CLAP_EXT_PARAMS) : nullptr;
    ~Plugin()
    {
        if (p)
            host.Destroy(p);
    }
    std::string Text(uint32_t id, double v) const
    {
        char text[128] = "?";
        return params->value_to_text(p, id, v, text, sizeof text) ? std::string(text) : std::string("(refused)");
    }
};

} // namespace

TEST(ClapTypedValues, TypedTextsLandOnTheValueMeant)
{
    Plugin x;
    ASSERT_NE(x.params, nullptr);
    const struct {
        const char* code;
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {"DeTi", "2.0 sec", 1.0, "2.00 sec"},
        {"DeTi", "2 s", 1.0, "2.00 sec"},
        {"ReTi", "1,5 sec", 0.375, " 1.5 sec"},
        {"StSl", "slew 0.5 s", 17.0 / 22.0, "0.50 SL sec"},
        {"Eq05", "3 dB", 0.625, "+3 dB"},
        {"Eq05", "-1", 11.0 / 24.0, "-1 dB"},
        {"DeMi", "-6 dB", 0.88, "-6 dB"},
        {"DeMi", "off", 0.0, "OFF"},
        {"PiSh", "+12", 1.0, "+12"},
        {"PiSh", "7", 7.0 / 12.0, "+7"},
        {"FoSh", "-2 st", 10.0 / 24.0, "-2"},
        {"VoMi", "40%", 0.4, "40 %"},
        {"ChMi", "50 %", 0.5, "50 %"},
        {"SiCl", "top 25 %", 14.5 / 22.0, "TOP 25 %"},
        {"MiMi", "ADD 50 % MUL 50 %", 5.0 / 22.0, "ADD 50 % MUL 50 %"},
        {"ChSp", "2.5 Hz", 0.5, " 2.5 Hz"},
        {"Voco", "robot", 2.0, "ROBOT"},
        {"ScSh", "Bb", 10.0, "A#"},
        {"PiCo", "ON", 1.0, "ON"},
        {"PiTr", "off", 0.0, "OFF"},
    };
    for (const auto& c : cases) {
        double value = -99;
        ASSERT_TRUE(x.params->text_to_value(x.p, Id(c.code), c.typed, &value)) << c.code << " \"" << c.typed << "\"";
        EXPECT_NEAR(value, c.value, 1e-5) << c.code << " \"" << c.typed << "\"";
        EXPECT_EQ(x.Text(Id(c.code), value), c.shown) << c.code << " \"" << c.typed << "\"";
    }
    for (const auto& [code, typed] : {std::pair{"DeMi", "loud"}, {"Eq05", "3 Hz"}, {"PiSh", "12 %"},
             {"DeTi", "2 sec 3"}, {"Voco", "2.5"}, {"StSl", ""}}) {
        double value = -99;
        EXPECT_FALSE(x.params->text_to_value(x.p, Id(code), typed, &value)) << code << " \"" << typed << "\"";
    }
    double value = -99;
    EXPECT_FALSE(x.params->text_to_value(x.p, Id("XXXX"), "1", &value));
    EXPECT_FALSE(x.params->text_to_value(x.p, Id("DeMi"), nullptr, &value));
}

TEST(ClapTypedValues, EveryDisplayTextReadsBackToItsValue)
{
    Plugin x;
    ASSERT_NE(x.params, nullptr);
    const uint32_t n = x.params->count(x.p);
    ASSERT_EQ(n, 57u);
    for (uint32_t i = 0; i < n; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(x.params->get_info(x.p, i, &info));
        // A knob's centre, the bands' 0 dB default, reads back as itself.
        if (info.id == Id("Eq05")) {
            double v = -99;
            ASSERT_TRUE(x.params->text_to_value(x.p, info.id, x.Text(info.id, 0.5).c_str(), &v));
            EXPECT_EQ(v, 0.5);
        }
        constexpr int kSteps = 500;
        for (int k = 0; k <= kSteps; ++k) {
            const double v = info.min_value + (info.max_value - info.min_value) * k / kSteps;
            const std::string shown = x.Text(info.id, v);
            double back = -99;
            ASSERT_TRUE(x.params->text_to_value(x.p, info.id, shown.c_str(), &back))
                << info.name << " at " << v << ": \"" << shown << "\"";
            EXPECT_GE(back, info.min_value);
            EXPECT_LE(back, info.max_value);
            ASSERT_EQ(x.Text(info.id, back), shown) << info.name << " at " << v;
        }
    }
}
