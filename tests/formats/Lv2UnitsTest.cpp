// The units an LV2 host reads from the description: a control whose port
// value is in a unit says which; the knobs whose port value is a position
// 0 ... 1 (as saved projects hold it) say none, so no host shows a position
// as seconds or dB.

#include "formats/Lv2Host.h"

#include <gtest/gtest.h>

#include <lv2/units/units.h>

#include <string>

using namespace lwtest;

namespace {

// The units:unit of a plug-in's port, or "" when it has none.
std::string PortUnit(const LilvWorld* world, const LilvPlugin* plugin, const char* symbol)
{
    LilvNode* sym = lilv_new_string(const_cast<LilvWorld*>(world), symbol);
    LilvNode* unit = lilv_new_uri(const_cast<LilvWorld*>(world), LV2_UNITS__unit);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, sym);
    std::string uri = port ? "" : "(no port)";
    if (port) {
        LilvNodes* values = lilv_port_get_value(plugin, port, unit);
        if (values && lilv_nodes_size(values) > 0)
            uri = lilv_node_as_uri(lilv_nodes_get_first(values));
        lilv_nodes_free(values);
    }
    lilv_node_free(unit);
    lilv_node_free(sym);
    return uri;
}

} // namespace

TEST(Lv2Bundle, ControlsGiveTheUnitOfTheirPortValue)
{
    Lv2World world;
    for (const char* uri : {"https://larkwell.net/lv2/effect", "https://larkwell.net/lv2/music-effect",
             "https://larkwell.net/lv2/instrument"}) {
        const LilvPlugin* plugin = world.Plugin(uri);
        ASSERT_NE(plugin, nullptr) << uri;
        // Pitch Shift's port value is in octaves (-3 ... 3).
        EXPECT_EQ(PortUnit(world.world, plugin, "PiSh"), LV2_UNITS__oct) << uri;
        for (const char* knob : {"DeTi", "DeMi", "ReTi", "Eq05", "AuGa", "ChSp", "VoMi", "FoSh"})
            EXPECT_EQ(PortUnit(world.world, plugin, knob), "") << uri << " " << knob;
        EXPECT_EQ(PortUnit(world.world, plugin, "latency"), LV2_UNITS__frame) << uri;
    }
}
