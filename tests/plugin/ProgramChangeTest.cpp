// A program change picks a preset from the unit's library, in the order the
// screen lists it.

#include "support/UnitHarness.h"

#include <gtest/gtest.h>

using namespace lw;

TEST(UnitMidi, ProgramChangeSelectsThePresetAtThatPlaceInTheList)
{
    lwtest::UnitHarness h;
    CSettings& settings = h.unit->Settings;
    auto programChange = [&](int program) {
        h.engine().HandleMidiEvent(0xC0, static_cast<uint8_t>(program), 0, kMidiSourceHost);
    };
    const std::vector<std::string> listed = h.unit->presetsListedIDs();
    ASSERT_GT(listed.size(), 5u) << "the factory presets";
    programChange(5);
    CMainQueue::Get().Pump();
    EXPECT_EQ(settings.Preset_ID.value_or(""), listed[5]);
    EXPECT_FALSE(settings.curset_Modified);

    const CSettings before = settings;
    programChange(127); // beyond the list
    CMainQueue::Get().Pump();
    EXPECT_TRUE(settings == before);
}
