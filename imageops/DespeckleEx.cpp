#include "imageops/DespeckleEx.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgops {

namespace {

// Directions go round from 0, right, through 2, up, and 4, left, to 6, down; a higher window line
// is further down the image.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDline[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// The fill's order: the directions each step branches into, then the one it carries on with.
constexpr int kBranches[8][4] = {{1, 0}, {7, 0, 1, 2}, {1, 2}, {5, 1, 2, 3},
                                 {5, 4}, {7, 6, 5, 4}, {7, 6}, {7, 0, 6, 1}};
// The counts stop before the zeros that pad the shorter rows of kBranches, which would otherwise
// read as direction 0.
constexpr int kBranchCount[8] = {2, 4, 2, 4, 2, 4, 2, 4};
constexpr int kCarryOn[8] = {7, 3, 3, 4, 3, 3, 5, 5};

uint32_t Read4(const BYTE* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

BOOL CDespeckleEx::Init(int width, int bytesPerLine, int maxSpeck, int foreground, BOOL lightPass) {
  foreground_ = foreground;
  return AllocateWindow(width, bytesPerLine, static_cast<int>((static_cast<int64_t>(width) + 7) / 8),
                        maxSpeck, lightPass, false);
}

BOOL CDespeckleEx::AllocateWindow(int width, int bytesPerLine, int minLineBytes, int maxSpeck,
                                  BOOL lightPass, bool withMedians) {
  FreeBuffers();
  if (width <= 0 || maxSpeck < 1 || bytesPerLine < minLineBytes) return 0;
  width_ = width;
  bytesPerLine_ = bytesPerLine;
  maxSpeck_ = maxSpeck;
  lightPass_ = lightPass;
  const size_t lines = static_cast<size_t>(maxSpeck) + 2;
  // Room past the last pixel for the four-code reads and the look at x + 1 above.
  const size_t codeWidth = static_cast<size_t>(std::max<int64_t>(width, int64_t{bytesPerLine} * 8)) + 8;
  try {
    codes_.assign(lines, std::vector<BYTE>(codeWidth, kNeither));
    raw_.assign(lines, std::vector<BYTE>(static_cast<size_t>(bytesPerLine)));
    if (withMedians) medians_.assign(lines, std::vector<BYTE>(static_cast<size_t>(bytesPerLine)));
    order_.resize(lines);
    points_.reserve(lines + 1);
    stack_.reserve(lines + 2);
  } catch (const std::bad_alloc&) {
    FreeBuffers();
    return 0;
  }
  ResetWindow();
  ready_ = true;
  return 1;
}

void CDespeckleEx::FreeBuffers() {
  ready_ = false;
  codes_.clear();
  raw_.clear();
  medians_.clear();
  order_.clear();
  points_.clear();
  stack_.clear();
  points_.shrink_to_fit();
  stack_.shrink_to_fit();
}

void CDespeckleEx::ResetWindow() {
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  linesInWindow_ = 0;
  realLines_ = 0;
  // The first line of an image must find nothing kept above it.
  if (!codes_.empty()) std::fill(codes_[0].begin(), codes_[0].end(), kNeither);
}

void CDespeckleEx::PushLine(const BYTE* line) {
  const int at = NextLine();
  std::memcpy(Raw(at), line, static_cast<size_t>(bytesPerLine_));
  BYTE* codes = Codes(at);
  for (int x = 0; x < width_; ++x) codes[x] = (line[x >> 3] & (0x80 >> (x & 7))) ? kDark : kLight;
  ++linesInWindow_;
  ++realLines_;
}

void CDespeckleEx::PushEmptyLine() {
  BYTE* codes = Codes(NextLine());
  std::fill(codes, codes + width_, kNeither);
  // realLines_ stays as it is: empty lines push the real ones through and are not written out
  // themselves.
  ++linesInWindow_;
}

void CDespeckleEx::RotateWindow() {
  std::rotate(order_.begin(), order_.begin() + 1, order_.end());
  --linesInWindow_;
}

void CDespeckleEx::EmitLine(BYTE* out) {
  const bool bits = channels_ == 0;
  // Dark specks go first: their pixels become kLight, so the light pass counts them with the light
  // area around them.
  RunPass(kDark, kDarkKept, kLight, bits ? kLight : kNeither, true);
  if (lightPass_) RunPass(kLight, kLightKept, kNeither, kNeither, false);
  std::memcpy(out, Raw(1), static_cast<size_t>(bytesPerLine_));
  RotateWindow();
  --realLines_;
}

void CDespeckleEx::RunPass(BYTE target, BYTE kept, BYTE removed, BYTE skipCode, bool skipRuns) {
  target_ = target;
  kept_ = kept;
  removed_ = removed;
  const uint32_t skipRun = skipCode * 0x01010101u;
  // The mask covers the three low bytes of a four-byte read, on a little-endian machine the codes
  // at x - 1, x and x + 1.
  const uint32_t keptMask = kept * 0x00010101u;
  for (int x = 0; x < width_; ++x) {
    BYTE* line = Codes(1);
    if (skipRuns) {
      while (x < width_ && Read4(line + x) == skipRun) x += 4;
      if (x >= width_) break;
    }
    if (line[x] != target) continue;
    if (TouchesKept(x, keptMask)) {
      line[x] = kept;
      continue;
    }
    RemoveSpeckAt(x);
  }
}

// The fill never steps up or left from its start, so a pixel next to a kept area there would be
// judged on its own: the end of a long line, cut off where a fill stopped, would go as a speck.
// All four neighbours already examined count: the three above and the one on the left.
bool CDespeckleEx::TouchesKept(int x, uint32_t keptMask) {
  const BYTE* above = Codes(0);
  if (x == 0) return above[0] == kept_ || above[1] == kept_;
  // The codes above x - 1 .. x + 1 in one read; kept codes are single bits, so a mask finds one.
  return (Read4(above + x - 1) & keptMask) != 0 || Codes(1)[x - 1] == kept_;
}

bool CDespeckleEx::Visit(int x, int line) {
  BYTE& code = Codes(line)[x];
  if (code != target_) {
    // Meeting a kept pixel settles the matter: the speck hangs on a larger shape, and overflow_
    // stops the fill.
    if (code == kept_) overflow_ = true;
    return false;
  }
  // The mark keeps a pixel from entering points_ twice; FinishSpeck relies on that, as a bit
  // flipped twice would come back.
  code = kVisited;
  points_.push_back({x, line});
  if (static_cast<int>(points_.size()) > maxSpeck_) {
    code = kept_;
    overflow_ = true;
    return false;
  }
  return true;
}

// The fill recurses as deep as the speck may be large, which is the user's setting: an explicit
// stack keeps the order of the recursive form without the depth.
void CDespeckleEx::FillFrom(int d, int x, int line) {
  stack_.clear();
  stack_.push_back({d, x, line, -1});
  const int lastLine = maxSpeck_ + 1;
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    // Stage -1 is a step not yet taken; 0 and up number the next branch to start.
    if (f.stage < 0) {
      if (static_cast<int>(points_.size()) > maxSpeck_ || overflow_) {
        stack_.pop_back();
        continue;
      }
      const int nx = f.x + kDx[f.d];
      const int nl = f.line + kDline[f.d];
      if (nx < 0 || nx >= width_ || nl < 0 || nl > lastLine || !Visit(nx, nl)) {
        stack_.pop_back();
        continue;
      }
      f.x = nx;
      f.line = nl;
      f.stage = 0;
    }
    if (f.stage < kBranchCount[f.d]) {
      const Frame child{kBranches[f.d][f.stage], f.x, f.line, -1};
      // The child is built and the stage advanced before the push, because push_back may move the
      // frames and leave f dangling.
      ++f.stage;
      stack_.push_back(child);
    } else {
      // The last direction reuses the frame, so carrying on does not deepen the stack.
      f.d = kCarryOn[f.d];
      f.stage = -1;
    }
  }
}

void CDespeckleEx::FillSteps(int x, int line, const int* directions, int n) {
  if (static_cast<int>(points_.size()) > maxSpeck_ || overflow_) return;
  if (x < 0 || x >= width_ || !Visit(x, line)) return;
  for (int i = 0; i < n; ++i) FillFrom(directions[i], x, line);
}

void CDespeckleEx::RemoveSpeckAt(int x) {
  points_.clear();
  overflow_ = false;
  Codes(1)[x] = kVisited;
  points_.push_back({x, 1});
  // Pixels above and to the left were judged earlier, so the fill sets out to the right and to the
  // three neighbours below.
  FillFrom(0, x, 1);
  static constexpr int kFirst[] = {7, 0, 6, 1, 5};
  static constexpr int kSecond[] = {7, 6, 5};
  static constexpr int kThird[] = {7, 6, 5, 4, 3};
  FillSteps(x + 1, 2, kFirst, 5);
  FillSteps(x, 2, kSecond, 3);
  FillSteps(x - 1, 2, kThird, 5);
  FinishSpeck();
}

void CDespeckleEx::FinishSpeck() {
  const bool keep = overflow_ || static_cast<int>(points_.size()) > maxSpeck_;
  for (const Point& p : points_) {
    BYTE& code = Codes(p.line)[p.x];
    if (keep) {
      // Kept codes let later pixels that touch them be kept without another fill.
      code = kept_;
      continue;
    }
    code = removed_;
    BYTE* raw = Raw(p.line);
    if (channels_ == 0) {
      raw[p.x >> 3] ^= static_cast<BYTE>(0x80 >> (p.x & 7));
      continue;
    }
    const BYTE* medians = Medians(p.line);
    for (int c = 0; c < channels_; ++c) raw[p.x * channels_ + c] = medians[p.x * channels_ + c];
  }
}

int CDespeckleEx::DrainWindow(BYTE* lines, int count, int produced) {
  while (produced < count && realLines_ > 0) {
    PushEmptyLine();
    if (!WindowFull()) continue;
    EmitLine(lines + static_cast<int64_t>(produced) * bytesPerLine_);
    ++produced;
  }
  // count must cover the lines still held, since any left over are forgotten here.
  ResetWindow();
  return produced;
}

int CDespeckleEx::ProcessLines(BYTE* lines, int count, BOOL flush) {
  if (!ready_ || lines == nullptr) return -1;
  if (count <= 0) return 0;
  if (flush) return DrainWindow(lines, count, 0);
  int produced = 0;
  for (int i = 0; i < count; ++i) {
    PushLine(lines + static_cast<int64_t>(i) * bytesPerLine_);
    if (!WindowFull()) continue;
    // The result overwrites the input buffer. produced never exceeds i, and PushLine has already
    // copied line i, so no unread line is lost.
    EmitLine(lines + static_cast<int64_t>(produced) * bytesPerLine_);
    ++produced;
  }
  return produced;
}

}  // namespace imgops
