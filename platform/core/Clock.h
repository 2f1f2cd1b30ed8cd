#pragma once
// Every wait and every timestamp of the system goes through the current clock, so that tests can
// put a manual clock in its place: a seven-second settle then costs them nothing.

#include <cstdint>
#include <mutex>

namespace plat {

// Broken-down local wall-clock time.
struct LocalTime {
  int year = 0;
  int month = 0;        // 1..12
  int day = 0;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59 (60 in a leap second)
  int millisecond = 0;  // 0..999
  int dayOfWeek = 0;    // 0 = Sunday .. 6 = Saturday

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start; never goes back. 64 bits, so it never wraps.
  virtual uint64_t TickMs() = 0;
  virtual void SleepMs(uint64_t ms) = 0;
  virtual LocalTime Now() = 0;
};

// The real clocks: CLOCK_MONOTONIC, nanosleep and the local time zone.
class SystemClock final : public Clock {
 public:
  uint64_t TickMs() override;
  void SleepMs(uint64_t ms) override;
  LocalTime Now() override;
};

// Time that moves only when told to: SleepMs advances it at once (and yields a few microseconds of
// real time, so that the threads a sleeper waits for get to run). Safe to share between threads.
// Its wall clock is a civil time with no zone, running on with the ticks.
class ManualClock final : public Clock {
 public:
  // Starts at tick 0 on 2000-01-01 00:00:00.000 (a Saturday).
  ManualClock();
  uint64_t TickMs() override;
  void SleepMs(uint64_t ms) override;
  LocalTime Now() override;

  void Advance(uint64_t ms);
  void SetTick(uint64_t ms);
  // Sets the wall clock; dayOfWeek and out-of-range fields of the argument are ignored
  // (the fields are normalised as a calendar would).
  void SetLocalTime(const LocalTime& time);
  // Total time slept through this clock.
  uint64_t SleptMs();

 private:
  std::mutex mutex_;
  uint64_t tick_ = 0;
  int64_t wallMs_ = 0;  // milliseconds since 1970-01-01 00:00 civil time
  uint64_t slept_ = 0;
};

// The process-wide current clock (a SystemClock unless replaced).
Clock& CurrentClock();

// Puts a clock in place for its lifetime and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// Shorthands through the current clock.
inline uint64_t TickMs() { return CurrentClock().TickMs(); }
inline void SleepMs(uint64_t ms) { CurrentClock().SleepMs(ms); }
inline LocalTime LocalNow() { return CurrentClock().Now(); }

// Civil-calendar helpers (proleptic Gregorian, no time zone).
int64_t DaysFromCivil(int year, int month, int day);
LocalTime CivilFromMs(int64_t msSinceEpoch);

}  // namespace plat
