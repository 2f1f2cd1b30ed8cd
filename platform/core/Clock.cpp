/*
 * Supplies time through a replaceable clock and converts between dates and day counts. A
 * process-wide atomic slot points at the system clock until a ScopedClock swaps in another, which
 * it takes out again when it ends. ManualClock moves only when it is slept on, advanced or set,
 * with one mutex over its counters, and uses the date conversions for its wall time.
 */
#include "platform/core/Clock.h"

#include <errno.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

// A function-local static is built on first use, so the slot also works during the start-up of
// other static objects. It holds a plain pointer and owns no clock.
std::atomic<Clock*>& CurrentSlot() {
  static std::atomic<Clock*> slot{&TheSystemClock()};
  return slot;
}

// C++ division rounds toward zero; this rounds down, so -1 by 7 gives -1 and not 0. Dates before
// 1970 depend on it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Howard Hinnant's days_from_civil: days since 1970-01-01; months outside 1..12 roll the year.
int64_t DaysFromCivil(int year, int month, int day) {
  // Month 0 of 2000 becomes month 12 of 1999.
  int64_t y = year + FloorDiv(month - 1, 12);
  int64_t m = month - 1 - FloorDiv(month - 1, 12) * 12 + 1;
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 moves the origin to 1970. For 2000-01-01, era 4 and doe
  // 146037 give 584388 + 146037 - 719468 = 10957.
  return era * 146097 + doe - 719468;
}

LocalTime CivilFromMs(int64_t msSinceEpoch) {
  // Rounding down keeps msOfDay from 0 to 86399999: -1 ms is day -1 at 23:59:59.999.
  int64_t days = FloorDiv(msSinceEpoch, kMsPerDay);
  int64_t msOfDay = msSinceEpoch - days * kMsPerDay;
  LocalTime t;
  t.dayOfWeek = static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
  int64_t z = days + 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before the division. The last day of an era, 146096,
  // gives 145999 / 365 = 399 and not 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  t.year = static_cast<int>(yoe + era * 400 + (m <= 2));
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  return t;
}

uint64_t SystemClock::TickMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The monotonic clock does not jump when the wall time is set, so differences between ticks stay
  // usable.
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
}

void SystemClock::SleepMs(uint64_t ms) {
  struct timespec left;
  left.tv_sec = static_cast<time_t>(ms / 1000);
  left.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
  // An interrupted nanosleep stores the remaining time in left, so the next round sleeps only the
  // rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalTime SystemClock::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &tm);
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
  t.dayOfWeek = tm.tm_wday;
  return t;
}

ManualClock::ManualClock() : wallMs_(DaysFromCivil(2000, 1, 1) * kMsPerDay) {}

uint64_t ManualClock::TickMs() {
  std::lock_guard lock(mutex_);
  return tick_;
}

void ManualClock::SleepMs(uint64_t ms) {
  {
    // The block ends the lock before the real pause below, so other threads can use the clock
    // meanwhile.
    std::lock_guard lock(mutex_);
    tick_ += ms;
    wallMs_ += static_cast<int64_t>(ms);
    slept_ += ms;
  }
  // A thread that waits for another one in a loop of short sleeps would otherwise use up its whole
  // time limit before the other thread ran once on a loaded machine: give it a moment of real time.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
}

LocalTime ManualClock::Now() {
  std::lock_guard lock(mutex_);
  return CivilFromMs(wallMs_);
}

void ManualClock::Advance(uint64_t ms) {
  std::lock_guard lock(mutex_);
  tick_ += ms;
  // slept_ is left alone, so SleptMs counts only time passed through SleepMs.
  wallMs_ += static_cast<int64_t>(ms);
}

void ManualClock::SetTick(uint64_t ms) {
  std::lock_guard lock(mutex_);
  // Only the tick changes; the wall time stays as it was.
  tick_ = ms;
}

void ManualClock::SetLocalTime(const LocalTime& time) {
  int64_t ms = DaysFromCivil(time.year, time.month, 1) * kMsPerDay;
  // The day is added as an offset from the first of the month, so 32 January becomes 1 February.
  ms += (static_cast<int64_t>(time.day) - 1) * kMsPerDay;
  ms += static_cast<int64_t>(time.hour) * 3'600'000 + static_cast<int64_t>(time.minute) * 60'000 +
        static_cast<int64_t>(time.second) * 1000 + time.millisecond;
  std::lock_guard lock(mutex_);
  wallMs_ = ms;
}

uint64_t ManualClock::SleptMs() {
  std::lock_guard lock(mutex_);
  return slept_;
}

Clock& CurrentClock() { return *CurrentSlot().load(std::memory_order_acquire); }

// The clock passed in must outlive this scope, and nested scopes must end in reverse order, since
// each puts back the pointer it found.
ScopedClock::ScopedClock(Clock& clock) : previous_(CurrentSlot().exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { CurrentSlot().store(previous_, std::memory_order_release); }

}  // namespace plat
