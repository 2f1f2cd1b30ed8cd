/*
 * Runs the clock functions against a ManualClock, whose time moves when a test sleeps on it or
 * advances it, and against the real SystemClock. ScopedClock installs a clock for the free
 * functions TickMs and SleepMs and puts the former one back at the end of its block, so guards
 * must end in reverse order. The calendar functions behind the wall clock are compared with
 * gmtime_r.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Days of the week count from Sunday as 0, so Saturday, 1 January 2000, has 6.
plat::LocalTime Civil(int y, int mo, int d, int h, int mi, int s, int ms, int dow) {
  plat::LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.millisecond = ms;
  t.dayOfWeek = dow;
  return t;
}

// Waits the way the device code does: poll the tick count and sleep in small steps.
uint64_t SettleFor(uint64_t ms) {
  uint64_t start = plat::TickMs();
  int steps = 0;
  while (plat::TickMs() - start < ms) {
    plat::SleepMs(100);
    ++steps;
  }
  // The number of sleeps shows how the clock moved: on a manual clock each adds exactly 100 ms, so
  // 7000 ms take 70 steps.
  return static_cast<uint64_t>(steps);
}

}  // namespace

TEST(Clock, ManualClockWaitsCostNoRealTime) {
  plat::ManualClock manual;
  auto realStart = std::chrono::steady_clock::now();
  {
    plat::ScopedClock guard(manual);
    EXPECT_EQ(&plat::CurrentClock(), &manual);
    EXPECT_EQ(SettleFor(7000), 70u);
    plat::SleepMs(3'600'000);
  }
  // Measured with the standard library's clock, which the guard does not replace. More than an
  // hour of manual sleep must pass in under two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
  EXPECT_EQ(manual.TickMs(), 7000u + 3'600'000u);
  EXPECT_EQ(manual.SleptMs(), 7000u + 3'600'000u);
  EXPECT_NE(dynamic_cast<plat::SystemClock*>(&plat::CurrentClock()), nullptr) << "guard restores the system clock";
}

TEST(Clock, GuardsNestAndRestoreInOrder) {
  plat::Clock& system = plat::CurrentClock();
  plat::ManualClock a, b;
  a.SetTick(10);
  b.SetTick(20);
  {
    plat::ScopedClock ga(a);
    EXPECT_EQ(plat::TickMs(), 10u);
    {
      plat::ScopedClock gb(b);
      EXPECT_EQ(plat::TickMs(), 20u);
    }
    EXPECT_EQ(plat::TickMs(), 10u);
  }
  EXPECT_EQ(&plat::CurrentClock(), &system);
}

TEST(Clock, ManualWallClockRunsWithTheTicks) {
  plat::ManualClock clock;
  EXPECT_EQ(clock.Now(), Civil(2000, 1, 1, 0, 0, 0, 0, 6));
  clock.Advance(86'400'000 + 1);
  EXPECT_EQ(clock.Now(), Civil(2000, 1, 2, 0, 0, 0, 1, 0));

  // The day of the week in the time set is ignored and worked out again: 31 December 1999 is set
  // with 3 and read back as 5, a Friday. Fields out of range carry over, so 32 January at 25 hours
  // becomes 2 February at 1 hour.
  const struct {
    plat::LocalTime set;
    uint64_t advance;
    plat::LocalTime expected;
  } cases[] = {
      {Civil(2024, 2, 28, 23, 59, 59, 999, 0), 1, Civil(2024, 2, 29, 0, 0, 0, 0, 4)},
      {Civil(2023, 2, 28, 23, 59, 59, 999, 0), 1, Civil(2023, 3, 1, 0, 0, 0, 0, 3)},
      {Civil(2023, 12, 31, 23, 59, 59, 500, 0), 500, Civil(2024, 1, 1, 0, 0, 0, 0, 1)},
      {Civil(1999, 12, 31, 12, 0, 0, 0, 3), 0, Civil(1999, 12, 31, 12, 0, 0, 0, 5)},
      {Civil(2100, 2, 28, 10, 20, 30, 40, 0), 86'400'000, Civil(2100, 3, 1, 10, 20, 30, 40, 1)},
      {Civil(2024, 1, 32, 25, 0, 0, 0, 0), 0, Civil(2024, 2, 2, 1, 0, 0, 0, 5)},  // normalised
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set.year);
    clock.SetLocalTime(c.set);
    uint64_t tick = clock.TickMs();
    clock.SleepMs(c.advance);
    EXPECT_EQ(clock.Now(), c.expected);
    EXPECT_EQ(clock.TickMs(), tick + c.advance) << "setting the wall clock leaves the ticks alone";
  }
}

TEST(Clock, CivilCalendarAgreesWithGmtime) {
  EXPECT_EQ(plat::DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(plat::DaysFromCivil(1969, 12, 31), -1);
  EXPECT_EQ(plat::DaysFromCivil(2000, 3, 1), 11017);
  // From 1900 to 2200 in steps of 37 days, 19 minutes and 57 seconds, so the time of day and the
  // weekday shift from one sample to the next.
  for (int64_t seconds = -2'208'988'800; seconds < 7'258'118'400; seconds += 86'399 * 37 + 1234) {
    time_t t = static_cast<time_t>(seconds);
    struct tm tm {};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    // Before 1970 the milliseconds must still count upwards: second -1 gives -211 ms, which has to
    // read as 23:59:59.789 and not as a negative part.
    plat::LocalTime civil = plat::CivilFromMs(seconds * 1000 + 789);
    ASSERT_EQ(civil, Civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 789,
                           tm.tm_wday))
        << seconds;
    // Division in C++ rounds towards zero, so the negative branch rounds down by hand: second -1
    // gives -(86400 / 86400), day -1.
    ASSERT_EQ(plat::DaysFromCivil(civil.year, civil.month, civil.day), (seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400)));
  }
}

TEST(Clock, ManualClockIsSharedSafelyBetweenThreads) {
  plat::ManualClock clock;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) clock.SleepMs(3);
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads with 1000 sleeps of 3 ms make 12,000. An update lost between threads would leave the
  // sum short.
  EXPECT_EQ(clock.TickMs(), 12'000u);
}

TEST(Clock, SystemClock) {
  plat::SystemClock clock;
  uint64_t before = clock.TickMs();
  clock.SleepMs(20);
  EXPECT_GE(clock.TickMs() - before, 20u);

  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  plat::LocalTime t = clock.Now();
  EXPECT_EQ(t.year, tm.tm_year + 1900);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  int64_t days = plat::DaysFromCivil(t.year, t.month, t.day);
  // 1 January 1970, day 0, was a Thursday, hence the 4. The second step keeps days before it from
  // giving a negative remainder: day -5 gives -1, then 6.
  EXPECT_EQ(t.dayOfWeek, static_cast<int>(((days + 4) % 7 + 7) % 7));
}
