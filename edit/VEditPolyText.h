#pragma once
// Text laid along a polyline: the user draws the polyline, a double click ends it and opens the
// settings, and the text is laid out along its segments as text figures (one per run of a
// segment, or one per character when spread or fitted), optionally on filled base polygons that
// follow the bends and optionally with the polyline drawn under it as a line of the view's width.
// The polyline can be edited afterwards (the text laid out again) before all is burnt in.

#include <string>
#include <vector>

#include "edit/VEditLine.h"
#include "edit/VEditTextSettings.h"

namespace kelda {

class CVEditToolLine;
class CVEditToolPolygon;
class CVEditToolText;

class CVEditPolyText : public CVEditLine {
 public:
  explicit CVEditPolyText(CQUILLARNView* view = nullptr);
  ~CVEditPolyText() override;

  BOOL CanDeleteVertex() const override;
  RECT* GetBoundingRect(RECT* rect) const override;
  RECT* GetUpdateRect(RECT* rect) const override;
  void UpdateDrawColors(BOOL preview) override;
  void UpdateRenderColors() override;
  int StepBack() override;
  BOOL UndoShapeStep() override;
  BOOL RedoShapeStep() override;
  CVEdit* CreateNext(CQUILLARNView* view) override;
  BOOL CreateShape(CVEdit* target) override;
  BOOL RenderStrip(BYTE* rows, img::CDib* image, RECT strip) override;
  BOOL RenderImage(img::CDib* image, const RECT* area) override;
  void Draw(plat::HDC dc, const RECT* rect, CQUILLARNView* view, BOOL applied) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonDblClk(unsigned flags, int x, int y) override;
  BOOL EditSettings() override;
  BOOL Finish() override;
  void SyncMirrorState() override;
  BOOL LayoutText() override;
  BOOL InsertVertex(int x, int y) override;
  BOOL DeleteVertex() override;
  virtual void WriteTextRow(const BYTE* mask, BYTE* dest, int x, int count, int value);

  // ---- the layout (TextLayout.cpp) ----
  // The base polygon of a text figure: its box, stretched back to polyline point `start` and on
  // to point `end` (-1: neither), or spanning the gap to `neighbour`'s box.
  void BuildBasePolygon(CVEditToolText* text, CVEditToolText* neighbour, CVEditToolPolygon* polygon, int start, int end);
  // Consecutive base polygons joined over the polyline's corners.
  void JoinBasePolygons();
  void ClearLayout();
  // 0 a single-byte character, 1 the first byte of a longer one, 2 a following byte.
  static int GetByteType(const std::string& text, size_t index);

  BOOL IsTextBelowOrLeft() const { return side == 3 || side == 0; }
  BOOL IsRightAligned() const { return alignment == 1 && !autoSize; }
  BOOL IsCentred() const { return alignment == 3 && !autoSize; }
  CVEditToolLine* Polyline() const;
  const std::vector<CVEditToolText*>& Runs() const { return runs_; }
  const std::vector<CVEditToolPolygon*>& Bases() const { return bases_; }
  // Takes the dialog's values (the cell size from the page's resolution).
  void TakeSettings(const TextSettings& settings);

  int baseFill = 0;
  int drawingBase = 0;
  int cellHeight = 0;
  int charWidth = 0;
  std::string faceName;
  std::string text;
  int bold = 0, italic = 0, strikeOut = 0, underline = 0;
  int autoSize = 0;
  BYTE charSet = 0;
  float widthRatio = 1.0f;
  int alignment = 0;
  int side = 2;
  int direction = 1;

 private:
  // The laid-out text on the view: bases, runs and the underline, then the thin guide.
  void RedrawLayout(bool lineFirst);
  void DrawGuide(plat::HDC dc);
  void DrawRun(plat::HDC dc, CVEditToolText* run, const RECT* rect, BOOL applied);
  void DrawBase(plat::HDC dc, CVEditToolPolygon* polygon, const RECT* rect, BOOL applied);
  // The layout removed and its area (with the polyline's) repainted.
  void RemoveLayout();
  // What the layout shows on the view: the bounding rectangle and the bases, which reach out to
  // the vertices.
  RECT ShownArea() const;
  // After a Cancel of the settings: the polyline is no longer started.
  void DropPolyline();
  BOOL RunSettings();

  std::vector<CVEditToolText*> runs_;       // owned
  std::vector<CVEditToolPolygon*> bases_;   // owned
};

// The view's text along a line (kind 11) with its polyline; its settings come after the polyline.
CVEdit* CreatePolyTextEdit(CQUILLARNView* view);

}  // namespace kelda
