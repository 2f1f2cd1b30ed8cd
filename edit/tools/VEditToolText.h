#pragma once
// The figure of the text operations: a text with its font, laid along a direction line from an
// anchor, placed with two clicks (anchor, then direction), shown as its turned box with a text
// tracker frame, moved, turned and resized by dragging (the font's two scale factors), with an
// undo history of its own, and rendered as a 1-bit mask that the operation burns into the page.
// Text is UTF-8; byte lengths count 1 for an ASCII character and 2 for any other.

#include <memory>
#include <string>

#include "edit/VEditTool.h"
#include "platform/raster/Text.h"

namespace img {
class CDib;
class CDibMonoColor;
}  // namespace img

namespace kelda {

class CVEditToolUndoTextData : public CVEditToolUndoData {
 public:
  int ownerMirror = 0;
  int placedHeight = 0;
  int placedWidth = 0;
  POINT p1{0, 0};
  POINT p2{0, 0};
  double heightScale = 1.0;
  double widthScale = 1.0;
  double aspect = 1.0;
};

class CVEditToolText : public CVEditTool {
 public:
  explicit CVEditToolText(CVEdit* owner = nullptr);
  ~CVEditToolText() override;

  // ---- geometry ----
  // The direction from (x1, y1) to (x2, y2) in tenths of a degree, counter-clockwise on the
  // screen: to the right 3600, up 900, left 1800, down 2700; two equal points 0.
  static int GetLineAngle10(int x1, int y1, int x2, int y2);
  // The text's width (the sum of its characters') and height in the figure's font turned along
  // the two points, at the current scales; FALSE when the font cannot be made.
  BOOL MeasureText(plat::HDC dc, int x1, int y1, int x2, int y2, SIZE* size);
  // The box of a text of advance a and thickness b along p1 -> p2 from the anchor: the corners
  // and (one character, whole 0) the next origin are stored, the bounding rectangle with the
  // overhang margin returned.
  RECT CalcTextFrame(POINT p1, POINT p2, POINT anchor, int a, int b, BOOL side, BOOL reverse, BOOL whole,
                     BOOL margin, double extra);
  // The overhang margin of a text of advance a and thickness b (whole: a shared among its bytes).
  int OverhangMargin(int a, int b, BOOL whole) const;

  // ---- rendering ----
  // The text set into a 1-bit image of the bounding rectangle: entry 0 the foreground colour
  // (bit 0 is text), entry 1 the contrast colour; null when the font or the image cannot be had.
  std::unique_ptr<img::CDibMonoColor> RenderTextMask(plat::HDC dc);
  // The kept mask (null until rendered).
  img::CDib* GetMask() const { return savedImage_.get(); }
  // The foreground colour's contrast: white for a dark red component, else black.
  static COLORREF ContrastColor(COLORREF fore);

  // ---- what the owning operation sets ----
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& GetText() const { return text_; }
  void SetFaceName(std::string face) { face_ = std::move(face); }
  const std::string& GetFaceName() const { return face_; }
  void SetFontSize(int height, int width) { fontHeight_ = height, fontWidth_ = width; }
  int GetFontHeight() const { return fontHeight_; }
  int GetFontWidth() const { return fontWidth_; }
  void SetStyle(BOOL bold, BOOL italic, BOOL underline, BOOL strikeOut) {
    bold_ = bold, italic_ = italic, underline_ = underline, strikeOut_ = strikeOut;
  }
  void SetPlacement(BOOL side, BOOL reverse) { side_ = side, reverse_ = reverse; }
  void SetCharSet(BYTE charSet) { charSet_ = charSet; }
  BOOL GetSide() const { return side_; }
  BOOL GetReverse() const { return reverse_; }
  BOOL IsItalic() const { return italic_; }
  BOOL IsBold() const { return bold_; }
  BOOL IsUnderline() const { return underline_; }
  BOOL IsStrikeOut() const { return strikeOut_; }
  BYTE GetCharSet() const { return charSet_; }
  // Placement state of the operation: 0 nothing placed, 1 anchor placed, 2 placed.
  int GetPlacementState() const;
  void SetPlacementState(int state);
  // The text's direction; a character of a text along a line carries its segment's.
  POINT GetP1() const { return p1_; }
  POINT GetP2() const { return p2_; }
  void SetDirection(POINT p1, POINT p2) { p1_ = p1, p2_ = p2; }
  const POINT* GetCorners() const { return corners_; }
  POINT GetNextOrigin() const { return nextOrigin_; }
  double GetHeightScale() const { return heightScale_; }
  double GetWidthScale() const { return widthScale_; }
  double GetAspect() const { return aspect_; }
  void SetScales(double height, double width) { heightScale_ = height, widthScale_ = width; }
  int GetPlacedHeight() const { return placedHeight_; }
  int GetPlacedWidth() const { return placedWidth_; }
  void SetPlaced(int height, int width) { placedHeight_ = height, placedWidth_ = width; }
  BOOL GetTextMirror() const { return textMirror_; }
  // Drops the cached preview font and its box.
  void DropPreviewFont();
  // Drops the kept mask (the text must be rendered again).
  void DropMask();
  // The preview's box and text origin once computed.
  RECT GetPreviewBox() const { return previewBox_; }

  // ---- the shape's interface ----
  std::unique_ptr<img::CTile> CreateTile() const override;
  BOOL OnMouseMove(unsigned flags, int x, int y) override;
  BOOL OnLButtonDown(unsigned flags, int x, int y) override;
  BOOL OnLButtonUp(unsigned flags, int x, int y) override;
  void DragTo(unsigned flags, int x, int y) override;
  void SyncWithCursor(int keyFlag, int reserved) override;
  // The form with a rectangle and a context (a rectangle given: nothing happens).
  void SyncWithCursor(const RECT* rect, plat::HDC dc);
  void DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                        BOOL withTracker) override;
  void RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL reserved,
                   BOOL feedback) override;
  void DrawTracker(plat::HDC dc) override;
  RECT GetBoundRect() const override;
  RECT GetPrevRect() const override;
  int GetDefaultCursorId() const override;
  int GetCursorId() const override;
  int StepBack() override;
  void RecordUndo() override;
  void RestoreUndo(const CVEditToolUndoData& record) override;
  int BeginDrag(int x, int y) override;
  void Deactivate() override;
  void Mirror() override;
  void CreateDrawFrame() override;

  // Mouse flags of the text figure's own.
  static constexpr unsigned kShift = 0x04;
  static constexpr unsigned kControl = 0x08;
  static constexpr unsigned kSnapFlag = 0x01;
  static constexpr unsigned kNoDraw = 0x02;

 private:
  plat::HFONT MakeFont(int height, int width, int escapement, DWORD quality) const;
  // The text in that font on that context: each character measured alone, the widths summed,
  // the height of the last.
  SIZE SumOfCharacters(plat::HDC dc, plat::HFONT font) const;
  // Measure with the view's context along P1 -> P2 and frame from the first point.
  void MeasureAndFrame(plat::HDC dc);
  void FrameFrom(plat::HDC dc, POINT a, POINT b, POINT anchor);
  void DrawFinal(plat::HDC dc, const RECT* imageArea, const double* zoom, int rop);
  void DrawPreview(plat::HDC dc, const RECT* imageArea, const double* zoom);
  void TakeFirstPoints(POINT p);
  void ResizeTo(int mode, unsigned flags, POINT p);
  void LimitScales();
  void EraseForPreview();
  BOOL TextPreviewOn() const;

  int fontHeight_ = 0;
  int fontWidth_ = 0;
  std::string face_;
  std::string text_;
  BOOL bold_ = FALSE;
  BOOL italic_ = FALSE;
  BOOL strikeOut_ = FALSE;
  BOOL underline_ = FALSE;
  BOOL side_ = FALSE;
  BOOL reverse_ = FALSE;
  BYTE charSet_ = 0;
  POINT corners_[4]{};
  POINT nextOrigin_{0, 0};
  plat::UniqueFont previewFont_;
  POINT previewOrigin_{0, 0};
  RECT previewBox_{0, 0, 0, 0};
  POINT p1_{0, 0};
  POINT p2_{0, 0};
  int placedHeight_ = 0;
  int placedWidth_ = 0;
  double heightScale_ = 1.0;
  double widthScale_ = 1.0;
  double aspect_ = 1.0;
  BOOL textMirror_ = FALSE;
  POINT lastMouse_{0, 0};
  int placementState_ = 0;  // without an owner
};

}  // namespace kelda
