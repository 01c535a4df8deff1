// Steps of a musical scale and the snapping of a sung pitch to its notes.

#include "dsp/pitch/CScaleConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace lw;

namespace {

constexpr std::array<bool, 12> kMajor = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
constexpr std::array<bool, 12> kPentatonic = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0};
constexpr std::array<bool, 12> kChromatic = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

} // namespace

TEST(CScaleConverter, SnapsToTheNearestNoteOfCMajor)
{
    CScaleConverter s;
    s.Set(kMajor);
    struct {
        float semitones;
        int step;
    } const cases[] = {
        {0.4f, 0},   // C
        {0.8f, 0},   // nearest is C#, not in the scale; below 1, so C before D
        {1.2f, 1},   // D is tried first
        {-0.6f, -1}, // B below C
        {0.5f, 0},   // rounds away from zero to C#, lies below it: C
        {-0.5f, -1}, // rounds to B
        {2.0f, 1},   {4.0f, 2},    {5.0f, 3},     {6.3f, 4},   {5.9f, 3}, {11.0f, 6},
        {12.0f, 7},  {-12.0f, -7}, {-13.2f, -8},  {25.0f, 15}, {-25.4f, -15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.iScaleFromfFull(c.semitones), c.step) << c.semitones;
}

TEST(CScaleConverter, StepsAndSemitonesRoundTripAcrossOctaves)
{
    for (const auto& scale : {kMajor, kPentatonic, kChromatic}) {
        CScaleConverter s;
        s.Set(scale);
        int notes = 0;
        for (bool b : scale)
            notes += b;
        ASSERT_EQ(s.Count(), notes);
        int previous = -1000;
        for (int step = -3 * notes; step <= 3 * notes; ++step) {
            const int semitone = s.iFullFromiScale(step);
            EXPECT_TRUE(s.IsInScale(semitone)) << step;
            EXPECT_EQ(s.iScaleFromiFull(semitone), step) << semitone;
            EXPECT_GT(semitone, previous) << step;
            EXPECT_EQ(s.iFullFromiScale(step + notes), semitone + 12) << step;
            previous = semitone;
        }
    }
    CScaleConverter s;
    s.Set(kMajor);
    EXPECT_EQ(s.iFullFromiScale(-1), -1);
    EXPECT_EQ(s.iScaleFromiFull(-1), -1);
    EXPECT_EQ(s.iFullFromiScale(-7), -12);
    EXPECT_EQ(s.iFullFromiScale(9), 16);
    for (int semitone : {-13, -11, -1, 1, 6, 13, 25})
        EXPECT_EQ(s.IsInScale(semitone), kMajor[((semitone % 12) + 12) % 12]) << semitone;
    // A semitone outside the scale gives its octave's first scale note.
    EXPECT_EQ(s.iScaleFromiFull(13), 7);
}

TEST(CScaleConverter, SnappingAlwaysLandsOnTheNearestScaleNote)
{
    CScaleConverter s;
    s.Set(kPentatonic);
    for (int k = -400; k <= 400; ++k) {
        const float x = static_cast<float>(k) * 0.05f + 0.013f;
        const int semitone = s.iFullFromiScale(s.iScaleFromfFull(x));
        float best = 1e9f;
        for (int c = -30; c <= 30; ++c)
            if (s.IsInScale(c))
                best = std::min(best, std::abs(static_cast<float>(c) - x));
        // Exactly the nearest; of two at the same distance either may win.
        EXPECT_LE(std::abs(static_cast<float>(semitone) - x), best + 1e-4f) << x;
    }
}

TEST(CScaleConverter, ResettingTheScaleLeavesNoStaleSteps)
{
    CScaleConverter s;
    s.Set(kChromatic);
    s.Set(kPentatonic);
    EXPECT_EQ(s.Count(), 5);
    for (int k = 5; k < 12; ++k)
        EXPECT_EQ(s.m_ifull[k], 0) << k;
    for (int n : {1, 3, 5, 6, 8, 10, 11})
        EXPECT_EQ(s.m_iscale[n], 0) << n;
    EXPECT_EQ(s.iFullFromiScale(5), 12);
}

TEST(CScaleConverter, EmptyScaleCountsPlainSemitones)
{
    CScaleConverter s;
    std::array<bool, 12> none{};
    s.Set(none);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.IsInScale(0));
    EXPECT_EQ(s.iScaleFromfFull(3.4f), 3);
    EXPECT_EQ(s.iScaleFromfFull(-2.5f), -3);
    // No octave of steps to divide by: steps are semitones.
    EXPECT_EQ(s.iFullFromiScale(5), 5);
    EXPECT_EQ(s.iFullFromiScale(-8), -8);
    EXPECT_EQ(s.iScaleFromiFull(7), 0);
}

TEST(CScaleConverter, NonFiniteOrHugePitchesAreDefined)
{
    CScaleConverter s;
    s.Set(kMajor);
    EXPECT_EQ(s.iScaleFromfFull(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_TRUE(s.IsInScale(s.iFullFromiScale(s.iScaleFromfFull(std::numeric_limits<float>::infinity()))));
    EXPECT_TRUE(s.IsInScale(s.iFullFromiScale(s.iScaleFromfFull(-1e12f))));
}
