/*
 * Checks that MakeTimeReport clamps the elapsed time to a known track length and adds the playlist
 * time before the entry.
 */
#include "engine/TimeReport.h"

#include <gtest/gtest.h>

namespace sonavel {
namespace {

TEST(TimeReportTest, HoldsAtTheTrackLengthAndAddsTheTimeBefore)
{
    struct Case {
        int32_t elapsed;
        int32_t length;
        int32_t before;
        int32_t inTrack;
        int32_t inPlaylist;
    };
    // In the first row, 205 elapsed is held at the length 200, and 200 + 30 gives 230 in the
    // playlist.
    const Case cases[] = {
        {205, 200, 30, 200, 230},
        {50, 200, 30, 50, 80},
        {12, 0, 30, 12, 30}, // unknown length: only the time before the entry
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TimeReport report = MakeTimeReport(c.elapsed, c.length, c.before);
        EXPECT_EQ(report.secondsInTrack, c.inTrack);
        EXPECT_EQ(report.secondsInPlaylist, c.inPlaylist);
    }
}

} // namespace
} // namespace sonavel
