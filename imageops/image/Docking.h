#pragma once
// Image join: the partner image A is scaled, turned (through the deskew engines, so at most about
// 7.1 degrees) and cut along the line through its reference points, then pasted over the page
// image B on a canvas that holds both with their reference points on top of each other.
//   SetJoinGeometry (or CalcCanvas alone for a join without cut), fillValue, then the client
//   fills the canvas (WriteBackgroundLines), pastes B at offsetB, and PasteRotated pastes A.
// CDibWriteBuff is the strip buffer through which rows reach the canvas.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/ProgressBar.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace imgops {

class CDeskew;

// Rows of an image changed in strips: each strip is read with the rectangle read, changed, and
// written back whole with the rectangle write. Rows in the buffer are bottom-up.
class CDibWriteBuff {
 public:
  CDibWriteBuff() = default;
  virtual ~CDibWriteBuff();
  CDibWriteBuff(const CDibWriteBuff&) = delete;
  CDibWriteBuff& operator=(const CDibWriteBuff&) = delete;

  void Init(img::CDib* image, int stripLines);
  void BeginStrip(int y);
  // The row y of the image inside the buffer; null when y is outside the image.
  BYTE* SeekRow(int y);
  void Flush();
  void Free();

 private:
  void ReadStrip(int y);
  void WriteStrip();

  img::CDib* image_ = nullptr;
  int stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  int stripLines_ = 0;
  std::vector<BYTE> buffer_;
  RECT strip_{0, 0, 0, 0};
  bool active_ = false;
  int first_ = 0;
  BYTE* row_ = nullptr;
};

class CDocking {
 public:
  enum Result { kOk = 0, kScaleTooLarge = 1, kTooSmall = 2, kAngleTooLarge = 6, kTurnFailed = 8, kNothingToJoin = 9 };

  struct JoinLine {
    double slope = 1.0;
    double intercept = 0.0;
    BOOL vertical = FALSE;
    int x = 0;  // the vertical line's x
  };
  // One crossing of the join line with an edge of A (0 left, 1 bottom, 2 right, 3 top).
  struct Crossing {
    POINT point{0, 0};
    int edge = 0;
  };

  CDocking() = default;
  virtual ~CDocking();
  CDocking(const CDocking&) = delete;
  CDocking& operator=(const CDocking&) = delete;

  // -> 0 on success; a framework exception passes after the engine has freed what it held.
  virtual int PasteRotated(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress);
  virtual int PasteStraight(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress);

  int SetJoinGeometry(RECT rectA, RECT rectB, POINT lineA1, POINT refB, POINT lineA2, double scale,
                      double angleRadians, BOOL cut, int side, int mode);
  int CalcCanvas(RECT rectA, RECT rectB, POINT refA, POINT refB);
  void WriteBackgroundLines(img::CDib* canvas, int width, int count, plat::CProgressBar* progress);

  // Geometry steps, public for the outline drawing and the tests.
  void IntersectJoinLine(const RECT& rect, POINT p1, POINT p2, int side);
  void BuildClipPolygon(const RECT& rect, BOOL cut, int side, POINT p1, POINT p2);
  void BuildSpans();
  POINT RotatePointInset(POINT centre, POINT point, double angle) const;
  bool IsAbove(double x, double y, bool inclusive) const;
  bool IsRight(double x, double y, bool inclusive) const;

  JoinLine joinLine;
  Crossing crossings[2];
  int crossingCount = 0;
  BOOL edgeCrossed[4] = {FALSE, FALSE, FALSE, FALSE};
  POINT clipPolygon[5] = {};
  int clipPoints = 4;
  RECT scaledRect{0, 0, 0, 0};
  POINT turnedCorners[4] = {};
  POINT turnOffset{0, 0};
  RECT turnedRect{0, 0, 0, 0};
  POINT clipOrigin{0, 0};
  RECT canvasRect{0, 0, 0, 0};
  POINT offsetA{0, 0};
  POINT offsetB{0, 0};
  POINT refA{0, 0};
  POINT refB{0, 0};
  double angleDegrees = 0.0;
  double effectiveAngle = 0.0;  // radians, after the engine's whole-line shift
  int mode = 0;
  int fillValue = 0;
  std::vector<int> spanLeft;
  std::vector<int> spanRight;

 protected:
  // The bytes of one canvas line of `pixels` pixels filled with fillValue, by the canvas's depth.
  void FillLine(BYTE* line, int bits, int64_t bytes) const;
  // Reads A's scaled rows one by one (nearest, by the line accumulator).
  class ScaledRows;
  struct PasteState;
  // The pastes of both classes, over the depth's copy of a span.
  int PasteTurned(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress, bool mono);
  int PasteUnturned(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress, bool mono);
  static int CheckDepth(img::CDib* canvas, bool mono);
  static const BYTE* PasteTable(img::CDib* a, img::CDib* canvas, std::array<BYTE, 256>& table);
  void PutSpan(CDibWriteBuff& out, img::CDib* canvas, int row, const BYTE* line, int lineWidth, const BYTE* table,
               int bits);
};

class CDockingMono : public CDocking {
 public:
  int PasteRotated(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) override;
  int PasteStraight(img::CDib* a, img::CDib* canvas, plat::CProgressBar* progress) override;
};

}  // namespace imgops
