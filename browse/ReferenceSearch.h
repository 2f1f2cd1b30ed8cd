#pragma once
// The file search's folder walk and its date conditions, without a window system. The walk lists
// a folder's matching files first (listing order), then each sub-folder's, depth first; a file is
// a hit when its name matches the pattern by wildcards, its extension is one of those accepted and,
// with a date range, its modification time lies in [from, to). A folder already walked (same
// device and inode, as through a symbolic link back up the tree) is not walked again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browse {

// The wildcard rules of the programs' file lookups: '*' any run, '?' one character, case ignored
// (ASCII), "*.*" every name; a pattern holding a separator matches nothing.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

struct SearchQuery {
  std::string folder;                   // ends with a separator
  std::string pattern = "*";            // empty means "*"
  std::vector<std::string> extensions;  // with the dot, compared ignoring case
  bool subFolders = false;
  bool dated = false;
  int64_t from = 0;  // seconds, inclusive
  int64_t to = 0;    // seconds, exclusive
};

// What the walk asks of its owner between directory entries.
class SearchSink {
 public:
  enum class Pump { kGoOn, kAbort, kClosed };
  virtual ~SearchSink() = default;
  // Lets pending input run; says whether the walk is stopped or its window closed.
  virtual Pump Dispatch() = 0;
  virtual int HitCount() const = 0;
  virtual void AddHit(const std::string& path) = 0;
  // One more entry came after the last hit the walk keeps.
  virtual void LimitReached(int limit) = 0;
};

enum class WalkEnd { kDone, kAborted, kLimit, kClosed };

constexpr int kMaxHits = 256;

WalkEnd WalkFolder(const SearchQuery& query, SearchSink& sink);

// A time in seconds as the condition compares it: local calendar time and back (daylight saving
// decided by the system).
int64_t LocalRoundTrip(int64_t t);

// The date conditions' ranges, [from, to) in seconds, for the local time now.
struct DateRange {
  int64_t from = 0;
  int64_t to = 0;
};
// Today 23:59:59 back `days` whole days.
DateRange PastDays(int64_t now, int days);
// Today 23:59:59; its day before moved back `months` months at 23:59:59 standard time (day 0 of a
// month is the last day of the month before).
DateRange PastMonths(int64_t now, int months);
// Two picked dates (year, month, day), in either order: the earlier at 00:00:00 standard time,
// the later at 23:59:59.
DateRange PickedDates(int y1, int m1, int d1, int y2, int m2, int d2);
// At least one character and only decimal digits; false otherwise.
bool ParseCount(std::string_view text, int& value);

}  // namespace browse
