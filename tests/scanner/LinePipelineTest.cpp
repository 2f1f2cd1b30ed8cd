// The pipeline's finished lines: those that go straight into the caller's buffer and those that
// wait in the queue come out in the order they were finished, whatever the caller takes.

#include <gtest/gtest.h>

#include <vector>

#include "scanner/pipeline/LinePipeline.h"

namespace {

constexpr int64_t kPixels = 5;

// A plain 8-bit pipeline of a model without sensor assembly: every raw line comes out as it is.
struct Pipeline {
  nk::CLinePipeline pipeline;
  int next = 0;  // the value of the next line's pixels

  Pipeline() {
    nk::ScanSettings s;
    s.bitsPerSample = 8;
    s.scanPixelWidth = kPixels;
    s.outputWidth = kPixels;
    nk::PipelineSetup setup;
    setup.modelIndex = 10;  // one sensor: no assembly
    setup.rawLineBytes = kPixels;
    pipeline.Setup(s, setup);
  }
  void Push(int lines) {
    for (int i = 0; i < lines; ++i) {
      const std::vector<BYTE> raw(kPixels, static_cast<BYTE>(next++));
      pipeline.Push(raw.data());
    }
  }
};

// The value of each line in `buffer`, -1 for a line that is not one line's pixels.
std::vector<int> LinesIn(const std::vector<BYTE>& buffer, int lines) {
  std::vector<int> values;
  for (int i = 0; i < lines; ++i) {
    const BYTE v = buffer[static_cast<size_t>(i * kPixels)];
    bool same = true;
    for (int64_t x = 0; x < kPixels; ++x) same = same && buffer[static_cast<size_t>(i * kPixels + x)] == v;
    values.push_back(same ? v : -1);
  }
  return values;
}

using Lines = std::vector<int>;

TEST(LinePipeline, LinesComeOutInOrderWhereverTheyWaited) {
  std::vector<BYTE> buffer(10 * kPixels, 0xEE), other(10 * kPixels, 0xEE);
  {
    // More lines than the delivery takes: the rest wait in the queue, after them.
    Pipeline p;
    p.pipeline.DeliverTo(buffer.data(), 3);
    p.Push(5);
    EXPECT_EQ(p.pipeline.Queued(), 5);
    EXPECT_EQ(p.pipeline.Take(buffer.data(), 3), 3);
    EXPECT_EQ(LinesIn(buffer, 3), (Lines{0, 1, 2}));
    EXPECT_EQ(buffer[3 * kPixels], 0xEE);  // nothing past the delivery's lines
    EXPECT_EQ(p.pipeline.Take(other.data(), 10), 2);
    EXPECT_EQ(LinesIn(other, 2), (Lines{3, 4}));
    EXPECT_EQ(p.pipeline.Queued(), 0);
  }
  {
    // A delivery that ends untaken (a failed read) leaves its lines first in the queue.
    Pipeline p;
    p.Push(1);
    EXPECT_EQ(p.pipeline.Take(other.data(), 1), 1);
    p.pipeline.DeliverTo(buffer.data(), 4);
    p.Push(2);
    p.pipeline.EndDelivery();
    p.Push(1);
    EXPECT_EQ(p.pipeline.Take(other.data(), 10), 3);
    EXPECT_EQ(LinesIn(other, 3), (Lines{1, 2, 3}));
  }
  {
    // Lines already queued keep the delivery from starting ahead of them.
    Pipeline p;
    p.Push(2);
    p.pipeline.DeliverTo(buffer.data(), 4);
    p.Push(2);
    EXPECT_EQ(p.pipeline.Take(buffer.data(), 4), 4);
    EXPECT_EQ(LinesIn(buffer, 4), (Lines{0, 1, 2, 3}));
  }
  {
    // A take smaller than the delivered lines, and a take into another buffer.
    Pipeline p;
    p.pipeline.DeliverTo(buffer.data(), 4);
    p.Push(3);
    EXPECT_EQ(p.pipeline.Take(buffer.data(), 1), 1);
    EXPECT_EQ(LinesIn(buffer, 1), (Lines{0}));
    p.pipeline.DeliverTo(buffer.data(), 4);
    p.Push(1);
    EXPECT_EQ(p.pipeline.Take(other.data(), 2), 2);
    EXPECT_EQ(LinesIn(other, 2), (Lines{1, 2}));
    EXPECT_EQ(p.pipeline.Take(other.data(), 5), 1);
    EXPECT_EQ(LinesIn(other, 1), (Lines{3}));
  }
  {
    // A new pass drops what it finished, delivered or queued.
    Pipeline p;
    p.pipeline.DeliverTo(buffer.data(), 2);
    p.Push(4);
    p.pipeline.ResetDelay();
    EXPECT_EQ(p.pipeline.Queued(), 0);
    EXPECT_EQ(p.pipeline.Take(buffer.data(), 2), 0);
    p.Push(1);
    EXPECT_EQ(p.pipeline.Take(other.data(), 2), 1);
    EXPECT_EQ(LinesIn(other, 1), (Lines{4}));
  }
  {
    // Many lines through a queue that is taken a few at a time: it moves its rest to the front.
    Pipeline p;
    std::vector<int> seen;
    for (int round = 0; round < 20; ++round) {
      p.pipeline.DeliverTo(buffer.data(), 2);
      p.Push(3);
      const int32_t taken = p.pipeline.Take(buffer.data(), 2);
      for (int v : LinesIn(buffer, taken)) seen.push_back(v);
    }
    const int32_t rest = p.pipeline.Take(other.data(), 10);
    for (int v : LinesIn(other, rest)) seen.push_back(v);
    ASSERT_EQ(rest, 10);
    while (p.pipeline.Queued() > 0) {
      const int32_t n = p.pipeline.Take(other.data(), 10);
      for (int v : LinesIn(other, n)) seen.push_back(v);
    }
    ASSERT_EQ(seen.size(), 60u);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  }
}

}  // namespace
