#pragma once
// The main image view: the current page of its document, zoomed and scrolled, and the command
// target of what is done to a page. Overlays (rubber bands, edit previews, tool markers) are
// drawn with XOR-type operations over the picture; a repaint or scroll erases them first and
// draws them again afterwards, so that none is ever doubled or left behind.

#include <cstdint>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/ZoomView.h"
#include "edit/EditSite.h"
#include "imagecmd/PaletteToolView.h"
#include "platform/print/PrintSystem.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Command.h"

namespace imgops {
class CDocking;
class CColorOperate;
class CColorModifyDataArray;
}
namespace plat {
class CProgressBar;
}

namespace kelda {

class CBirdsEyeFrame;
class CQUILLARNDoc;
class CBirdsEyeView;
class CCropFrame;
class CVEdit;
class IViewHost;
class CEditClipboard;

// The view's hold on an operation. One the page's undo list holds too (its committed field set:
// re-opened by undo) is the list's to delete; letting go of it leaves it there.
struct ViewEditHold {
  ViewEditHold() = default;
  ViewEditHold(std::default_delete<CVEdit>) {}  // NOLINT: a plain hold converts
  void operator()(CVEdit* edit) const;
};
using ViewEditPtr = std::unique_ptr<CVEdit, ViewEditHold>;

// Update hints of the image document's views.
enum : intptr_t {
  kHintPageNumber = 0,
  kHintPageChanged = 33000,
  kHintDisplayChanged = 33290,
};

// Display commands of the main view under the names of its zoom code (the others are
// CommandIds.h's).
enum : uint32_t {
  ID_VIEW_ZOOM_FIT = ID_VIEW_FIT,
  ID_VIEW_ZOOM_1_16 = 33005,
  ID_VIEW_ZOOM_1_1 = ID_VIEW_ONE_TO_ONE,
  ID_VIEW_ZOOM_4 = 33011,
};

class CQUILLARNView : public CZoomView, public IPaletteToolView, public IEditSite {
 public:
  CQUILLARNView();
  ~CQUILLARNView() override;

  const ui::CommandMap& Commands() const override;

  // The window with the view's style and class.
  bool Create(ui::Window* parent, const RECT& rect, uint32_t id = 0xE900);
  void PreCreateWindow(uint32_t& style);

  // ---- framework overrides ----
  bool PreTranslateMessage(ui::Message& msg) override;
  void OnPrepareDC(plat::HDC dc, ui::PrintInfo* info = nullptr) override;
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  void OnZoomChanged() override;
  bool OnEraseBkgnd(plat::HDC dc) override;

  void OnHScroll(uint32_t code, int pos) override;
  void OnVScroll(uint32_t code, int pos) override;
  bool OnMouseWheel(uint32_t flags, int delta, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  void OnLButtonDblClk(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  bool OnSetCursor(uint32_t hitTest, uint32_t message) override;
  void OnContextMenu(POINT screen) override;

  // ---- this view's own ----
  void UpdatePageNumber();
  void HideOverlays(BOOL hide);
  // No palette display here: nothing is ever realised.
  int RealizePagePalette(BOOL background);
  RECT GetVisibleImageRect() const;
  BOOL IsActive() const { return active_; }
  POINT GetLastMousePoint() const { return lastMouse_; }

  // ---- zoom commands ----
  // Printing (QUILLARNViewPrint.cpp): the print dialog or straight to the kept printer, and the
  // page setup of the current page.
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintSetup();
  void OnFilePageSetup();
  BOOL PrintDocument(BOOL showDialog);

  void OnViewZoomFit();
  void OnViewZoomIn();
  void OnViewZoomOut();
  void OnViewZoom1To1();
  void OnViewZoomFactor(uint32_t id);
  void OnUpdateViewZoomIn(ui::CommandState& state);
  void OnUpdateViewZoomOut(ui::CommandState& state);
  void OnUpdateViewZoom1To1(ui::CommandState& state);
  void OnUpdateViewZoomFactor(ui::CommandState& state);
  void OnUpdateIndicatorPosition(ui::CommandState& state);
  void OnUpdateIndicatorZoom(ui::CommandState& state);
  void OnUpdateIndicatorPage(ui::CommandState& state);
  static double FactorOfCommand(uint32_t id);

  // ---- what the Tool-menu commands and the editing operations provide ----
  BOOL IsToolBusy() const;
  BOOL IsLoupeShown() const { return loupeShown_; }
  BOOL IsEditDrawSuppressed() const { return FALSE; }
  void CancelToolStep(BOOL cancelAll);
  void DrawToolMarkers(int flag, plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  void DrawMergePreview(plat::HDC dc);
  BOOL HasCurrentEdit() const { return currentEdit_ != nullptr; }
  BOOL IsEditInProgress() const;
  void DrawCurrentEdit(int flag, plat::HDC dc, const POINT* origin, const RECT* clip, BOOL flag2);
  void EndCurrentEdit();
  // What the file commands ask first: a complete edit shape is committed (TRUE when there was
  // one), then whether an interaction is under way that they must not break (an edit shape being
  // drawn, a Tool-menu step, a zoom rectangle dragged, the loupe).
  BOOL EndCompleteEdit();
  BOOL IsInteractionBusy() const;
  // The editing commands make the view's current operation (owned) of an edit kind.
  void SetCurrentEdit(std::unique_ptr<CVEdit> edit, int editKind);
  int GetEditKind() const { return editKind_; }
  int GetToolState() const { return toolState_; }
  BOOL IsDialogRunning() const { return dialogRunning_; }
  void SetDialogRunning(BOOL on) { dialogRunning_ = on; }

  // ---- clipped figures of the previews and markers (ViewClippedDraw.cpp) ----
  // Clip: client coordinates, null for the client rectangle. They draw with the context's
  // selected pen, brush and raster operation; none selects anything, but DrawTransparentBitmap.
  // A filled rectangle comes back with its corners ordered.
  void DrawRectClipped(plat::HDC dc, RECT* rect, const RECT* clip, BOOL filled);
  // The area a rectangle sweeps moving from `from` to `to` (equal sizes, ordered corners).
  void FillBrushSweep(plat::HDC dc, const RECT& from, const RECT& to, const RECT* clip);
  void DrawEllipseClipped(plat::HDC dc, const RECT& box, const RECT* clip, BOOL filled);
  // A closed outline repeats its first point at the end.
  void DrawPolygonClipped(plat::HDC dc, const POINT* points, int count, const RECT* clip, BOOL filled);
  // Pixels of `transparent` colour are left out; the palette is never used (no palette device).
  void DrawTransparentBitmap(plat::HDC dc, int x, int y, int width, int height, plat::HBITMAP bitmap, int xSrc,
                             int ySrc, COLORREF transparent, const void* palette);
  // Two image points to client points, with the view's scroll origin and zoom unless given.
  void ImageToClientRect(POINT* first, POINT* second, const POINT* origin = nullptr, const double* zoom = nullptr) const;
  // Outside the rectangle taken with its right and bottom edges included.
  static BOOL IsPointOutsideRect(const RECT& rect, int x, int y);

  // ---- edit colours of the page and the colour commands (ViewEditColors.cpp) ----
  BOOL GetPageMirrorFlag() const;
  BOOL GetPageNegativeFlag() const;
  // The current operation paints with the foreground value (TRUE without an operation).
  BOOL EditUsesForeground() const override;
  void OnEditForeColor();
  void OnEditBackColor();
  void OnEditSwapColors();
  void OnEditFrameColor();
  void OnUpdateForeColor(ui::CommandState& state);
  void OnUpdateBackColor(ui::CommandState& state);
  void OnUpdateSwapColors(ui::CommandState& state);
  void OnUpdateCurrentColor(ui::CommandState& state);
  void OnUpdateFrameColor(ui::CommandState& state);
  void OnUpdateForeColorMark(ui::CommandState& state);
  void OnUpdateBackColorMark(ui::CommandState& state);
  // The 16 custom colours of the palette colour dialog.
  std::array<COLORREF, 16>& CustomColors() { return customColors_; }
  // The colour commands' table, chained between the zoom view's and the view's own.
  const ui::CommandMap& EditColorCommands() const;

  // The Tool-menu join shows a partner image beside the page: the joined size and where the page
  // and the partner lie in it. FALSE while no join is shown.
  struct MergedLayout {
    SIZE size{0, 0};
    POINT pageOffset{0, 0};
    POINT partnerOffset{0, 0};
    img::CDib* partner = nullptr;
  };
  BOOL GetMergedSize(MergedLayout* layout) const;
  void SetMergedLayout(const MergedLayout* layout);
  // ---- display tools (QUILLARNViewTools.cpp): loupe, pan, bird's-eye, measuring, information ----
  void OnViewLoupe();
  void OnViewPan();
  void OnViewBirdsEye();
  void OnViewMeasureBase();
  void OnViewMeasure();
  void OnViewImageInfo();
  void OnUpdateViewLoupe(ui::CommandState& state);
  void OnUpdateViewPan(ui::CommandState& state);
  void OnUpdateViewBirdsEye(ui::CommandState& state);
  void OnUpdateViewTool(ui::CommandState& state);
  BOOL IsLoupeMode() const { return loupeMode_; }
  BOOL IsPanMode() const { return panMode_; }
  BOOL IsPanDragging() const { return panDragging_; }
  BOOL IsBirdsEyeWanted() const { return birdsEyeShown_; }
  double GetLoupeMagnification() const { return loupeMagnification_; }
  RECT GetLoupeRect() const { return loupeRect_; }
  BOOL IsCursorClipped() const { return cursorClipped_; }
  // The edit line width in image pixels, as the edit pane sets it.
  int GetLineWidth() const { return editLineWidth_; }
  void ClipCursorToView(BOOL clip) override;
  // The document's overview view (a view of the same document), or null.
  CBirdsEyeView* GetBirdsEyeView() const;
  void HideBirdsEye();
  void ShowBirdsEye();
  void RefreshBirdsEye();
  // The magnifier shows the image point under the mouse (while this view is active).
  void UpdateMagnifier();
  // The loupe: image points; ShowLoupe is FALSE when its bitmaps cannot be made.
  BOOL ShowLoupe(POINT imagePoint);
  void MoveLoupe(POINT imagePoint);
  void ToggleLoupe(BOOL erase, plat::HDC dc);
  void EndLoupe();
  // Zoom in and out while the loupe is shown: its magnification doubles or halves within 1 to 8.
  void StepLoupeMagnification(BOOL larger);
  // The current page's applied edits over `imageRect`, at `zoom` (null: the view's).
  void DrawEdits(plat::HDC dc, const RECT* imageRect, const double* zoom);
  // The factor the applied edits draw at: the one DrawEdits was given, else the view's zoom.
  double GetEditZoom() const { return editZoom_ > 0 ? editZoom_ : GetZoom(); }

  // ---- what the editing operations ask of their view (QUILLARNViewEditSite.cpp) ----
  BOOL ReadEditPage(EditPage* page) const override;
  CQUILLARNDoc* GetEditDocument() const override { return GetDocument(); }
  int GetFillMode() const override { return fillMode_; }
  EditColorOptions GetEditColorOptions() const override;
  plat::HDC GetEditDC() override;
  void RepaintEditArea(const RECT& imageRect) override;
  void ShowEditColors() override;
  // The gradient switch when the kind and the page allow a gradient, else 0.
  BOOL GetGradientOn() const;
  // The shape type of the area kinds: 0 rectangle, 1 circle, 2 ellipse, 3 polygon.
  int GetShapeType() const { return shapeType_; }
  void SetShapeType(int type) { shapeType_ = type; }

  // ---- the operation factory (QUILLARNViewEditFactory.cpp) ----
  // Stores the kind and makes the operation of it with the view's settings and the page's
  // colours; null for a kind without a creator (the kind kept) or when it cannot be made (kind 0).
  CVEdit* CreateEdit(int kind);
  CVEdit* CreateBrushEdit();
  CVEdit* CreateRuboutEdit();
  CVEdit* CreateLineEdit();
  CVEdit* CreateSelectColorEdit();
  // What the panes and the frame ask of the current operation (FALSE or 0 without one).
  BOOL IsEditShapeMoving() const;
  BOOL CanUndoEditShape() const;
  // Of the held-back operation, else of the current one.
  BOOL CanRedoEditShape() const;
  BOOL HasEditFlag(int mask) const;

  // ---- edit tool, shape and vertex commands (QUILLARNViewEditTools.cpp) ----
  // The tool switch: a running Tool-menu step cancelled, the current operation committed when
  // its shape has started (else dropped), the held-back one dropped; the same kind again
  // switches the tool off, another arms an operation of it.
  void SwitchEditTool(int kind);
  void OnEditRubout();
  void OnEditBrush();
  void OnEditLine();
  void OnEditPickColor();
  void OnUpdateEditTool(ui::CommandState& state);
  void SelectShape(int type);
  void OnShapeCommand(uint32_t id);
  void OnUpdateShape(ui::CommandState& state);
  void OnEditAddVertex();
  void OnEditDeleteVertex();
  void OnUpdateEditAddVertex(ui::CommandState& state);
  void OnUpdateEditDeleteVertex(ui::CommandState& state);
  void OnUpdateEditWidthBar(ui::CommandState& state);
  void OnEditConfirm();
  void OnUpdateEditConfirm(ui::CommandState& state);
  const ui::CommandMap& EditToolCommands() const;
  int GetFrameWidth() const { return frameWidth_; }

  // ---- the edit tool pane's parameters (QUILLARNViewEditParams.cpp) ----
  // Each setter stores its parameter and passes it to the current operation at once, repainting
  // what the change shows.
  void SetLineWidth(int width);
  void SetFrameWidth(int width);
  void SetGradient(BOOL on, int width, BOOL reversed);
  void SetGradientConstWidth(int width);
  // -1 leaves that size as it is.
  void SetLeaderSize(int width, int height);
  // A drawn leader line replaced by one of the new type at the same points.
  void ChangeLeaderType(int type);
  int GetTolerance() const { return tolerance_; }
  int GetTranslucency() const { return translucency_; }
  int GetGradientWidth() const { return gradientWidth_; }
  int GetGradientConstWidth() const { return flatWidth_; }
  BOOL GetGradientSwitch() const { return gradientOn_; }
  BOOL GetGradientReversed() const { return gradientReversed_; }
  void OnTransparentCheck();
  void OnTranslucentCheck();
  void OnTranslucentMode(uint32_t id);
  void OnGradientCheck();
  void OnGradientReverseCheck();
  void OnLeaderTypeChange();
  void OnToleranceChange();
  void OnTranslucencyChange();
  void OnLineWidthChange();
  void OnFrameWidthChange();
  void OnGradientWidthChange();
  void OnConstWidthChange();
  void OnLeaderWidthChange();
  void OnLeaderHeightChange();
  void OnUpdateTransparentCheck(ui::CommandState& state);
  void OnUpdateTranslucentCheck(ui::CommandState& state);
  void OnUpdateTranslucentStandard(ui::CommandState& state);
  void OnUpdateTranslucentKeepDark(ui::CommandState& state);
  void OnUpdateToleranceSpin(ui::CommandState& state);
  void OnUpdateTolerance(ui::CommandState& state);
  void OnUpdateTranslucencySpin(ui::CommandState& state);
  void OnUpdateTranslucency(ui::CommandState& state);
  void OnUpdateLineWidth(ui::CommandState& state);
  void OnUpdateLineWidthLabel(ui::CommandState& state);
  void OnUpdateLineWidthSpin(ui::CommandState& state);
  void OnUpdateFrameWidth(ui::CommandState& state);
  void OnUpdateFrameWidthLabel(ui::CommandState& state);
  void OnUpdateFrameWidthSpin(ui::CommandState& state);
  void OnUpdateGradientCheck(ui::CommandState& state);
  void OnUpdateGradientReverse(ui::CommandState& state);
  void OnUpdateGradientWidth(ui::CommandState& state);
  void OnUpdateConstWidth(ui::CommandState& state);
  void OnUpdateGradientWidthLabel(ui::CommandState& state);
  void OnUpdateGradientWidthSpin(ui::CommandState& state);
  void OnUpdateConstWidthLabel(ui::CommandState& state);
  void OnUpdateConstWidthSpin(ui::CommandState& state);
  void OnUpdateLeaderTypeLabel(ui::CommandState& state);
  void OnUpdateLeaderType(ui::CommandState& state);
  void OnUpdateLeaderWidthLabel(ui::CommandState& state);
  void OnUpdateLeaderWidthSpin(ui::CommandState& state);
  void OnUpdateLeaderWidth(ui::CommandState& state);
  void OnUpdateLeaderHeightLabel(ui::CommandState& state);
  void OnUpdateLeaderHeightSpin(ui::CommandState& state);
  void OnUpdateLeaderHeight(ui::CommandState& state);
  // The parameter commands' table, chained below the edit tool commands.
  const ui::CommandMap& EditParamCommands() const;

  // ---- input and colours (QUILLARNViewInput.cpp) ----
  // A colour of the palette tools in the page image's value form.
  void SetEditColor(int value);
  int HitTestMerge(int x, int y) const;
  void PickColorUnderCursor(int x, int y);
  // What the editing operations and the Tool-menu commands provide to the input dispatch; the
  // defaults are what the view does without them.
  virtual void CommitEdit(CVEdit* edit);
  virtual CVEdit* CreateLeaderEdit();
  virtual void TruncateRedoEdits();
  virtual void DeleteCurrentEdit();
  virtual void SetToolState(int state);
  virtual void ToolOnLButtonDown(uint32_t flags, POINT pt);
  virtual void ToolOnMouseMove(uint32_t flags, POINT pt);
  // The current operation's vertex tests (FALSE without one).
  virtual BOOL CanInsertEditVertex() const;
  virtual BOOL CanDeleteEditVertex() const;
  // The text-along-a-line tool (35019): on, or off when it is the current one.
  virtual void OnEditTextOnLine() { SwitchEditTool(11); }
  CVEdit* GetCurrentEdit() const { return currentEdit_.get(); }
  // Popup 0 of a context menu resource of the view (106, 109, 110, 111), and the last one shown.
  static std::vector<ui::MenuItem> ContextMenu(int id);
  int GetLastContextMenu() const { return lastContextMenu_; }
  // Tool-menu state 21 with its first point placed (its cursor differs).
  void SetToolPointPlaced(BOOL placed) { toolPointPlaced_ = placed; }
  // The page with the printer of `name` looked up among the print system's destinations.
  static plat::DevNamesHandle MakePrinterDevNames(const std::string& name);
  // ---- the Tool menu (QUILLARNViewToolMenu.cpp): availability, queries, one-level undo ----
  BOOL IsRapidView() const { return rapidView_; }
  // An area is being selected: the current operation is a select area whose shape has started.
  BOOL IsSelectingArea() const;
  BOOL IsEditShapeComplete() const;
  BOOL CanCutOrCopy() const;
  BOOL CanUseTransparent() const;
  BOOL CanUseTranslucent() const;
  // ---- the transparency of the editing operations, as the palette tools and the edit pane set
  // it (QUILLARNViewPaletteTool.cpp) ----
  // The switch and mode (1 transparent, 2 translucent, 3 keeping dark), passed on to the current
  // operation at once; and its value: the tolerance (0-255) in mode 1, else the translucency (0-100).
  void SetTransparentMode(BOOL on, int mode) override;
  void SetTransparencyValue(int value) override;
  int GetTransparentFillMode() const override { return fillMode_; }
  // The switch, but 0 unless the kind and the page allow transparency or translucency.
  BOOL GetTransparentOn() const override;
  BOOL GetTransparentSwitch() const override { return transparentOn_; }
  int GetTransparencyValue() const override { return fillMode_ == 1 ? tolerance_ : translucency_; }
  BOOL IsZoomDragging() const override { return GetZoomDragState() != 0 ? TRUE : FALSE; }
  int ColorToPageValue(COLORREF color) const override;
  ui::Window* KeyWindow() override { return this; }
  BOOL CanUseGradient() const;
  // The page's size, or while a join partner is shown the size of the joined canvas.
  SIZE GetMergedSize() const;
  void OnUpdateToolCommand(ui::CommandState& state);
  void OnToolUndo();
  void OnToolPaletteEdit();
  // The view's page image replaced by `result` (kept for the Tool-menu undo), its flags cleared
  // unless only an area changed, the view refreshed; `undoType` -1 keeps the file type.
  void ReplacePageImage(std::unique_ptr<img::CDib> result, int undoType, BOOL areaOnly, BOOL paletteChanged);
  // The size of the current page taken again (page step 100, line step 10) and fitted, repainted.
  void RefreshAfterReplace();
  // The number of open image documents the join needs (more than one); the view's document type.
  int CountImageDocuments() const;

  // ---- the Tool-menu interaction (QUILLARNViewToolClicks.cpp) ----
  // The prompt of each state (string ids, 24 entries).
  static uint32_t ToolPrompt(int state);
  POINT GetToolPoint(int index) const { return toolPoints_[static_cast<size_t>(index)]; }
  void SetToolPoint(int index, POINT p) { toolPoints_[static_cast<size_t>(index)] = p; }
  double GetMeasureScale() const { return measureScale_; }
  void SetMeasureScale(double scale) { measureScale_ = scale; }
  void SetCropCorner(int x, int y);
  void OnCropFrameClick(uint32_t flags, int x, int y);
  void OnMeasureClick(uint32_t flags, int x, int y);
  void OnToolFourPointCorrect();
  void OnToolTwoPointCorrect();
  void OnToolCropToPaper(uint32_t id);
  void DrawCorrectionMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  void DrawLineMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  void DrawFrameMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  void DrawFixedFrameMarker(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  // The fixed frame's centre for a click at (x, y) with the "Crop Base Point" setting.
  static POINT FixedFrameCentre(int x, int y, int width, int height, int basePoint);
  // The clicks and markers of the deskew line, the point corrections (QUILLARNViewToolCorrect.cpp)
  // and the join (QUILLARNViewToolJoin.cpp).
  void OnDeskewLineClick(uint32_t flags, int x, int y);
  void OnFourPointClick(uint32_t flags, int x, int y);
  void OnTwoPointClick(uint32_t flags, int x, int y);
  void OnJoinClick(uint32_t flags, int x, int y);
  void DrawJoinMarkers(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  BOOL JoinUsesSecondPoint() const;
  // ---- the join (QUILLARNViewToolJoin.cpp) ----
  void OnToolJoin();
  // The fields of a join by reference points, kept from the command to the end of the join.
  struct JoinFields {
    CQUILLARNDoc* partner = nullptr;
    int direction = 0;
    BOOL useSecond = FALSE;
    BOOL sizeMatch = FALSE;
    BOOL cut = FALSE;
    BOOL geometryValid = FALSE;
  };
  const JoinFields& GetJoinFields() const { return join_; }
  // Where the page (A) and the joining image (B) lie side by side on `direction`'s side with
  // `gap` pixels between them; FALSE when the canvas would pass the int range.
  static BOOL JoinLayout(SIZE page, SIZE partner, int direction, int gap, MergedLayout* layout);
  // The outline the joining image takes on the shown canvas for the current points and state
  // (canvas pixels, not closed); FALSE when there is none or the engine refuses the geometry.
  BOOL GetJoinOutline(std::vector<POINT>* outline);
  // ---- the point corrections (QUILLARNViewToolCorrect.cpp) ----
  // Width and length of the four-point frame from the corners clicked (lower left, lower right,
  // upper left).
  static void FourPointFrameSize(POINT p1, POINT p2, POINT p4, int* width, int* length);
  // The two-point correction worked out for a page of W x H, the points a and b and the new
  // length: the new size, the canvas and its origin, the engine's corners and destination, the
  // final crop. ok FALSE when the new size is below 1 or past the int range.
  struct TwoPointPlan {
    BOOL ok = FALSE;
    BOOL nothingToDo = FALSE;
    int length = 0;  // the measured length
    int64_t newWidth = 0, newHeight = 0;
    BOOL canvas = FALSE;
    POINT origin{0, 0};
    int64_t shift = 0;
    POINT corners[4]{};
    RECT dest{0, 0, 0, 0};
    BOOL crop = FALSE;
    RECT cropRect{0, 0, 0, 0};
  };
  static int TwoPointLength(POINT a, POINT b);
  static TwoPointPlan PlanTwoPoint(POINT a, POINT b, int width, int height, int newLength, BOOL correctSkew,
                                   BOOL keepSize);
  // ---- geometry and clean-up commands (QUILLARNViewToolGeometry.cpp) ----
  void OnToolNegative();
  void OnToolMirror();
  void OnToolRotateLeft();
  void OnToolRotateRight();
  void OnToolRotate180();
  void OnToolDeskew();
  void OnToolDespeckle();
  void OnToolResize();
  // The deskew angle in thousandths of a degree (shown and measured), and the last one applied.
  int GetDeskewAngle() const { return deskewAngle_; }
  void SetDeskewAngle(int angle) { deskewAngle_ = angle; }
  int GetAppliedDeskewAngle() const { return appliedDeskewAngle_; }
  // The reference line from `start` to `end` (image pixels) as a deskew angle in thousandths.
  static int DeskewAngleOfLine(POINT start, POINT end);
  // The three edit colour values after a negative of a page of `bitCount` bits.
  static void NegateEditValues(int bitCount, int* fore, int* back, int* frame);
  // The Tool-menu command table, chained between the colour commands' and the page commands'.
  const ui::CommandMap& ToolMenuCommands() const;
  // ---- depth changes of the Tool menu (QUILLARNViewToolDepth.cpp) ----
  void OnToolReduceToBilevel();
  void OnToolReduceTo8Bit();
  void OnToolGrayScale();
  void OnToolIncreaseTo8Bit();
  void OnToolIncreaseTo24Bit();
  // Their command table, chained between the Tool menu's and the page commands'.
  const ui::CommandMap& DepthToolCommands() const;
  void ReducePageColors(BOOL toBilevel);
  // Target 0 grey scale, 1 8-bit colour, 2 24-bit colour.
  void ChangePageDepth(int target);
  void FinishDepthChange(img::CDib& result, int chosenType);
  void RefreshPaletteToolAfterDepthChange();

  // ---- area filters and colour commands of the Tool menu (QUILLARNViewToolArea.cpp,
  // QUILLARNViewToolColor.cpp) ----
  void OnToolSelectRange();
  void OnToolSmooth();
  void OnToolEdgeEnhance();
  void OnToolColorAdjust();
  void OnToolColorModify();
  void OnToolColorDelete();
  void OnToolColorExtract();
  // Their command table, chained between the Tool menu's and the depth changes'.
  const ui::CommandMap& AreaToolCommands() const;
  // The three colour commands.
  enum : int { kColorModify = 0, kColorDelete = 1, kColorExtract = 2 };
  void RunColorCommand(int command);
  // The colour operation a command runs on `source` (an area cut out of the page, or the whole
  // page), set up with the list and the replacement; null when it cannot be set up.
  static std::unique_ptr<imgops::CColorOperate> MakeColorOperation(int command, img::CDib& source, BOOL area,
                                                                   BOOL modifyOther, COLORREF otherColor,
                                                                   const imgops::CColorModifyDataArray& list,
                                                                   int backValue);
  // `source` read row by row (its pending mirror and negative applied) through the operation into
  // a new image of its class; std::bad_alloc when an image or a stream fails.
  static std::unique_ptr<img::CDib> RunColorOperation(img::CDib& source, imgops::CColorOperate& engine,
                                                      plat::CProgressBar* progress);
  // `image` as page 0 of a new untitled document in a window of its own; FALSE (the image gone)
  // when no document can be made.
  BOOL OpenImageInNewWindow(std::unique_ptr<img::CDib> image);
  // Edge enhance (FALSE) or colour adjust (TRUE) through its dialog.
  void RunAreaFilter(BOOL adjust);
  // The page's edits burnt in with the select-area operation taken off the view and put back
  // (*selected tells whether there was one); FALSE after the failure message.
  BOOL CommitAroundSelection(uint32_t failureMessage, BOOL* selected);
  // The selection's bounds cut to the page image; FALSE after 1269 when nothing is left.
  BOOL SelectedAreaRect(RECT* rect);
  // The selection's paste operation for `image`, which the selection takes over either way.
  std::unique_ptr<CVEdit> MakeAreaPaste(std::unique_ptr<img::CDib>& image);
  // The selection's paste operation for the page image cut at `area`; null when either fails.
  std::unique_ptr<CVEdit> CutAreaPaste(img::CDib& dib, const RECT& area);

  // ---- page commands (QUILLARNViewPage.cpp) ----
  void OnPagePrev();
  void OnPageNext();
  void OnPageFirst();
  void OnPageLast();
  void OnPageGoto();
  void OnPageJump();
  void OnPageCut();
  void OnPageCopy();
  void OnPageInsertScan();
  void OnPageInsertFile();
  void OnPageAppendScan();
  void OnPageAppendFile();
  void OnPagePasteBefore();
  void OnPagePasteAfter();
  void OnPagePasteNew();
  void OnPageDelete();
  void OnPageSave();
  void OnPageConvert();
  void OnUpdatePageCommand(ui::CommandState& state);
  // The current page's image taken again and fitted, the page number and the other views
  // refreshed, and the palette tool (when shown) filled for this view.
  void ShowNewPage(BOOL refreshPaletteTool = TRUE);

  // ---- undo, redo and the image clipboard (QUILLARNViewEditUndo.cpp) ----
  // Undo and redo work inside the current operation's shape, else on the page's undo list.
  void OnEditUndo();
  void OnEditRedo();
  void OnUpdateEditUndo(ui::CommandState& state);
  void OnUpdateEditRedo(ui::CommandState& state);
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnEditPasteTransparent();
  void OnEditPasteNew();
  void OnUpdateEditCut(ui::CommandState& state);
  void OnUpdateEditCopy(ui::CommandState& state);
  void OnUpdateEditPaste(ui::CommandState& state);
  void OnUpdateEditPasteTransparent(ui::CommandState& state);
  void OnUpdateEditPasteNew(ui::CommandState& state);
  // The operation's area of the page, its applied edits burnt in, as the new clipboard
  // operation; 1 when the clipboard was replaced, 0 when it was left as it was.
  int CopyEditToClipboard(CVEdit* edit);
  // The frame's clipboard operation (null: none, or no frame); the setter deletes the old one.
  CVEdit* GetClipboardEdit() const;
  void SetClipboardEdit(CVEdit* edit);
  // The operation undo stepped back completely before it was committed.
  CVEdit* GetHeldBackEdit() const { return pendingEdit_.get(); }
  // Discards an operation: one the page's list holds is taken out there, any other deleted.
  void DiscardEdit(CVEdit* edit);
  const ui::CommandMap& EditUndoCommands() const;

 private:
  // A rotation command by `angle` degrees counter-clockwise (90, 180, 270).
  void RotatePage(int angle);
  // Each zoom command: refusals, wait cursor, overlays around the change, window updated.
  bool RefuseDuringStroke() const;
  template <class Change>
  void RunZoom(bool hideOverlays, Change change);
  // Paints the picture for the update region on `dc` (a scratch surface the size of the client).
  void DrawPicture(plat::HDC dc, const RECT& clip);
  void EraseOverlaysForScroll(bool& hidden);
  void RedrawOverlaysAfterScroll(bool hidden);
  bool IsFrameIconic() const;
  // Display tools and input (QUILLARNViewTools.cpp, QUILLARNViewInput.cpp).
  BOOL RefuseModeCommand() const;
  BOOL EditShapeOpen() const;
  void LeaveLoupe();
  void LeavePan();
  void FreeClipUnlessBusy();
  struct LoupeGeometry {
    RECT source;  // image coordinates
    RECT lens;    // client coordinates
    int zw, zh;
  };
  LoupeGeometry LoupeAt(POINT imagePoint) const;
  void DrawLens(plat::HDC dc, const LoupeGeometry& g, COLORREF offImage);
  void PanTo(POINT pt);
  void TakeNextEdit(CVEdit* next);
  void FinishEdit(CVEdit* next);
  void EscapeEdit();
  void UpdateMagnifierAt(POINT imagePoint);
  void DestroyRetiredBirdsEye();
  void ScrollByKey(uint32_t key);
  // The page commands' entries, chained before the view's own.
  const ui::CommandMap& PageCommands() const;
  // A complete edit shape ended, then FALSE (after a beep) while an interaction is under way.
  BOOL PassBusyCheck();
  // The page at index becomes current, selected alone and shown.
  void GoAndShow(int index);
  // Commit of the current page with clearing (message on failure), its kept image dropped.
  BOOL CommitCurrentPage(uint32_t failureMessage);
  // Every selected page committed with clearing and its kept image dropped (message on failure).
  BOOL CommitSelectedPages(uint32_t failureMessage);
  // After a commit: the view repainted and the other views updated.
  void RepaintAfterCommit();
  // The current page committed as CommitCurrentPage, then repainted.
  BOOL CommitAndRepaint(uint32_t failureMessage);
  // The current page selected alone and shown.
  void ShowCurrentAlone();
  void InsertFiles(BOOL after);
  void InsertScan(BOOL after);
  void PastePagesAt(BOOL after);
  // The installed host (null when there is none).
  IViewHost* Host();
  // The current page's size taken again and fitted; without a page the view keeps size 0.
  void TakePageSize();
  // The colour commands' shared steps (ViewEditColors.cpp).
  enum class EditColor { kFore, kBack, kFrame };
  void ChooseEditColor(EditColor which);
  void ShowEditColor(EditColor which, ui::CommandState& state, const uint32_t (&texts)[3]);
  BOOL IsEditColorBlocked() const;
  // Undo and redo's shared steps (QUILLARNViewEditUndo.cpp).
  void RefreshPaletteToolNow();
  void TakeTransparencyOf(const CVEdit& edit);
  void TakeKindOf(const CVEdit& edit);
  void UndoInsideShape();
  void RedoInsideShape();
  void RedoPageEdit();
  void PasteClipboard(int kind);
  void UpdatePasteCommand(ui::CommandState& state, int bit, int kind);
  BOOL RefuseClipboardCommand() const;
  BOOL IsMainFrameIconic() const;
  CEditClipboard* EditClipboard() const;
  // The edit tool pane's update rules (QUILLARNViewEditParams.cpp).
  void InvalidateEditBounds();
  bool IsParamFrameIconic();
  bool IsParamBlocked();
  bool IsTranslucencyOff();
  bool ShowsFrameWidth();
  int GradientGroupState(bool needsOn);
  void UpdateGradientControl(ui::CommandState& state, bool needsOn, int check, int number);
  void UpdateLeaderControl(ui::CommandState& state, int flag, int number);

  BOOL active_ = FALSE;
  BOOL birdsEyeShown_ = FALSE;
  POINT lastMouse_{0, 0};
  BOOL cursorClipped_ = FALSE;
  BOOL dialogRunning_ = FALSE;
  BOOL leftButtonDown_ = FALSE;
  BOOL rightCaptured_ = FALSE;
  int toolState_ = 0;
  int pagesAcross_ = 1;
  int pagesDown_ = 1;
  BOOL rapidView_ = FALSE;
  BOOL loupeMode_ = FALSE;
  BOOL loupeShown_ = FALSE;
  double loupeMagnification_ = 1.0;
  BOOL panMode_ = FALSE;
  BOOL panDragging_ = FALSE;
  BOOL overlaysHidden_ = FALSE;
  BOOL overlaysErased_ = FALSE;
  int editKind_ = 0;
  int deskewAngle_ = 0;
  int appliedDeskewAngle_ = 0;
  ViewEditPtr currentEdit_;
  ViewEditPtr pendingEdit_;
  COLORREF backgroundBrush_ = RGB(192, 192, 192);
  int translucency_ = 50;
  BOOL transparentOn_ = FALSE;
  BOOL gradientOn_ = FALSE;
  BOOL gradientReversed_ = FALSE;
  int shapeType_ = 0;
  int frameWidth_ = 0;
  int fillMode_ = 1;
  int tolerance_ = 0;
  int gradientWidth_ = 50;
  int flatWidth_ = 25;
  IViewHost* mainFrame_ = nullptr;
  int editLineWidth_ = 1;
  BOOL merged_ = FALSE;
  MergedLayout mergedLayout_;
  std::array<COLORREF, 16> customColors_{};
  // The polygon fill's crossings of one row, kept between rows and calls.
  std::vector<int64_t> polygonCrossings_;
  // The loupe's memory contexts: the screen under the lens and the lens being composed.
  int loupeWidth_ = 100;
  int loupeHeight_ = 100;
  RECT loupeRect_{0, 0, 0, 0};
  plat::UniqueBitmap loupeSaveBitmap_;
  plat::UniqueDC loupeSaveDC_;
  plat::UniqueBitmap loupeLensBitmap_;
  plat::UniqueDC loupeLensDC_;
  double editZoom_ = 0.0;
  POINT panAnchor_{0, 0};
  int hitCode_ = 0;
  int lastContextMenu_ = 0;
  BOOL toolPointPlaced_ = FALSE;
  // The interaction's points P1 to P5 (P5: the fixed frame's size) and the measuring scale.
  std::array<POINT, 5> toolPoints_{};
  double measureScale_ = 0.0;
  // The join's steps (QUILLARNViewToolJoin.cpp).
  JoinFields join_;
  void EndJoin();
  void ReturnToJoinStep(int state);
  void JoinOnePair();
  void JoinTwoPairs();
  void RunEngineJoin(imgops::CDocking& engine);
  // The point corrections after their last click (QUILLARNViewToolCorrect.cpp).
  void CorrectFourPoints();
  void CorrectTwoPoints();
  // The corrected page (none: unchanged) taken and fitted, the views refreshed.
  void FinishCorrection(std::unique_ptr<img::CDib> result);
  // Leaves the loupe and pan modes as a Tool-menu command that starts an interaction does.
  void LeavePointerModes();
  // The end of an interaction that hid the bird's-eye window.
  void EndWithBirdsEye();
  // A crop of the page to `frame`; 1123 on failure.
  void CropToFrame(CCropFrame& frame, BOOL current);
  std::unique_ptr<CBirdsEyeFrame> birdsEyeFrame_;
  std::unique_ptr<CBirdsEyeFrame> retiredBirdsEye_;
  friend class CBirdsEyeFrame;
  // Where OnDraw paints while overlays are shown, before the update region is copied into the
  // store: the raster contexts do not clip to a region, and XOR overlays outside it must stay.
  // The context goes first, so that the bitmap is no longer selected when it is deleted.
  plat::UniqueBitmap paintBitmap_;
  plat::UniqueDC paintDC_;
};

}  // namespace kelda
