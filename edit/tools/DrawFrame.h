#pragma once
// Tracker frames: the rubber-band frame and handles of an active shape, drawn in reversible
// mode over the main view, and the hit tests that pick the cursor and the drag. A frame is no
// window of its own: it holds the real view, through which every conversion, clip and line goes.
// Hit rectangles are client coordinates and hold from one Draw to the next; before the first
// Draw no handle exists and every handle test answers no hit.

#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"

namespace kelda {

class CQUILLARNView;

class CDrawFrame {
 public:
  explicit CDrawFrame(CQUILLARNView* view) : view(view) {}
  virtual ~CDrawFrame() = default;
  CDrawFrame(const CDrawFrame&) = delete;
  CDrawFrame& operator=(const CDrawFrame&) = delete;

  virtual void SetRect(int x1, int y1, int x2, int y2);
  virtual void SetPoints(const POINT* pts, int count) { (void)pts, (void)count; }
  virtual void SetPointArray(const std::vector<POINT>& pts, int count) { (void)pts, (void)count; }
  virtual void SetAnchor(int x, int y) { anchor = POINT{x, y}; }
  virtual void SetPenWidth(int width) { (void)width; }
  // With an image rectangle and a zoom the frame is drawn relative to that rectangle and clipped
  // to it; without, at the view's scroll origin and clipped to its client area.
  virtual void Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int options, BOOL flag);
  // x replaced by the page width - x in every point and in the anchor.
  virtual void Mirror();
  virtual BOOL HitBody(int x, int y) const;
  virtual BOOL HitInner(int x, int y) const { (void)x, (void)y; return FALSE; }
  virtual BOOL HitCorner0(int x, int y) const { return HitHandle(0, x, y); }
  virtual BOOL HitCorner1(int x, int y) const { return HitHandle(1, x, y); }
  virtual BOOL HitCorner2(int x, int y) const { return HitHandle(2, x, y); }
  virtual BOOL HitCorner3(int x, int y) const { return HitHandle(3, x, y); }
  // Top, bottom, left, right edge.
  virtual BOOL HitEdge0(int x, int y) const { return InRect(topEdge, x, y); }
  virtual BOOL HitEdge1(int x, int y) const { return InRect(bottomEdge, x, y); }
  virtual BOOL HitEdge2(int x, int y) const { return InRect(leftEdge, x, y); }
  virtual BOOL HitEdge3(int x, int y) const { return InRect(rightEdge, x, y); }
  virtual int HitSegment(int x, int y) { (void)x, (void)y; return -1; }
  virtual int HitVertex(int x, int y) const { (void)x, (void)y; return -1; }

  // The handle square of an image point for a pen width, in image pixels.
  static RECT HandleSquare(POINT p, int width);
  static BOOL InRect(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom ? TRUE : FALSE;
  }

  const std::vector<RECT>& GetHandles() const { return handles; }
  RECT GetBody() const { return body; }
  RECT GetInner() const { return inner; }
  const std::vector<POINT>& GetPoints() const { return points; }

  // Fields, in the order every frame keeps them.
  CQUILLARNView* view = nullptr;  // not owned
  COLORREF color = RGB(255, 0, 0);
  std::vector<POINT> points;
  std::vector<RECT> handles;
  RECT body{0, 0, 0, 0};
  RECT inner{0, 0, 0, 0};
  RECT topEdge{0, 0, 0, 0};
  RECT bottomEdge{0, 0, 0, 0};
  RECT leftEdge{0, 0, 0, 0};
  RECT rightEdge{0, 0, 0, 0};
  POINT anchor{0, 0};
  int options = 0;
  int penWidth = 4;

 protected:
  BOOL HitHandle(size_t i, int x, int y) const { return i < handles.size() && InRect(handles[i], x, y); }
  // The drawing place of Draw: the origin (null: the scroll origin) and the client clip.
  struct Place {
    POINT originValue{0, 0};
    const POINT* origin = nullptr;
    const double* zoom = nullptr;
    RECT clip{0, 0, 0, 0};
  };
  Place PlaceOf(const RECT* imageRect, const double* zoom) const;
  POINT ToClient(POINT p, const Place& place) const;
  RECT SquareToClient(POINT p, const Place& place) const;
  // The four corners converted to client points and joined by clipped lines.
  void DrawSides(plat::HDC dc, const Place& place, POINT* corners) const;

 public:
  // Selects a 1-pixel inside-frame pen and a solid brush of one colour and a mix mode (the
  // frames' reversible one unless given) for a scope; the shapes draw with it too.
  class Ink {
   public:
    Ink(plat::HDC dc, COLORREF color, int rop = plat::R2_NOTXORPEN);
    ~Ink();
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;

   private:
    plat::HDC dc_;
    int rop_;
    plat::UniquePen pen_;
    plat::UniqueBrush brush_;
    plat::HPEN oldPen_;
    plat::HBRUSH oldBrush_;
  };
};

// A polyline: a handle on each vertex, and the distance test on its segments.
class CDrawLineFrame : public CDrawFrame {
 public:
  using CDrawFrame::CDrawFrame;
  ~CDrawLineFrame() override { FreeSegmentTables(); }

  void SetRect(int, int, int, int) override {}
  void SetPoints(const POINT* pts, int count) override;
  void SetPointArray(const std::vector<POINT>& pts, int count) override;
  void SetPenWidth(int width) override { penWidth = width; }
  // Options: 0x04 outlines the band the pen sweeps, 0x08 computes the handles without drawing;
  // flag: only the first vertex gets a handle.
  void Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int options, BOOL flag) override;
  BOOL HitBody(int x, int y) const override;
  BOOL HitCorner0(int, int) const override { return FALSE; }
  BOOL HitCorner1(int, int) const override { return FALSE; }
  BOOL HitCorner2(int, int) const override { return FALSE; }
  BOOL HitCorner3(int, int) const override { return FALSE; }
  BOOL HitEdge0(int, int) const override { return FALSE; }
  BOOL HitEdge1(int, int) const override { return FALSE; }
  BOOL HitEdge2(int, int) const override { return FALSE; }
  BOOL HitEdge3(int, int) const override { return FALSE; }
  int HitSegment(int x, int y) override;
  int HitVertex(int x, int y) const override;

  virtual BOOL BuildSegmentTables(int tolerance);
  virtual void FreeSegmentTables();
  // Client coordinates; the nearest segment closer than the tolerance, else -1.
  virtual int FindNearestSegment(int x, int y) const;

  const std::vector<POINT>& GetClientPoints() const { return clientPoints; }
  int GetSegmentCount() const { return segmentCount; }

  // A seam for the tests: the table allocation fails as when memory runs out.
  static bool failTableAllocation;

  std::vector<POINT> clientPoints;
  int segmentCount = 0;
  std::vector<int> segRight, segBottom, segLeft, segTop;
  std::vector<int> segX0, segY0, segX1, segY1;
  std::vector<double> slope, intercept;
  double squaredTolerance = 0;

 private:
  // The client-point index each table entry starts at (segments of zero length have none).
  std::vector<int> segmentIndexOf_;
  bool built_ = false;
};

// A closed polygon: the plain body test, the segment test always on.
class CDrawPolyFrame : public CDrawLineFrame {
 public:
  using CDrawLineFrame::CDrawLineFrame;
  BOOL HitBody(int x, int y) const override { return CDrawFrame::HitBody(x, y); }
  int HitSegment(int x, int y) override;
};

// A placed image: moved only, never resized.
class CDrawPasteFrame : public CDrawFrame {
 public:
  using CDrawFrame::CDrawFrame;
  BOOL HitCorner0(int, int) const override { return FALSE; }
  BOOL HitCorner1(int, int) const override { return FALSE; }
  BOOL HitCorner2(int, int) const override { return FALSE; }
  BOOL HitCorner3(int, int) const override { return FALSE; }
  BOOL HitEdge0(int, int) const override { return FALSE; }
  BOOL HitEdge1(int, int) const override { return FALSE; }
  BOOL HitEdge2(int, int) const override { return FALSE; }
  BOOL HitEdge3(int, int) const override { return FALSE; }
};

// A possibly rotated text box: corner and edge-midpoint handles and the circular anchor handle.
class CDrawTextFrame : public CDrawFrame {
 public:
  using CDrawFrame::CDrawFrame;
  void SetRect(int, int, int, int) override {}
  void SetPoints(const POINT* pts, int count) override;
  void SetPointArray(const std::vector<POINT>& pts, int count) override;
  void SetPenWidth(int) override {}
  // Flag: anchor mode (the circular handle sits on the anchor).
  void Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int options, BOOL flag) override;
  BOOL HitInner(int x, int y) const override { return InRect(inner, x, y); }
  // Midpoint of the side from `from` towards `to`, as the handles place it.
  static POINT Midpoint(POINT from, POINT to);
  // Where the circular handle sits without an anchor: 40 pixels beyond c2 on the line c3-c2.
  static POINT BeyondCorner(POINT c3, POINT c2, int distance);
};

}  // namespace kelda
