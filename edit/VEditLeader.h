#pragma once
// The leader lines: a polyline of three points (tip, knee, end) placed with three clicks, with a
// head at the tip. The nine types differ in the head. The filled heads (CVEditLeader and
// CVEditLeader7, and the round head of CVEditLeader6) are areas of their own; the outline heads
// of the CVEditLeader3 family are polylines stroked with the leader's pen and always follow the
// line's first two vertices; CVEditLeader2 has no head.
//
// The placement state lives in the base's phase: 0 nothing placed, 1 tip placed (the knee follows
// the mouse), 2 knee placed (the end follows the mouse) or the leader complete.

#include "edit/VEditLine.h"

namespace kelda {

class CVEditToolLine;

// Capability bits the leaders add to the brush's: the pane's leader type, head width, head length,
// and the rendered preview of the shapes.
constexpr int kCapLeaderType = 0x040;
constexpr int kCapLeaderWidth = 0x080;
constexpr int kCapLeaderHeight = 0x100;
constexpr int kCapShapePreview = 0x200;

// Filled arrow (CVEditLeader7: filled square). With a one-pixel pen the line runs through the
// tip (P0, P1, P2); with a wider pen it starts at the knee (P1, P2) and the head's shaft covers
// the stretch from the head to the knee. The head is a figure of its own that can be grabbed.
class CVEditLeader : public CVEditLine {
 public:
  explicit CVEditLeader(CQUILLARNView* view = nullptr);
  ~CVEditLeader() override;

  BOOL IsStarted() const override;
  BOOL IsMoving() const override;
  RECT* GetBoundingRect(RECT* rect) const override;
  RECT* GetUpdateRect(RECT* rect) const override;
  int GetCursorId() const override;
  // The head's knee while the end is placed, else the head's tip: the Shift-snap anchor.
  void GetStartPoint(POINT* point) const override;
  void ChangeForeground(int value) override;
  void ChangeBackground(int value) override;
  void SetLineWidth(int width) override;
  void SetLeaderPoints(const POINT* points, int count) override;
  int GetLeaderPoints(POINT* points, int count) const override;
  void SetLeaderHeadSize(int width, int height) override;
  int StepBack() override;
  BOOL UndoShapeStep() override;
  BOOL RedoShapeStep() override;
  void StopMoving() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  // The columns of the line and the head.
  BOOL GetStripReach(RECT band, RECT* reach) const override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL Finish() override;
  void SyncMirrorState() override;

  CVEditTool* Head() const { return head; }

  CVEditTool* head = nullptr;  // owned

 protected:
  // The head of this class, owned by `owner`.
  virtual CVEditTool* MakeHead(CVEdit* owner) const;
};

class CVEditLeader7 : public CVEditLeader {
 public:
  explicit CVEditLeader7(CQUILLARNView* view = nullptr) : CVEditLeader(view) {}
  ~CVEditLeader7() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;

 protected:
  CVEditTool* MakeHead(CVEdit* owner) const override;
};

// No head: the line alone.
class CVEditLeader2 : public CVEditLine {
 public:
  explicit CVEditLeader2(CQUILLARNView* view = nullptr);
  ~CVEditLeader2() override = default;

  int GetCursorId() const override;
  void SetLeaderPoints(const POINT* points, int count) override;
  int GetLeaderPoints(POINT* points, int count) const override;
  int StepBack() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  // The columns of the line (and of the head of the subclasses).
  BOOL GetStripReach(RECT band, RECT* reach) const override;

 protected:
  // The line's complete form at three points, with one undo step and its tracker.
  void PlaceLine(const POINT* points);
  // The placing clicks; the head shapes of the subclasses follow through OnHeadClick.
  BOOL PlaceClick(int x, int y);
  virtual void OnHeadClick(unsigned flags, int x, int y) { (void)flags, (void)x, (void)y; }
};

// Open arrow (style 2) and the other outline heads of the subclasses: the head is rebuilt from
// the line's first two vertices after any change of the line.
class CVEditLeader3 : public CVEditLeader2 {
 public:
  explicit CVEditLeader3(CQUILLARNView* view = nullptr);
  ~CVEditLeader3() override;

  RECT* GetBoundingRect(RECT* rect) const override;
  RECT* GetUpdateRect(RECT* rect) const override;
  void ChangeForeground(int value) override;
  void ChangeBackground(int value) override;
  void SetLineWidth(int width) override;
  void SetLeaderPoints(const POINT* points, int count) override;
  void SetLeaderHeadSize(int width, int height) override;
  int StepBack() override;
  BOOL UndoShapeStep() override;
  BOOL RedoShapeStep() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  void DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL Finish() override;
  void SyncMirrorState() override;

  CVEditTool* Head() const { return head; }

  CVEditTool* head = nullptr;  // owned

 protected:
  // The head style number of the outline head (CVEditLeader6: a round head instead).
  virtual int HeadStyle() const { return 2; }
  virtual CVEditTool* MakeHead(CVEdit* owner) const;
  // The line stroked, then the outline head with the same rasteriser.
  BOOL RenderStrokes(BYTE* rows, RECT strip, int fore, int back, const RGBQUAD* palette) override;
  void OnHeadClick(unsigned flags, int x, int y) override;
  // The head taken again from the line's first two vertices.
  void FollowLine();
};

// Right open arrow (style 4).
class CVEditLeader4 : public CVEditLeader3 {
 public:
  explicit CVEditLeader4(CQUILLARNView* view = nullptr) : CVEditLeader3(view) {}
  ~CVEditLeader4() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override { return CVEditLeader3::CreateShape(target); }

 protected:
  int HeadStyle() const override { return 4; }
};

// Left open arrow (style 3).
class CVEditLeader5 : public CVEditLeader3 {
 public:
  explicit CVEditLeader5(CQUILLARNView* view = nullptr) : CVEditLeader3(view) {}
  ~CVEditLeader5() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override { return CVEditLeader3::CreateShape(target); }

 protected:
  int HeadStyle() const override { return 3; }
};

// Circle: a filled round head of diameter h on the tip; it has no width.
class CVEditLeader6 : public CVEditLeader3 {
 public:
  explicit CVEditLeader6(CQUILLARNView* view = nullptr);
  ~CVEditLeader6() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override { return CVEditLeader3::CreateShape(target); }
  // Head filled, then the line stroked; the image path strokes first and fills without frame.
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;

 protected:
  CVEditTool* MakeHead(CVEdit* owner) const override;
};

// Closed arrow (style 1).
class CVEditLeader8 : public CVEditLeader3 {
 public:
  explicit CVEditLeader8(CQUILLARNView* view = nullptr) : CVEditLeader3(view) {}
  ~CVEditLeader8() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override { return CVEditLeader3::CreateShape(target); }

 protected:
  int HeadStyle() const override { return 1; }
};

// Square (style 0).
class CVEditLeader9 : public CVEditLeader3 {
 public:
  explicit CVEditLeader9(CQUILLARNView* view = nullptr) : CVEditLeader3(view) {}
  ~CVEditLeader9() override = default;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override { return CVEditLeader3::CreateShape(target); }

 protected:
  int HeadStyle() const override { return 0; }
};

// The operation of a leader type (0 filled arrow ... 8 none) on `view`, without its shapes; null
// for a type outside 0-8 or when it cannot be made.
CVEdit* NewLeaderOfType(int type, CQUILLARNView* view);

}  // namespace kelda
