// The views' numeric helpers: dial detents and the band-level colour ramp.

#include "view/CViewMath.h"

#include <gtest/gtest.h>

using namespace lw;

TEST(CViewMath, LevelColourRamp)
{
    const float ramp[][4] = {{-1, 0, 0, 0}, {0.125f, 0, 0, 0.5f}, {0.375f, 0.5f, 0, 0.5f},
                             {0.625f, 1, 0.5f, 0}, {2, 1, 1, 1}};
    for (const auto& c : ramp) {
        float r, g, b;
        CViewMath::GetDBColor(c[0], r, g, b);
        EXPECT_FLOAT_EQ(r, c[1]);
        EXPECT_FLOAT_EQ(g, c[2]);
        EXPECT_FLOAT_EQ(b, c[3]);
    }
}

TEST(CViewMath, Detents)
{
    int clicks = 0, bumps = 0;
    CViewMath::DV_GetBumps("3-2-3", clicks, bumps);
    EXPECT_EQ(clicks, 8);
    for (float v : {0.0f, 0.3f, 0.36f, 0.625f, 0.9f})
        EXPECT_TRUE(CViewMath::DV_Bumping(v, clicks, bumps, 0, 1)) << v;
    for (float v : {0.375f, 0.5f, 0.6f})
        EXPECT_FALSE(CViewMath::DV_Bumping(v, clicks, bumps, 0, 1)) << v;
    EXPECT_FLOAT_EQ(CViewMath::DV_Round(0.93f, clicks, bumps, 0, 1), 0.875f);
    EXPECT_FLOAT_EQ(CViewMath::DV_Round(0.45f, clicks, bumps, 0, 1), 0.45f);

    CViewMath::DV_GetBumps(nullptr, clicks, bumps);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(bumps, -1);
    EXPECT_EQ(CViewMath::DV_Flip(0.3f, 0, -1, 0, 1), 0.3f);
    EXPECT_FLOAT_EQ(CViewMath::DV_Flip(0.25f, 4, -1, 0, 1), 0.25f);
    EXPECT_NEAR(CViewMath::DV_Flip(0.3f, 4, -1, 0, 1), 0.2622f, 1e-4);
    // On a range narrower than one the curve works on the normalised position.
    EXPECT_NEAR(CViewMath::DV_Flip(0.65f, 4, -1, 0.5f, 0.9f), 0.5f + 0.4f * 0.375f, 0.01f);

    EXPECT_EQ(CViewMath::DV_String(0.249f, 12), "+3");
    EXPECT_EQ(CViewMath::DV_String(-0.5f, 24), "-12");
    EXPECT_EQ(CViewMath::DV_String(0.01f, 24), "0");
    EXPECT_EQ(CViewMath::DV_Int(2.5f, 0), 3);
}
