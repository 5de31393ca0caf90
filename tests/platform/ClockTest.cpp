#include "platform/Clock.h"
#include "platform/testing/FakeClock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockIsInstalledWhileAliveAndMovesOnlyByHand) {
    const std::int64_t before = Clock::current().nowMicros();
    {
        FakeClock fake(1'700'000'000'123'456);
        EXPECT_EQ(Clock::current().nowMicros(), 1'700'000'000'123'456);
        EXPECT_EQ(Clock::current().nowMillis(), 1'700'000'000'123);
        fake.advanceMillis(2);
        EXPECT_EQ(Clock::current().nowMillis(), 1'700'000'000'125);
    }
    // Back on the system clock once the fake is gone.
    EXPECT_GE(Clock::current().nowMicros(), before);
}

TEST(Clock, MillisecondsAreFlooredBeforeTheEpochToo) {
    FakeClock fake(-1);
    EXPECT_EQ(Clock::current().nowMillis(), -1);
    fake.setMicros(-1000);
    EXPECT_EQ(Clock::current().nowMillis(), -1);
    fake.setMicros(-1001);
    EXPECT_EQ(Clock::current().nowMillis(), -2);
}
