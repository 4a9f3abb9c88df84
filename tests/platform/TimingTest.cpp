/*
 * Checks Event waits: a timed wait fails after about its timeout, succeeds once another thread
 * sets the event, and a manual-reset event stays set until Reset.
 */
#include "platform/Event.h"
#include "platform/Tick.h"

#include <gtest/gtest.h>

#include <thread>

namespace sonavel {
namespace {

TEST(EventTest, TimedWaitReportsTimeoutAndSignal)
{
    Event event;
    const uint64_t before = TickMs64();
    EXPECT_FALSE(event.Wait(30));
    EXPECT_GE(TickMs64() - before, 29u);

    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(event.Wait(5000));
    setter.join();
    // Manual reset: stays signalled.
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, AutoResetReleasesOneWait)
{
    // These arguments give an event that starts signalled and clears after one successful wait.
    Event event(false, true);
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

} // namespace
} // namespace sonavel
