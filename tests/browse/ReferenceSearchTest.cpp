// The file search's folder walk over real folders (order, patterns, extensions, dates, the hit
// limit, stopping, link loops, agreement with find) and its date conditions.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "browse/ReferenceSearch.h"

namespace browse {
namespace {

namespace fs = std::filesystem;

// Runs WalkFolder over real files and records in a Sink what the walk reports. The Sink also
// steers the walk, because the value its Dispatch returns can end it at a chosen call. WalkTest
// builds a tree below its own root and compares hits by their path relative to it. The remaining
// tests need no folders: they check name patterns, date ranges in a fixed time zone and the
// parsing of counts.
class Sink : public SearchSink {
 public:
  // Calls are counted from 1, so a stopAfter of 2 ends the walk at the second call, and the
  // default of -1 never matches.
  Pump Dispatch() override { return ++dispatches == stopAfter ? stopAs : Pump::kGoOn; }
  int HitCount() const override { return static_cast<int>(hits.size()); }
  void AddHit(const std::string& path) override { hits.push_back(path); }
  void LimitReached(int limit) override { limits.push_back(limit); }
  std::vector<std::string> hits;
  // Stays empty unless the walk reports the limit, so it tells both whether and how often that
  // happened.
  std::vector<int> limits;
  int dispatches = 0;
  int stopAfter = -1;
  Pump stopAs = Pump::kAbort;
};

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("kelda_walk_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run under the same name would count as hits.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // Creates the parent folders too. An mtime of 0 means to leave the file's time as it is, so the
  // epoch itself cannot be set this way.
  void Touch(const std::string& rel, int64_t mtime = 0) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    // The stream is closed here, before the time is set, so that a late write cannot change the
    // time again.
    std::ofstream(p) << "x";
    if (mtime) {
      utimbuf t{static_cast<time_t>(mtime), static_cast<time_t>(mtime)};
      ::utime(p.c_str(), &t);
    }
  }
  SearchQuery Query(const std::string& pattern, bool sub) const {
    SearchQuery q;
    // The folder is given with its trailing slash, and the extensions in capitals with their dot.
    q.folder = root_.string() + "/";
    q.pattern = pattern;
    q.extensions = {".TIF", ".BMP", ".JPG"};
    q.subFolders = sub;
    return q;
  }
  std::vector<std::string> Rel(const std::vector<std::string>& hits) const {
    std::vector<std::string> out;
    // The extra 1 skips the slash after the root.
    for (const std::string& h : hits) out.push_back(h.substr(root_.string().size() + 1));
    return out;
  }
  fs::path root_;
};

TEST(WildcardTest, MatchesAsTheFileLookups) {
  // "*.*" takes a name without a dot, while an empty pattern takes nothing. A pattern with a slash
  // never matches, not even the same text. "*b*b" on "abxb" works only if the last star can reach
  // past the first b.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "a.tif", true},       {"*.*", "noext", true},     {"*.TIF", "x.tif", true},
      {"?.tif", "ab.tif", false}, {"a?c*", "AbCdef", true},   {"*b*b", "abxb", true},
      {"*.tif", "x.tiff", false}, {"a*/b", "a/b", false},     {"sub/*", "x", false},
      {"", "x", false},           {"フォ*", "フォルダ.bmp", true}, {"**a", "bba", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(WalkTest, StartFolderFirstThenSubFoldersDepthFirstInNameOrder) {
  for (const char* f : {"b.tif", "A.bmp", "notes.txt", "z/1.tif", "c/d/2.jpg", "c/3.TIF", "c/e/4.tif", "noext"})
    Touch(f);
  Sink flat;
  // An empty pattern in a query means all names, unlike in the matcher itself. notes.txt and noext
  // drop out by their extension.
  EXPECT_EQ(WalkFolder(Query("", false), flat), WalkEnd::kDone);
  EXPECT_EQ(Rel(flat.hits), (std::vector<std::string>{"A.bmp", "b.tif"}));
  Sink deep;
  EXPECT_EQ(WalkFolder(Query("*", true), deep), WalkEnd::kDone);
  // The files of c come before its sub folders d and e, and all of c comes before z.
  EXPECT_EQ(Rel(deep.hits), (std::vector<std::string>{"A.bmp", "b.tif", "c/3.TIF", "c/d/2.jpg", "c/e/4.tif", "z/1.tif"}));
  Sink slash;
  WalkFolder(Query("c/*", true), slash);
  EXPECT_TRUE(slash.hits.empty());
}

TEST_F(WalkTest, LinkLoopEndsWithEachFileOnce) {
  Touch("a.tif");
  Touch("sub/b.tif");
  // The link "up" leads back to the root, and "again" is a second way into sub.
  fs::create_directory_symlink(root_, root_ / "sub" / "up");
  fs::create_directory_symlink(root_ / "sub", root_ / "again");
  Sink sink;
  EXPECT_EQ(WalkFolder(Query("*", true), sink), WalkEnd::kDone);
  // In name order "again" is entered first, so b.tif is listed under that path. When the walk
  // reaches sub, that folder has already been seen and is skipped, as is the root behind "up".
  EXPECT_EQ(Rel(sink.hits), (std::vector<std::string>{"a.tif", "again/b.tif"}));
}

TEST_F(WalkTest, LinksCountAsWhatTheyPointTo) {
  Touch("real/x.tif");
  fs::create_symlink(root_ / "real" / "x.tif", root_ / "link.tif");
  fs::create_symlink(root_ / "missing.tif", root_ / "dangling.tif");
  fs::create_directory(root_ / "folder.tif");  // a folder with a known extension is no hit
  Sink sink;
  EXPECT_EQ(WalkFolder(Query("*", true), sink), WalkEnd::kDone);
  // A linked file is listed under the link's own name as well as its real one, so only folders are
  // kept from being walked twice. The dangling link leads to no file and gives no hit.
  EXPECT_EQ(Rel(sink.hits), (std::vector<std::string>{"link.tif", "real/x.tif"}));
}

TEST_F(WalkTest, StopsAtTheLimitAndTellsWhenOneMoreComes) {
  char name[32];
  for (int i = 0; i < 256; ++i) {
    std::snprintf(name, sizeof name, "s/f%03d.tif", i);
    Touch(name);
  }
  Sink exact;
  EXPECT_EQ(WalkFolder(Query("*", true), exact), WalkEnd::kLimit);
  EXPECT_EQ(exact.hits.size(), 256u);
  // With exactly 256 files the walk ends with kLimit, but nothing was left out and LimitReached is
  // not called.
  EXPECT_TRUE(exact.limits.empty());
  Touch("s/g.tif");
  // A second surplus file in another folder: the limit must still be reported only once.
  Touch("t/h.tif");
  Sink more;
  EXPECT_EQ(WalkFolder(Query("*", true), more), WalkEnd::kLimit);
  EXPECT_EQ(more.hits.size(), 256u);
  EXPECT_EQ(more.limits, std::vector<int>{256});
}

TEST_F(WalkTest, AbortAndCloseEndTheWalk) {
  for (const char* f : {"a.tif", "b.tif", "c/d.tif"}) Touch(f);
  for (const SearchSink::Pump how : {SearchSink::Pump::kAbort, SearchSink::Pump::kClosed}) {
    Sink sink;
    sink.stopAfter = 2;
    sink.stopAs = how;
    EXPECT_EQ(WalkFolder(Query("*", true), sink),
              how == SearchSink::Pump::kAbort ? WalkEnd::kAborted : WalkEnd::kClosed);
    // The second call to Dispatch comes after a.tif was added and before b.tif.
    EXPECT_EQ(Rel(sink.hits), std::vector<std::string>{"a.tif"});
  }
}

TEST_F(WalkTest, DateRangeIncludesItsStartAndExcludesItsEnd) {
  const DateRange r = PickedDates(2024, 3, 10, 2024, 3, 1);  // later date first: swapped
  Touch("start.tif", r.from);
  Touch("before.tif", r.from - 1);
  Touch("last.tif", r.to - 1);
  Touch("end.tif", r.to);  // 23:59:59 of the last day
  SearchQuery q = Query("*", false);
  // The two times are set together with this flag, which makes the query a dated one.
  q.dated = true;
  q.from = r.from;
  q.to = r.to;
  Sink sink;
  WalkFolder(q, sink);
  // A file stamped exactly at the range's end is no hit, so the last day's final second falls
  // outside.
  EXPECT_EQ(Rel(sink.hits), (std::vector<std::string>{"last.tif", "start.tif"}));
}

TEST_F(WalkTest, HitsEqualFindsForThePatterns) {
  const char* files[] = {"a1.tif", "A2.TIF", "ab.bmp", "b/ab.jpg", "b/c/xab.tif", "b/c/ab.txt",
                         "d/aB.Tif", "d/e/f/abc.jpg", "d/e/q.jpg", "tif", "b/.tif"};
  for (const char* f : files) Touch(f, 1700000000);
  Touch("d/new.tif", 1710000000);
  const char* patterns[] = {"*.tif", "a*", "?b*.*", "*b*", "*"};
  for (const char* pattern : patterns) {
    Sink sink;
    WalkFolder(Query(pattern, true), sink);
    // The quotes keep the shell from expanding the pattern before find sees it.
    const std::string cmd = "find '" + root_.string() + "' -type f -iname '" + pattern + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> expected;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string path(line);
      // Drops the line break that fgets keeps.
      path.pop_back();
      // The extension runs from the name's last dot, a leading one included (".tif" is one).
      const std::string name = fs::path(path).filename().string();
      // The extension() of the filesystem library is empty for a name like ".tif", so the last dot
      // is looked up by hand. The file "tif" has no dot and is no hit.
      const size_t dot = name.rfind('.');
      std::string ext = dot == std::string::npos ? "" : name.substr(dot);
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      if (ext == ".TIF" || ext == ".BMP" || ext == ".JPG") expected.insert(path);
    }
    ::pclose(pipe);
    EXPECT_EQ(std::set<std::string>(sink.hits.begin(), sink.hits.end()), expected) << pattern;
    // The sets hide repeated hits and ignore order, so the sizes are compared too.
    EXPECT_EQ(sink.hits.size(), expected.size()) << pattern;
  }
}

// Fixes the time zone to UTC, because the expected times are built with timegm and would not match
// ranges cut at another zone's midnight.
class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? tz : "";
    // Remembered apart from the value, so that TearDown can tell an unset TZ from an empty one.
    had_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    had_ ? ::setenv("TZ", saved_.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }
  // Takes the calendar month from 1 to 12 and the full year, and converts both to what tm expects.
  static int64_t At(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<int64_t>(::timegm(&tm));
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(ConditionTest, PastMonthsAcrossJanuaryAndOnTheFirst) {
  struct Case {
    int64_t now;
    int months;
    int64_t from;
  } cases[] = {
      {At(2026, 1, 15, 12, 0, 0), 1, At(2025, 12, 14, 23, 59, 59)},
      {At(2026, 1, 15, 12, 0, 0), 12, At(2025, 1, 14, 23, 59, 59)},
      {At(2026, 1, 15, 12, 0, 0), 13, At(2024, 12, 14, 23, 59, 59)},
      {At(2026, 5, 20, 1, 0, 0), 4, At(2026, 1, 19, 23, 59, 59)},
      {At(2026, 3, 1, 8, 0, 0), 1, At(2026, 1, 31, 23, 59, 59)},  // day 0 of February
  };
  for (const Case& c : cases) {
    const DateRange r = PastMonths(c.now, c.months);
    // The start is the last second before the matching day. One month back from 15 January is 15
    // December, so the range starts at 23:59:59 on the 14th. Thirteen months cross two year ends
    // and reach December 2024.
    EXPECT_EQ(r.from, c.from) << c.months;
    const std::time_t now = static_cast<std::time_t>(c.now);
    std::tm today{};
    ::gmtime_r(&now, &today);
    EXPECT_EQ(r.to, At(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 23, 59, 59));
  }
  // Three days back from 1 January include that day itself: 30 and 31 December and 1 January lie
  // whole inside the range.
  const DateRange days = PastDays(At(2026, 1, 1, 0, 0, 1), 3);
  EXPECT_EQ(days.to, At(2026, 1, 1, 23, 59, 59));
  EXPECT_EQ(days.from, At(2025, 12, 29, 23, 59, 59));
  // Picked dates start at midnight of the earlier day instead of the second before it.
  const DateRange picked = PickedDates(2024, 2, 1, 2023, 12, 31);
  EXPECT_EQ(picked.from, At(2023, 12, 31, 0, 0, 0));
  EXPECT_EQ(picked.to, At(2024, 2, 1, 23, 59, 59));
}

TEST(CountTest, OnlyDigits) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"7", true, 7}, {"360", true, 360}, {"007", true, 7}, {"", false, 0},
               {"1a", false, 0}, {" 1", false, 0}, {"-1", false, 0}, {"１", false, 0}};
  // The whole text must be ASCII digits. Leading zeros pass, but a blank, a sign, a trailing
  // letter or a full-width digit is refused. The value is checked only on success.
  for (const Case& c : cases) {
    int v = -1;
    EXPECT_EQ(ParseCount(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
}  // namespace browse
