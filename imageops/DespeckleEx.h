#pragma once
// Speck removal while lines stream through: small groups of dark (and, when asked, light) pixels
// that touch no larger area are removed. This engine works on 1-bit lines; CDespeckleEx8Bpp and
// CDespeckleEx24Bpp judge pixels against a median background.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace imgops {

class CDespeckleEx {
 public:
  CDespeckleEx() = default;
  CDespeckleEx(const CDespeckleEx&) = delete;
  CDespeckleEx& operator=(const CDespeckleEx&) = delete;
  virtual ~CDespeckleEx() = default;

  // foreground is kept for the callers' sake: a set bit is always the dark value here.
  virtual BOOL Init(int width, int bytesPerLine, int maxSpeck, int foreground, BOOL lightPass);
  // Lines in, bytesPerLine apart; the finished lines are written back from lines on and their
  // number returned (negative before a successful Init). With flush the content of lines is not
  // read: the lines still held come out (up to count), and the engine is ready for a new image.
  virtual int ProcessLines(BYTE* lines, int count, BOOL flush);

 protected:
  enum : BYTE { kNeither = 0, kDarkKept = 1, kDark = 2, kLightKept = 4, kLight = 8, kVisited = 16 };

  struct Point {
    int x;
    int line;
  };

  virtual void FreeBuffers();
  virtual void RemoveSpeckAt(int x);
  virtual void PushLine(const BYTE* line);
  virtual void RotateWindow();

  BOOL AllocateWindow(int width, int bytesPerLine, int minLineBytes, int maxSpeck, BOOL lightPass,
                      bool withMedians);
  bool WindowFull() const { return linesInWindow_ == maxSpeck_ + 1; }
  // Both passes over window line 1, its raw line to out, then the window moves up one line.
  void EmitLine(BYTE* out);
  // A line below the image: nothing a fill could enter.
  void PushEmptyLine();
  void ResetWindow();
  int DrainWindow(BYTE* lines, int count, int produced);
  void RunPass(BYTE target, BYTE kept, BYTE removed, BYTE skipCode, bool skipRuns);
  void FillFrom(int d, int x, int line);
  bool TouchesKept(int x, uint32_t keptMask);
  bool Visit(int x, int line);
  void FinishSpeck();
  void FillSteps(int x, int line, const int* directions, int n);

  BYTE* Codes(int line) { return codes_[static_cast<size_t>(order_[line])].data(); }
  BYTE* Raw(int line) { return raw_[static_cast<size_t>(order_[line])].data(); }
  BYTE* Medians(int line) { return medians_[static_cast<size_t>(order_[line])].data(); }
  // The next free window line, below those filled.
  int NextLine() const { return 1 + linesInWindow_; }

  int maxSpeck_ = 0;
  int width_ = 0;
  int bytesPerLine_ = 0;
  std::vector<std::vector<BYTE>> codes_;
  std::vector<std::vector<BYTE>> raw_;
  std::vector<std::vector<BYTE>> medians_;
  std::vector<int> order_;
  int linesInWindow_ = 0;
  int realLines_ = 0;
  std::vector<Point> points_;
  bool overflow_ = false;
  BOOL lightPass_ = 0;
  BYTE target_ = kDark;
  BYTE kept_ = kDarkKept;
  BYTE removed_ = kLight;
  int foreground_ = 0;
  // Bytes per pixel of the 8/24-bit forms; 0 for bits.
  int channels_ = 0;
  bool ready_ = false;

 private:
  struct Frame {
    int d;
    int x;
    int line;
    int stage;
  };
  std::vector<Frame> stack_;
};

}  // namespace imgops
