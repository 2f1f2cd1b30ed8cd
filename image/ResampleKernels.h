#pragma once
// The row walks and interpolation kernels every depth of the byte family shares. They see pixels
// only through the caller's functions, so the grey, 24-bit and palette images run the same steps:
//   copy(d, s)        puts source pixel s into destination pixel d
//   key(s)            the rank of source pixel s in a shrink that keeps one pixel (smallest wins)
//   sample(r, i, c)   channel c of pixel i of row r
//   emit(d, values)   the Channels values of destination pixel d, already clamped to 0..255

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace img::kernels {

// Nearest neighbour along a row of n destination and m source pixels.
template <class Copy>
void NearestWalk(int n, int m, Copy copy) {
  if (n <= 0 || m <= 0) return;
  if (m > n) {
    copy(0, 0);
    int at = 0;
    int64_t acc = m;
    for (int k = 0; k < m && at < n; ++k) {
      acc += n;
      if (acc >= m) {
        copy(at++, k);
        acc -= m;
      }
    }
    for (; at < n; ++at) copy(at, m - 1);
    return;
  }
  int k = 0;
  int64_t acc = n;
  for (int j = 0; j < n; ++j) {
    copy(j, k);
    acc += m;
    if (acc >= n) {
      if (k < m - 1) ++k;
      acc -= n;
    }
  }
}

// A shrink (n < m) that keeps, of the source pixels falling on one destination pixel, the one of
// the smallest key (the first on a tie).
template <class Key, class Copy>
void KeepWalk(int n, int m, Key key, Copy copy) {
  if (n <= 0 || m <= 0) return;
  int at = 0;
  copy(0, 0);
  int kept = key(0);
  int64_t acc = 0;
  for (int k = 0; k < m; ++k) {
    const int r = key(k);
    if (acc < m) {
      if (r < kept) copy(at, k), kept = r;
    } else {
      acc -= m;
      if (at + 1 >= n) break;
      copy(++at, k);
      kept = r;
    }
    acc += n;
  }
  for (int j = at + 1; j < n; ++j) copy(j, m - 1);
}

// Bilinear: row 1 weighs a, row 0 weighs b (1/256, summing to 256); the right neighbour of the last
// source pixel is the pixel itself.
template <int Channels, class Sample, class Emit>
void BilinearRow(int n, int m, int a, int b, Sample sample, Emit emit) {
  int64_t c = 0;
  int i = 0;
  int values[Channels];
  for (int j = 0; j < n; ++j) {
    const int f = static_cast<int>(c * 256 / n);
    const int right = i > m - 2 ? i : i + 1;
    for (int ch = 0; ch < Channels; ++ch) {
      const int64_t upper = int64_t{sample(0, i, ch)} * (256 - f) + int64_t{sample(0, right, ch)} * f;
      const int64_t lower = int64_t{sample(1, i, ch)} * (256 - f) + int64_t{sample(1, right, ch)} * f;
      const int64_t value = (lower * a + upper * b) >> 16;
      values[ch] = value >= 256 ? 255 : static_cast<int>(value);
    }
    emit(j, values);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

// Bicubic over the four rows whose distances from the position index the 513 x 513 weight table;
// columns are clamped to 0..last.
template <int Channels, class Sample, class Emit>
void BicubicRow(int n, int m, const int* table, const int distances[4], int last, Sample sample, Emit emit) {
  int64_t c = 0;
  int i = 0;
  int values[Channels];
  for (int j = 0; j < n; ++j) {
    const int f = static_cast<int>(c * 256 / n);
    const int columns[4] = {i == 0 ? 0 : i - 1, i, std::min(i + 1, last), std::min(i + 2, last)};
    const int across[4] = {f + 256, f, 256 - f, 512 - f};
    for (int ch = 0; ch < Channels; ++ch) {
      int64_t sum = 0;
      for (int r = 0; r < 4; ++r) {
        const int* weights = table + static_cast<int64_t>(distances[r]) * 513;
        for (int k = 0; k < 4; ++k) sum += int64_t{sample(r, columns[k], ch)} * weights[across[k]];
      }
      values[ch] = sum < 0 ? 0 : sum < 65281 ? static_cast<int>(sum >> 8) : 255;
    }
    emit(j, values);
    c += m;
    while (c >= n) {
      ++i;
      c -= n;
    }
  }
}

}  // namespace img::kernels

namespace img::kernels {

// The reduction of a tile's pixels for its cached picture: w x h output pixels from m x n source
// pixels of Bytes bytes, rows in buffer order. Unkeyed, every output pixel is the nearest source
// pixel (of the source pixels of one output pixel the last); keyed, of the source pixels of one
// output pixel the one of the smallest key(pixel) is kept (the first on a tie), each row walked
// over its first m - 1 pixels with the rest of the row filled from the last one.
template <int Bytes, class Key>
void ReduceBlock(uint8_t* out, int w, int h, int64_t outStride, const uint8_t* src, int m, int n, int64_t srcStride,
                 bool keyed, Key key) {
  if (w <= 0 || h <= 0 || m <= 0 || n <= 0) return;
  auto put = [](uint8_t* o, int i, const uint8_t* s, int k) {
    for (int b = 0; b < Bytes; ++b) o[int64_t{i} * Bytes + b] = s[int64_t{k} * Bytes + b];
  };
  auto nearestRow = [&](uint8_t* o, const uint8_t* s, bool) {
    int64_t acc = 0;
    if (w >= m) {
      int k = 0;
      for (int i = 0; i < w; ++i) {
        if (acc >= w) {
          if (k < m - 1) ++k;
          acc -= w;
        }
        put(o, i, s, k);
        acc += m;
      }
      return;
    }
    int i = 0;
    for (int k = 0; k < m; ++k) {
      if (acc >= m) {
        if (i < w - 1) ++i;
        acc -= m;
      }
      put(o, i, s, k);
      acc += w;
    }
  };
  auto rankRow = [&](uint8_t* o, const uint8_t* s, bool starting) {
    int at = 0;
    int64_t acc = 0;
    if (starting) put(o, 0, s, 0);
    // The key of the pixel kept so far, so that each source pixel costs one key.
    auto best = key(o);
    for (int k = 0; k < m - 1; ++k) {
      if (acc >= m) {
        if (at < w - 1) ++at;
        acc -= m;
        if (starting) put(o, at, s, k);
        best = key(o + int64_t{at} * Bytes);
      }
      const auto candidate = key(s + int64_t{k} * Bytes);
      if (candidate < best) {
        put(o, at, s, k);
        best = candidate;
      }
      acc += w;
    }
    for (int i = at + 1; i < w; ++i) put(o, i, s, m - 1);
  };
  auto row = [&](uint8_t* o, const uint8_t* s, bool starting) {
    if (keyed && w < m)
      rankRow(o, s, starting);
    else
      nearestRow(o, s, starting);
  };
  int64_t acc = 0;
  if (h < n) {
    int j = 0;
    bool starting = true;
    for (int k = 0; k < n; ++k) {
      if (acc >= n) {
        if (j < h - 1) ++j;
        acc -= n;
        starting = true;
      }
      row(out + j * outStride, src + k * srcStride, starting);
      starting = false;
      acc += h;
    }
    return;
  }
  int k = 0;
  for (int j = 0; j < h; ++j) {
    if (acc >= h) {
      if (k < n - 1) ++k;
      acc -= h;
    }
    row(out + j * outStride, src + k * srcStride, true);
    acc += n;
  }
}


// The place of pixel v of a drawing (counted from the first pixel drawn) on its destination:
// trunc(zoom x v) pixels from the destination's start. Every tile of a drawing takes its edges
// and its pixels' places from this one function, so that a tile is a window onto the page.
inline int64_t EdgeAt(double zoom, int64_t v) { return static_cast<int64_t>(zoom * static_cast<double>(v)); }

// The source pixels [first, last) one destination pixel shows.
struct Span {
  int first;
  int last;
};

// One axis of a tile's window: source pixels p0 .. p1 - 1 of the tile, pixel 0 of which lies at
// `origin` in the drawing, on `count` destination pixels whose first is the place of p0. Each
// destination pixel takes the source pixels placed on it; one that none is placed on (an
// enlargement) repeats the last pixel placed before it. With `merge`, the pixels placed beyond
// the window (on the first pixel of the next tile's window, which starts part way into them) are
// taken by the window's last pixel, so that a merging reduction loses none of them; without, the
// next tile shows them, as the drawing's nearest pixel.
inline std::vector<Span> MapWindow(double zoom, int64_t origin, int p0, int p1, int count, bool merge) {
  std::vector<Span> spans(static_cast<size_t>(std::max(count, 0)), Span{p1 - 1, p1});
  if (count <= 0 || p1 <= p0) return spans;
  // A zoom that is not a positive number puts every pixel on the first destination pixel.
  if (!(zoom > 0 && zoom < 1e9)) {
    spans[0] = Span{p0, p1};
    return spans;
  }
  const int64_t start = EdgeAt(zoom, origin + p0);
  auto place = [&](int x) { return EdgeAt(zoom, origin + x) - start; };
  // The first source pixel placed on destination pixel d or after it (p1 when none is).
  auto firstFrom = [&](int64_t d) {
    const double guess = std::ceil(static_cast<double>(start + d) / zoom) - static_cast<double>(origin);
    int x = static_cast<int>(std::clamp<double>(guess, p0, p1));
    while (x > p0 && place(x - 1) >= d) --x;
    while (x < p1 && place(x) < d) ++x;
    return x;
  };
  int first = p0;
  for (int d = 0; d < count; ++d) {
    const int next = d + 1 == count && merge ? p1 : firstFrom(d + 1);
    // A destination pixel on which no source pixel is placed repeats the one before it.
    spans[static_cast<size_t>(d)] = next > first ? Span{first, next} : Span{first - 1, first};
    if (next > first) first = next;
  }
  return spans;
}

// Reduces or enlarges source pixels of Bytes bytes (n rows in buffer order, bottom row first) onto
// columns.size() x rows.size() output pixels (also bottom row first), the spans counting rows
// from the top. Unkeyed, each output pixel is the last source pixel of its spans (lowest row,
// rightmost column); keyed, the one of the smallest key (the first, row by row from the top, on a
// tie).
template <int Bytes, class Key>
void ReduceSpans(uint8_t* out, int64_t outStride, const uint8_t* src, int64_t srcStride, int n,
                 const std::vector<Span>& columns, const std::vector<Span>& rows, bool keyed, Key key) {
  const int w = static_cast<int>(columns.size()), h = static_cast<int>(rows.size());
  auto put = [](uint8_t* o, int i, const uint8_t* s, int k) {
    for (int b = 0; b < Bytes; ++b) o[int64_t{i} * Bytes + b] = s[int64_t{k} * Bytes + b];
  };
  auto line = [&](int y) { return src + int64_t{n - 1 - y} * srcStride; };
  for (int j = 0; j < h; ++j) {
    uint8_t* o = out + int64_t{h - 1 - j} * outStride;
    const Span r = rows[static_cast<size_t>(j)];
    if (!keyed) {
      const uint8_t* s = line(r.last - 1);
      for (int i = 0; i < w; ++i) put(o, i, s, columns[static_cast<size_t>(i)].last - 1);
      continue;
    }
    for (int i = 0; i < w; ++i) {
      const Span c = columns[static_cast<size_t>(i)];
      const uint8_t* kept = line(r.first) + int64_t{c.first} * Bytes;
      auto best = key(kept);
      for (int y = r.first; y < r.last; ++y) {
        const uint8_t* s = line(y);
        for (int x = c.first; x < c.last; ++x) {
          const uint8_t* p = s + int64_t{x} * Bytes;
          const auto k = key(p);
          if (k < best) best = k, kept = p;
        }
      }
      put(o, i, kept, 0);
    }
  }
}

}  // namespace img::kernels
