// The one table of scalar settings: every setting keeps its name, kind,
// range, default, preset key and host parameter, as listed before the table
// took over from the six places that spelt each setting.

#include "engine/SettingsFields.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace lw;

TEST(SettingsTable, EverySettingKeepsItsKeyRangeDefaultAndAddress)
{
    std::ifstream file(std::string(LARKWELL_SOURCE_DIR) + "/tests/engine/reference/SettingsTable.txt");
    ASSERT_TRUE(file.good());
    std::string expected, line;
    while (std::getline(file, line))
        if (!line.empty() && line[0] != '#')
            expected += line + "\n";

    const std::string listing = SettingsTableListing();
    std::istringstream want(expected), got(listing);
    std::string a, b;
    int row = 0;
    while (std::getline(want, a)) {
        ++row;
        ASSERT_TRUE(std::getline(got, b)) << "row " << row << " missing: " << a;
        EXPECT_EQ(b, a) << "row " << row;
    }
    EXPECT_FALSE(std::getline(got, b)) << "a row beyond the listing: " << b;
}
