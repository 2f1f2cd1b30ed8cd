/*
 * Draws small synthetic images, runs them through the despeckle engines and checks which connected
 * groups of pixels vanish and which survive, first at one bit per pixel and then with bytes in one
 * or three channels. A test typically builds a Plane, calls Init on an engine and hands both to
 * Despeckle, which pushes the rows, flushes and gathers what comes back. Rows may return later
 * than they went in, so row counts are checked as well as pixels.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <memory>

#include "imageops/DespeckleEx.h"
#include "imageops/DespeckleEx8Bpp.h"
#include "tests/imageops/FilterDriver.h"

using namespace imgops;
using namespace imgops::test;

namespace {

// The clients' pattern: one line per call, then one flush for the lines still to come.
Plane Despeckle(CDespeckleEx& engine, const Plane& in, int maxSpeck) {
  // The copy brings the geometry and full-size storage. Its height is then reused as the count of
  // rows received, so it reaches in.height only if the engine returns that many.
  Plane out = in;
  out.height = 0;
  // Returned rows are read from the buffer that carried the input row, so each result must be
  // taken before the next row is copied in. A flush can return several rows at once: maxSpeck 3
  // gives room for ten.
  const int room = 2 * maxSpeck + 4;
  Bytes buffer(static_cast<size_t>(in.stride) * room);
  // Rows past in.height are dropped to stay inside the copied storage, and a negative error code
  // copies nothing because the loop never starts.
  auto take = [&](int n) {
    for (int i = 0; i < n && out.height < in.height; ++i)
      std::copy(buffer.begin() + static_cast<int64_t>(i) * in.stride, buffer.begin() + static_cast<int64_t>(i + 1) * in.stride,
                out.Row(out.height++));
  };
  for (int y = 0; y < in.height; ++y) {
    std::copy(in.Row(y), in.Row(y) + in.stride, buffer.begin());
    const int n = engine.ProcessLines(buffer.data(), 1, 0);
    EXPECT_GE(n, 0);
    take(n);
  }
  // The number still owed is worked out from the rows received and passed with the last argument
  // set to 1, which asks for the flush.
  const int remaining = in.height - out.height;
  if (remaining > 0) take(engine.ProcessLines(buffer.data(), remaining, 1));
  return out;
}

// Zero bits are light. MakePlane rounds rows up to four bytes, so 40 pixels need 5 bytes and get a
// stride of 8.
Plane White1(int w, int h) { return MakePlane(w, h, (w + 7) / 8, 0); }
// The leftmost pixel is the highest bit: x = 10 lands in byte 1 with mask 0x20.
void Set(Plane& p, int x, int y) { p.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }
bool Dark(const Plane& p, int x, int y) { return (p.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }
int CountDark(const Plane& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += Dark(p, x, y);
  return n;
}

struct Pixel {
  int x, y;
};

// Takes a new engine for each image, so no state carries over. The checks are EXPECT because a
// fatal ASSERT returns without a value, which a function returning a Plane can't do.
Plane Run1(const Plane& in, int maxSpeck, bool lightPass = false) {
  CDespeckleEx engine;
  EXPECT_EQ(engine.Init(in.width, in.stride, maxSpeck, 0, lightPass), 1);
  Plane out = Despeckle(engine, in, maxSpeck);
  EXPECT_EQ(out.height, in.height);
  return out;
}

}  // namespace

TEST(Despeckle1Bpp, SmallSpecksGoLargerOnesStay) {
  struct Case {
    std::vector<Pixel> speck;
    int maxSpeck;
    bool removed;
  } cases[] = {
      {{{10, 10}}, 1, true},
      {{{10, 10}, {11, 10}}, 1, false},
      {{{10, 10}, {11, 10}}, 2, true},
      {{{10, 10}, {10, 11}}, 2, true},           // vertical pair
      {{{10, 10}, {11, 11}}, 2, true},           // diagonal: 8-connected
      {{{11, 10}, {10, 11}}, 2, true},           // the other diagonal
      {{{10, 10}, {11, 11}, {12, 12}}, 2, false},
      {{{0, 7}}, 1, true},                       // left edge
      {{{39, 7}}, 1, true},                      // right edge
      {{{20, 0}}, 1, true},                      // top line
      {{{20, 29}}, 1, true},                     // bottom line
      {{{39, 29}, {38, 29}, {39, 28}}, 3, true}, // bottom-right corner
  };
  for (const Case& c : cases) {
    Plane in = White1(40, 30);
    for (const Pixel& p : c.speck) Set(in, p.x, p.y);
    const Plane out = Run1(in, c.maxSpeck);
    // Nothing else was drawn, so the whole image must hold either no dark pixel or the full speck;
    // a partly erased speck fails too.
    EXPECT_EQ(CountDark(out), c.removed ? 0 : static_cast<int>(c.speck.size()))
        << "speck at " << c.speck[0].x << "," << c.speck[0].y << " size " << c.speck.size() << " max " << c.maxSpeck;
  }
}

// A pixel that touches a line longer than the speck size, from above or below, is part of it.
TEST(Despeckle1Bpp, PixelsTouchingAKeptLineStay) {
  for (Pixel p : {Pixel{15, 9}, Pixel{4, 9}, Pixel{26, 9}, Pixel{15, 11}, Pixel{26, 11}}) {
    Plane in = White1(40, 30);
    // The line has 21 pixels, x from 5 to 25, and the extra pixel makes 22. Pixels at x = 4 and x
    // = 26 touch its ends only diagonally.
    for (int x = 5; x < 26; ++x) Set(in, x, 10);
    Set(in, p.x, p.y);
    const Plane out = Run1(in, 4);
    EXPECT_EQ(CountDark(out), 22) << p.x << "," << p.y;
    EXPECT_TRUE(Dark(out, p.x, p.y)) << p.x << "," << p.y;
  }
}

// Lines longer than the speck size stay whole, their ends included, wherever a fill stopped:
// horizontal, vertical along the left edge and diagonal.
TEST(Despeckle1Bpp, LongLinesKeepTheirEnds) {
  // Each length exceeds the limit, the shortest by one pixel: maxSpeck 4 gives 5, 10, 14 and 12.
  for (int maxSpeck : {1, 2, 4})
    for (int length : {maxSpeck + 1, 2 * maxSpeck + 2, 3 * maxSpeck + 2, 12}) {
      for (int shape = 0; shape < 3; ++shape) {
        Plane in = White1(40, 30);
        for (int i = 0; i < length; ++i) {
          if (shape == 0) Set(in, 5 + i, 10);
          if (shape == 1) Set(in, 0, 3 + i);
          if (shape == 2) Set(in, 5 + i, 3 + i);
        }
        const Plane out = Run1(in, maxSpeck);
        EXPECT_EQ(CountDark(out), length) << "shape " << shape << " length " << length << " max " << maxSpeck;
      }
    }
}

TEST(Despeckle1Bpp, LightHolesOnlyWithTheLightPass) {
  Plane in = White1(40, 30);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 15; ++x) Set(in, x, y);
  // Clears one pixel inside the 10 x 10 block, leaving 99 dark ones around a light hole of size 1.
  in.Row(9)[9 >> 3] &= static_cast<uint8_t>(~(0x80 >> (9 & 7)));
  const Plane kept = Run1(in, 3, false);
  EXPECT_FALSE(Dark(kept, 9, 9));
  EXPECT_EQ(CountDark(kept), 99);
  const Plane filled = Run1(in, 3, true);
  EXPECT_TRUE(Dark(filled, 9, 9));
  EXPECT_EQ(CountDark(filled), 100);
}

// Separate rectangles: those of at most maxSpeck pixels go, the rest stay whole.
TEST(Despeckle1Bpp, RectanglesByArea) {
  Noise noise(42);
  Plane in = White1(120, 90);
  struct Rect {
    int x, y, w, h;
  };
  std::vector<Rect> rects;
  for (int y = 2; y + 4 < 90; y += 6)
    for (int x = 2; x + 4 < 120; x += 6) {
      // Sides are 1 to 3 pixels and starts are 6 apart, so at least 3 light pixels part the
      // neighbours and no two rectangles merge.
      Rect r{x, y, 1 + static_cast<int>(noise.Next() % 3), 1 + static_cast<int>(noise.Next() % 3)};
      rects.push_back(r);
      for (int yy = r.y; yy < r.y + r.h; ++yy)
        for (int xx = r.x; xx < r.x + r.w; ++xx) Set(in, xx, yy);
    }
  for (int maxSpeck : {1, 2, 4, 6}) {
    const Plane out = Run1(in, maxSpeck);
    for (const Rect& r : rects) {
      int dark = 0;
      for (int yy = r.y; yy < r.y + r.h; ++yy)
        for (int xx = r.x; xx < r.x + r.w; ++xx) dark += Dark(out, xx, yy);
      // With maxSpeck 4 a 2 x 2 rectangle goes and a 2 x 3 one stays.
      EXPECT_EQ(dark, r.w * r.h <= maxSpeck ? 0 : r.w * r.h) << r.w << "x" << r.h << " at " << r.x << "," << r.y << " max " << maxSpeck;
    }
  }
}

// Every line comes back, in order, whatever the speck size and height (images shorter than the
// window included), and a flushed engine takes the next image.
TEST(Despeckle1Bpp, RowsOutEqualRowsIn) {
  for (int maxSpeck : {1, 3, 10})
    for (int h : {1, 2, 5, 11, 40}) {
      Plane in = White1(33, h);
      for (int y = 0; y < h; ++y) in.Row(y)[0] = static_cast<uint8_t>(y);  // a line tag, kept by big specks
      // This band is 16 pixels wide, so even a single row of it exceeds the largest speck size
      // used, 10, and must survive.
      for (int y = 0; y < h; ++y) in.Row(y)[2] = 0xFF, in.Row(y)[3] = 0xFF;
      CDespeckleEx engine;
      ASSERT_EQ(engine.Init(33, in.stride, maxSpeck, 0, 1), 1);
      // There is no second Init: the engine has to be ready for another image once the first is
      // flushed.
      for (int image = 0; image < 2; ++image) {
        const Plane out = Despeckle(engine, in, maxSpeck);
        ASSERT_EQ(out.height, h) << maxSpeck << "/" << h;
        for (int y = 0; y < h; ++y) ASSERT_EQ(out.Row(y)[2], 0xFF) << maxSpeck << "/" << h << " line " << y;
      }
    }
}

TEST(Despeckle1Bpp, NotInitialisedIsAnError) {
  CDespeckleEx engine;
  uint8_t line[4] = {};
  EXPECT_LT(engine.ProcessLines(line, 1, 0), 0);
  EXPECT_EQ(engine.Init(0, 4, 1, 0, 0), 0);
  EXPECT_EQ(engine.Init(40, 4, 1, 0, 0), 0) << "40 pixels need 5 bytes";
  // Eight pixels fit this stride, so the speck size of 0 is what gets refused.
  EXPECT_EQ(engine.Init(8, 4, 0, 0, 0), 0);
}

namespace {

// Thread entry point. Stores 1 through result only if all rows came back without a dark pixel; a
// failed Init stores 0.
void* RemoveBigSpeck(void* result) {
  // A 100 x 200 block: 20,000 pixels, removed with speck size 20,000.
  Plane in = White1(128, 220);
  for (int y = 10; y < 210; ++y)
    for (int x = 14; x < 114; ++x) Set(in, x, y);
  CDespeckleEx engine;
  int removed = 0;
  if (engine.Init(in.width, in.stride, 20000, 0, 0) == 1) {
    const Plane out = Despeckle(engine, in, 20000);
    removed = out.height == in.height && CountDark(out) == 0;
  }
  *static_cast<int*>(result) = removed;
  return nullptr;
}

}  // namespace

// The fill is as deep as the speck is large; it must not need the stack for that.
TEST(Despeckle1Bpp, LargeSpeckOnASmallStack) {
  // 256 KiB over 20,000 pixels is about 13 bytes each, too little for one call frame per pixel.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  int removed = -1;
  ASSERT_EQ(pthread_create(&thread, &attr, RemoveBigSpeck, &removed), 0);
  // The thread writes to a local variable of this test, so it must finish before removed is read
  // or goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(removed, 1);
}

// 8 and 24 bits: a pixel is a speck only when it differs from its median by more than 8.
TEST(DespeckleBytes, ContrastEightAgainstTheMedian) {
  struct Case {
    int channels;
    int delta[3];
    bool removed;
  } cases[] = {
      {1, {-9}, true},   {1, {-8}, false}, {1, {8}, false},
      {3, {-9, 0, 0}, true}, {3, {0, 0, -9}, true}, {3, {-8, 8, -8}, false},
  };
  for (const Case& c : cases) {
    Plane in = MakePlane(20, 15, 20 * c.channels, 128);
    // On a flat background one odd pixel can't move the median from 128. An offset of -9 in a
    // single channel is enough for removal, while 8 in all three is not, so the differences are
    // not added up.
    for (int ch = 0; ch < c.channels; ++ch) in.At(9, 7, ch, c.channels) = static_cast<uint8_t>(128 + c.delta[ch]);
    std::unique_ptr<CDespeckleEx> engine;
    if (c.channels == 1) engine = std::make_unique<CDespeckleEx8Bpp>();
    else engine = std::make_unique<CDespeckleEx24Bpp>();
    ASSERT_EQ(engine->Init(20, in.stride, 2, 0, 0), 1);
    const Plane out = Despeckle(*engine, in, 2);
    ASSERT_EQ(out.height, 15);
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_EQ(out.At(9, 7, ch, c.channels), c.removed ? 128 : 128 + c.delta[ch]) << c.channels << " " << c.delta[0];
  }
}

// Light specks (brighter than the median) go only with the light pass; dark ones always.
TEST(DespeckleBytes, LightSpecksWithTheLightPass) {
  for (int channels : {1, 3})
    for (int light : {0, 1}) {
      Plane in = MakePlane(24, 16, 24 * channels, 100);
      for (int ch = 0; ch < channels; ++ch) {
        // The dark pixel is 80 below the background and the light pair 100 above it. Both are
        // within the limit of 3 pixels, so only the light flag decides what happens to the pair.
        in.At(5, 5, ch, channels) = 20;
        in.At(15, 9, ch, channels) = 200;
        in.At(16, 9, ch, channels) = 200;
      }
      std::unique_ptr<CDespeckleEx> engine;
      if (channels == 1) engine = std::make_unique<CDespeckleEx8Bpp>();
      else engine = std::make_unique<CDespeckleEx24Bpp>();
      ASSERT_EQ(engine->Init(24, in.stride, 3, 0, light), 1);
      const Plane out = Despeckle(*engine, in, 3);
      ASSERT_EQ(out.height, 16);
      EXPECT_EQ(out.At(5, 5, 0, channels), 100);
      EXPECT_EQ(out.At(15, 9, 0, channels), light ? 100 : 200) << channels;
      EXPECT_EQ(out.At(16, 9, 0, channels), light ? 100 : 200) << channels;
    }
}

TEST(DespeckleBytes, RowsOutEqualRowsIn) {
  for (int channels : {1, 3})
    for (int maxSpeck : {1, 2, 5})
      for (int h : {1, 2, 3, 9, 30}) {
        Noise noise(static_cast<uint32_t>(h * 31 + maxSpeck));
        Plane in = MakePlane(17, h, 17 * channels);
        // Padding is filled as well: 17 pixels take 20 bytes per row with one channel and 52 with
        // three.
        for (auto& b : in.bytes) b = static_cast<uint8_t>(noise.Next());
        std::unique_ptr<CDespeckleEx> engine;
        if (channels == 1) engine = std::make_unique<CDespeckleEx8Bpp>();
        else engine = std::make_unique<CDespeckleEx24Bpp>();
        ASSERT_EQ(engine->Init(17, in.stride, maxSpeck, 0, 1), 1);
        for (int image = 0; image < 2; ++image) {
          const Plane out = Despeckle(*engine, in, maxSpeck);
          ASSERT_EQ(out.height, h) << channels << "/" << maxSpeck << "/" << h;
        }
      }
}
