/*
 * Turns elapsed seconds into track and play-order times: 250 elapsed, length 240, 600 before gives
 * 240 and 840.
 */
#include "engine/TimeReport.h"

#include <algorithm>

namespace sonavel {

TimeReport MakeTimeReport(int32_t elapsedSeconds, int32_t currentLength, int32_t secondsBefore)
{
    if (currentLength == 0) {
        return {elapsedSeconds, secondsBefore};
    }
    const int32_t inTrack = std::min(elapsedSeconds, currentLength);
    return {inTrack, secondsBefore + inTrack};
}

} // namespace sonavel
