#include <gtest/gtest.h>

#include <vector>

#include "scanner/pipeline/Tilt.h"

using nk::CTilt;

namespace {

// A raw line whose bytes tell which line and which column they came from.
BYTE RawByte(int64_t line, int32_t column) { return static_cast<BYTE>(line * 7 + column * 3); }

struct StreamResult {
  std::vector<std::vector<BYTE>> lines;  // every corrected line, in order
  int32_t largestStore = 0;
};

// Feeds a stream of raw lines in chunks of the given sizes and collects what comes out.
StreamResult Feed(CTilt& tilt, const std::vector<int32_t>& chunks) {
  StreamResult result;
  const int32_t bytes = tilt.LineBytes();
  int64_t next = 0;
  for (int32_t chunk : chunks) {
    std::vector<BYTE> buffer(static_cast<size_t>(bytes) * chunk);
    for (int32_t i = 0; i < chunk; ++i)
      for (int32_t c = 0; c < bytes; ++c) buffer[static_cast<size_t>(i) * bytes + c] = RawByte(next + i, c);
    next += chunk;
    int32_t count = chunk;
    EXPECT_EQ(tilt.Process(buffer.data(), &count), 0);
    EXPECT_LE(count, chunk);
    for (int32_t i = 0; i < count; ++i)
      result.lines.emplace_back(buffer.begin() + static_cast<ptrdiff_t>(i) * bytes,
                                buffer.begin() + static_cast<ptrdiff_t>(i + 1) * bytes);
    result.largestStore = std::max(result.largestStore, tilt.BufferedLines());
  }
  return result;
}

// Output line o, band j comes from raw line o + j (shift above 0) or o + bands - 1 - j (below 0).
void ExpectSheared(const CTilt& tilt, const StreamResult& result) {
  const int32_t bands = tilt.BandCount();
  const auto& edges = tilt.BandEdges();
  for (size_t o = 0; o < result.lines.size(); ++o) {
    for (int32_t j = 0; j < std::max(bands, 1); ++j) {
      const int64_t source = bands == 0 ? o : tilt.Shift() > 0 ? o + j : o + bands - 1 - j;
      const int32_t from = bands == 0 ? 0 : edges[j];
      const int32_t to = bands == 0 ? tilt.LineBytes() : edges[j + 1];
      for (int32_t c = from; c < to; ++c) ASSERT_EQ(result.lines[o][c], RawByte(source, c)) << o << " " << j;
    }
  }
}

}  // namespace

TEST(TiltTest, SixBandsLagBehindTheFirstLines) {
  CTilt tilt;
  ASSERT_EQ(tilt.Setup(1000, 3, 2000, 1), 0);
  EXPECT_EQ(tilt.Shift(), 6);
  EXPECT_EQ(tilt.BandCount(), 6);
  EXPECT_EQ(tilt.LineBytes(), 250);
  const StreamResult result = Feed(tilt, {5});
  EXPECT_TRUE(result.lines.empty());
  const StreamResult second = Feed(tilt, {5});
  EXPECT_EQ(second.lines.size(), 5u);
  EXPECT_EQ(tilt.BufferedLines(), 5);
}

TEST(TiltTest, BandEdgesRoundToTheNearestByte) {
  CTilt tilt;
  ASSERT_EQ(tilt.Setup(100, 3, 100, 8), 0);
  EXPECT_EQ(tilt.BandEdges(), (std::vector<int32_t>{0, 33, 67, 100}));
  // 10 bytes in 4 bands: 2.5 rounds down, 7.5 rounds down.
  ASSERT_EQ(tilt.Setup(10, 4, 10, 8), 0);
  EXPECT_EQ(tilt.BandEdges(), (std::vector<int32_t>{0, 2, 5, 7, 10}));
}

TEST(TiltTest, NoShiftCopiesLinesWithoutDelay) {
  CTilt tilt;
  ASSERT_EQ(tilt.Setup(10000, 1, 2000, 8), 0);
  EXPECT_EQ(tilt.BandCount(), 0);
  const StreamResult result = Feed(tilt, {3, 255, 1});
  EXPECT_EQ(result.lines.size(), 259u);
  EXPECT_EQ(tilt.BufferedLines(), 0);
  ExpectSheared(tilt, result);
}

// Every chunk pattern delivers the whole stream but band count - 1 lines, each band from the
// right raw line, and the store never holds more than band count - 1 lines between calls.
TEST(TiltTest, StreamsOfChunksCatchUpAndHoldOnlyTheLag) {
  struct Case {
    int32_t slopeWidth, slopeLines, pixels, bits;
    std::vector<int32_t> chunks;
  };
  const Case cases[] = {
      {1000, 3, 2000, 1, {5, 5, 5, 5}},
      {1000, 3, 2000, 1, {1, 255, 255, 3}},    // a full chunk after one that delivered nothing
      {1000, -3, 2000, 1, {1, 255, 255, 3}},   // the mirror
      {100, 40, 400, 8, {2, 0, 7, 255, 255, 1}},
      {100, -40, 400, 8, {255, 255, 255}},
      {64, 1, 64, 24, {1, 1, 1}},               // one band: no lag at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slopeLines << " over " << c.slopeWidth);
    CTilt tilt;
    ASSERT_EQ(tilt.Setup(c.slopeWidth, c.slopeLines, c.pixels, c.bits), 0);
    const StreamResult result = Feed(tilt, c.chunks);
    int64_t total = 0;
    for (int32_t chunk : c.chunks) total += chunk;
    const int32_t lag = tilt.BandCount() - 1;
    EXPECT_EQ(static_cast<int64_t>(result.lines.size()), total - lag);
    EXPECT_EQ(tilt.BufferedLines(), lag);
    EXPECT_LE(result.largestStore, lag);
    ExpectSheared(tilt, result);
  }
}

TEST(TiltTest, NegativeShiftMirrorsThePositiveOne) {
  CTilt forward;
  CTilt backward;
  ASSERT_EQ(forward.Setup(30, 3, 30, 8), 0);
  ASSERT_EQ(backward.Setup(30, -3, 30, 8), 0);
  const StreamResult f = Feed(forward, {10});
  const StreamResult b = Feed(backward, {10});
  ASSERT_EQ(f.lines.size(), 8u);
  ASSERT_EQ(b.lines.size(), 8u);
  // Left band: forward from the oldest of the three lines, backward from the newest.
  EXPECT_EQ(f.lines[0][0], RawByte(0, 0));
  EXPECT_EQ(b.lines[0][0], RawByte(2, 0));
  EXPECT_EQ(f.lines[0][29], RawByte(2, 29));
  EXPECT_EQ(b.lines[0][29], RawByte(0, 29));
}

TEST(TiltTest, AnImpossibleStoreIsRefused) {
  CTilt tilt;
  EXPECT_EQ(tilt.Setup(1, 2000000000, 2000, 8), 10);
}
