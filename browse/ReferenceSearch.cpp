/*
 * Walks folders for files that meet a query and works out the time ranges for its date condition.
 * WalkFolder sets up a Walker, which calls itself for each sub-folder and reports hits to the
 * sink. The sink is also asked, before each candidate is looked at, whether to go on; any answer
 * but that becomes a WalkEnd that unwinds every level at once. The date functions share MakeLocal
 * and leave it to mktime to put out-of-range fields right.
 */
#include "browse/ReferenceSearch.h"

#include <sys/stat.h>

#include <cctype>
#include <ctime>
#include <set>
#include <tuple>
#include <utility>

#include "platform/shell/FolderListing.h"

namespace browse {

namespace {

// The cast matters: toupper is undefined for negative char values, which UTF-8 bytes can be.
char Fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The extension as the path splitter gives it: from the last dot of the name, with the dot.
std::string_view ExtensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

class Walker {
 public:
  Walker(const SearchQuery& query, SearchSink& sink) : q_(query), sink_(sink) {
    pattern_ = q_.pattern.empty() ? std::string("*") : q_.pattern;
  }

  WalkEnd Walk(const std::string& folder) {
    struct stat st {};
    // A folder that is missing or cannot be looked up counts as finished without hits, not as an
    // error.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return WalkEnd::kDone;
    // stat follows links, so a link "a/loop" pointing at "a" yields the device and inode of "a"
    // again and the insert fails, which ends the recursion.
    if (!walked_.insert({st.st_dev, st.st_ino}).second) return WalkEnd::kDone;
    // Names first: only the files the pattern takes, and entries that may be folders, are looked up.
    std::vector<plat::FolderName> names;
    plat::ListFolderNames(folder, names);
    using Kind = plat::FolderName::Kind;
    for (const plat::FolderName& n : names) {
      if (!MatchesWildcard(pattern_, n.name)) continue;
      if (const WalkEnd stop = Pumped(); stop != WalkEnd::kDone) return stop;
      // Checked before the extension and date tests, so after 256 hits the next name that fits the
      // pattern ends the walk, even if it is a folder or an unaccepted file.
      if (sink_.HitCount() >= kMaxHits) {
        sink_.LimitReached(kMaxHits);
        return WalkEnd::kLimit;
      }
      if (n.kind == Kind::kDirectory || !Accepted(n.name)) continue;
      const plat::FindData e = plat::FindPath(folder + n.name);
      // The listing may not know an entry's kind, so folders are ruled out again here, after the
      // lookup.
      if (e.attributes == 0 || e.IsDirectory()) continue;
      if (q_.dated) {
        const int64_t t = LocalRoundTrip(e.lastWrite);
        if (t < q_.from || t >= q_.to) continue;
      }
      sink_.AddHit(folder + n.name);
    }
    if (!q_.subFolders) return WalkEnd::kDone;
    // Sub-folder names are not tested against the pattern: "*.jpg" still descends into "holiday".
    for (const plat::FolderName& n : names) {
      if (const WalkEnd stop = Pumped(); stop != WalkEnd::kDone) return stop;
      const bool directory = n.kind == Kind::kDirectory ||
                             (n.kind == Kind::kUnknown && plat::FindPath(folder + n.name).IsDirectory());
      if (directory) {
        const WalkEnd end = Walk(folder + n.name + "/");
        if (end != WalkEnd::kDone) return end;
      }
      if (sink_.HitCount() >= kMaxHits) return WalkEnd::kLimit;
    }
    return WalkEnd::kDone;
  }

 private:
  WalkEnd Pumped() {
    switch (sink_.Dispatch()) {
      case SearchSink::Pump::kAbort: return WalkEnd::kAborted;
      case SearchSink::Pump::kClosed: return WalkEnd::kClosed;
      case SearchSink::Pump::kGoOn: break;
    }
    return WalkEnd::kDone;
  }

  bool Accepted(std::string_view name) const {
    const std::string_view ext = ExtensionOf(name);
    for (const std::string& known : q_.extensions)
      if (SameIgnoringCase(ext, known)) return true;
    return false;
  }

  const SearchQuery& q_;
  SearchSink& sink_;
  std::string pattern_;
  std::set<std::pair<dev_t, ino_t>> walked_;
};

// isdst is 0 for standard time and -1 to let the system decide. Fields may lie outside their
// range, as day 0 does in PastMonths.
int64_t MakeLocal(int year, int month, int day, int h, int m, int s, int isdst) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = isdst;
  return static_cast<int64_t>(std::mktime(&tm));
}

std::tm LocalOf(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::localtime_r(&tt, &tm);
  return tm;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern.find('/') != std::string_view::npos || pattern.find('\\') != std::string_view::npos)
    return false;
  // Without this case a name that has no dot would fail, since the pattern's dot needs a partner.
  if (pattern == "*.*") return true;
  // Iterative match with one backtrack point for the last star.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. For
      // "a*c" and "abcc" the star first takes "b", then "bc", and the final "c" matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

WalkEnd WalkFolder(const SearchQuery& query, SearchSink& sink) {
  Walker walker(query, sink);
  std::string folder = query.folder;
  // Walk joins folder and name by plain concatenation, so the separator must be there.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return walker.Walk(folder);
}

int64_t LocalRoundTrip(int64_t t) {
  std::tm tm = LocalOf(t);
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

DateRange PastDays(int64_t now, int days) {
  const std::tm today = LocalOf(now);
  DateRange r;
  r.to = MakeLocal(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 23, 59, 59, -1);
  // One day runs from yesterday 23:59:59 up to today 23:59:59 when the clocks do not change; zero
  // days give an empty range.
  r.from = r.to - int64_t{days} * 24 * 3600;
  return r;
}

DateRange PastMonths(int64_t now, int months) {
  const std::tm today = LocalOf(now);
  DateRange r;
  const int year = today.tm_year + 1900, month = today.tm_mon + 1;
  r.to = MakeLocal(year, month, today.tm_mday, 23, 59, 59, -1);
  int y = year - months / 12;
  int m = month - months % 12;
  // Borrows a year when the month would fall to zero or below. From 15 February 2024 back 3
  // months, m is -1, becomes 11 of 2023, and the range starts on 14 November at 23:59:59.
  if (month <= months % 12) {
    m += 12;
    --y;
  }
  r.from = MakeLocal(y, m, today.tm_mday - 1, 23, 59, 59, 0);
  return r;
}

DateRange PickedDates(int y1, int m1, int d1, int y2, int m2, int d2) {
  if (std::make_tuple(y1, m1, d1) > std::make_tuple(y2, m2, d2)) {
    std::swap(y1, y2);
    std::swap(m1, m2);
    std::swap(d1, d2);
  }
  return {MakeLocal(y1, m1, d1, 0, 0, 0, 0), MakeLocal(y2, m2, d2, 23, 59, 59, -1)};
}

bool ParseCount(std::string_view text, int& value) {
  // Nine digits at most keep the sum within an int. The value is written only on success, so
  // callers keep their old count otherwise.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

}  // namespace browse
