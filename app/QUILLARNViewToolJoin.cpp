// The Tool-menu join: the current page of another open image joined to this view's page on one of
// its sides, laid side by side, or with reference points clicked on a combined display of both
// and aligned, turned, scaled and cut by the join engine. Here too: the combined display and the
// NOT-XOR markers of the reference points.

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/JoinDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib.h"
#include "imageops/DDegree.h"
#include "imageops/image/Docking.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Joins the current page of another open image to this view's page. OnToolJoin picks the partner
// and commits both pages, then either pastes them side by side at once or shows them together and
// waits for clicks. OnJoinClick moves toolState_ from 18 to 22 while toolPoints_ collects the
// points, even indexes on the partner and odd ones on the page. The engine works out the geometry,
// RunEngineJoin or JoinOnePair builds a canvas, and EndJoin restores the normal display.
// toolState_, toolPoints_, join_ and mergedLayout_ also drive the markers, so they must change in
// step with the drawing.
constexpr uint32_t kIdsDepthsDiffer = 1189;
constexpr uint32_t kIdsJoinFailed = 1190;
constexpr uint32_t kIdsSkewLimit = 1236;
constexpr uint32_t kIdsEngineJoinFailed = 1237;
constexpr uint32_t kIdsJoining = 1535;
constexpr uint32_t kIdsJoinNow = 1553;
constexpr uint32_t kIdsEnlargeJoin = 1554;
constexpr uint32_t kIdsReduceJoin = 1555;
// The gap between the two images of the combined display.
constexpr int kShownGap = 100;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The static fallback belongs to this translation unit, so without a host the values written here
// are not seen by functions of the same name elsewhere.
MainFrameSettings& Settings(IViewHost* host) {
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

// Maps a non-zero engine code to its message; callers test for 0 first. Code 6 shares the text of
// the angle limit that JoinTwoPairs checks itself, and codes without a case get the general
// failure text.
uint32_t EngineMessage(int code) {
  switch (code) {
    case 1: return 1238;
    case 2: return 1239;
    case 3: return 1240;
    case 4: return 1241;
    case 6: return kIdsSkewLimit;
    case 9: return 1265;
    default: return kIdsEngineJoinFailed;
  }
}

RECT RectOf(img::CDib& dib) { return RECT{0, 0, dib.GetWidth(), dib.GetHeight()}; }

// One-bit pages need the mono engine; other depths share the base one. Callers hold both through
// the base type.
std::unique_ptr<imgops::CDocking> EngineFor(img::CDib& page) {
  if (page.GetBitCount() == 1) return std::make_unique<imgops::CDockingMono>();
  return std::make_unique<imgops::CDocking>();
}

// The engines fill a colour page with a colour, the page keeps its values blue-low.
int EngineFill(img::CDib& page, int value) {
  return page.GetBitCount() == 24 ? static_cast<int>(page.ValueToColor(value)) : value;
}

POINT Minus(POINT a, POINT b) { return POINT{a.x - b.x, a.y - b.y}; }

// A pen selected with NOT-XOR for a group of figures, the context's pen and operation given back.
class MarkerPen {
 public:
  MarkerPen(plat::HDC dc, COLORREF color, int width)
      : dc_(dc), pen_(plat::CreatePen(plat::PS_SOLID, width, color)) {
    // If no pen could be made, the context is left untouched, the destructor does nothing and the
    // object tests false, so callers skip their figures.
    if (!pen_) return;
    previous_ = plat::SelectObject(dc_, pen_.get());
    rop2_ = plat::SetROP2(dc_, plat::R2_NOTXORPEN);
  }
  // The old pen goes back in the destructor body, which runs before pen_ is destroyed, so the pen
  // is no longer selected when it is deleted.
  ~MarkerPen() {
    if (!pen_) return;
    if (rop2_) plat::SetROP2(dc_, rop2_);
    if (previous_) plat::SelectObject(dc_, previous_);
  }
  MarkerPen(const MarkerPen&) = delete;
  MarkerPen& operator=(const MarkerPen&) = delete;
  explicit operator bool() const { return pen_ != nullptr; }

 private:
  plat::HDC dc_;
  plat::UniquePen pen_;
  plat::HPEN previous_ = nullptr;
  int rop2_ = 0;
};

}  // namespace

// ---- layout ---------------------------------------------------------------------------------------

BOOL CQUILLARNView::JoinLayout(SIZE a, SIZE b, int direction, int gap, MergedLayout* layout) {
  // The sums are made in 64 bits so that two large images cannot overflow before the check below.
  // Directions 0 to 3 put the partner above, right of, below and left of the page. With a page of
  // 100 by 200, a partner of 50 by 80, direction 0 and a gap of 100, the canvas is 100 by 380, the
  // page starts at (0,180) and the partner at (0,0).
  const int64_t wA = a.cx, hA = a.cy, wB = b.cx, hB = b.cy;
  int64_t w = 0, h = 0;
  POINT pa{0, 0}, pb{0, 0};
  switch (direction) {
    case 0: w = std::max(wA, wB), h = hA + hB + gap, pa = POINT{0, LONG(hB + gap)}; break;
    case 1: w = wA + wB + gap, h = std::max(hA, hB), pb = POINT{LONG(wA + gap), 0}; break;
    case 2: w = std::max(wA, wB), h = hA + hB + gap, pb = POINT{0, LONG(hA + gap)}; break;
    case 3: w = wA + wB + gap, h = std::max(hA, hB), pa = POINT{LONG(wB + gap), 0}; break;
    default: return FALSE;
  }
  // On failure the caller's layout stays unwritten, so offsets that were cut short by the LONG
  // casts are never handed out.
  if (w > INT_MAX || h > INT_MAX) return FALSE;
  layout->size = SIZE{LONG(w), LONG(h)};
  layout->pageOffset = pa;
  layout->partnerOffset = pb;
  return TRUE;
}

BOOL CQUILLARNView::JoinUsesSecondPoint() const { return join_.useSecond; }

// ---- the command ----------------------------------------------------------------------------------

void CQUILLARNView::OnToolJoin() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  MainFrameSettings& settings = Settings(Host());
  joindialogs::JoinChoice choice;
  choice.direction = settings.m_nDockingDirection;
  choice.setPoint = settings.m_bSetDockingPoint;
  choice.setSubPoint = settings.m_bSetDockingSubPoint;
  choice.sizeMatch = settings.m_bDockingSizeMatch;
  choice.cutMode = settings.m_nCutDockingMode;
  dialogRunning_ = TRUE;
  const BOOL ok = joindialogs::RunJoin(doc, &choice);
  dialogRunning_ = FALSE;
  if (!ok) return;
  // A direction outside the four sides is not stored, so an earlier valid setting survives it.
  if (choice.direction >= 0 && choice.direction <= 3) settings.m_nDockingDirection = choice.direction;
  settings.m_bSetDockingPoint = choice.setPoint;
  settings.m_bSetDockingSubPoint = choice.setSubPoint;
  settings.m_bDockingSizeMatch = choice.sizeMatch;
  settings.m_nCutDockingMode = choice.cutMode;

  // The n-th open image of the document type other than this one.
  CQUILLARNDoc* partner = nullptr;
  ui::Document* partnerWindowDoc = nullptr;
  if (const ui::Document* self = ui::View::GetDocument(); self && self->GetDocType()) {
    // The index counts image documents other than this one. With X, this document and Y open,
    // index 1 means Y. A negative or too large index finds no partner and ends in the failure
    // message below.
    int n = choice.imageIndex;
    for (const auto& d : self->GetDocType()->Documents()) {
      auto* image = dynamic_cast<CQUILLARNDoc*>(d.get());
      if (!image || image == doc) continue;
      if (n-- == 0) {
        partner = image;
        partnerWindowDoc = d.get();
        break;
      }
    }
  }
  // No side picked (a stored side outside the four) has no canvas: refused before anything burns.
  if (!partner || choice.direction < 0 || choice.direction > 3 || !doc->HasCurrentDib() ||
      !partner->HasCurrentDib()) {
    ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  // Both pages must have the same depth, since one engine and one compatible canvas serve them
  // both. The test stands before the commits, so a mismatch changes neither document.
  if (GetCurrentDib()->GetBitCount() != partner->GetPage(partner->GetCurrentPage()).m_pDib->GetBitCount()) {
    ui::ShowMessage(kIdsDepthsDiffer, ui::MB_ICONEXCLAMATION);
    return;
  }
  {
    ui::WaitCursor wait;
    // The partner is committed first. If the commit of this view's page then fails, the partner's
    // edits stay committed.
    if (!partner->CommitEdits(partner->GetCurrentPage(), TRUE)) {
      ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
      return;
    }
    if (partnerWindowDoc) partnerWindowDoc->UpdateAllViews(nullptr, kHintDisplayChanged, nullptr);
    if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
      ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
      return;
    }
    if (IsCreated()) Invalidate(true);
    if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  }
  // The image pointers are taken after both commits, so the sizes and pixels used below are those
  // of the committed pages.
  img::CDib* a = GetCurrentDib();
  img::CDib* b = partner->GetPage(partner->GetCurrentPage()).m_pDib.get();
  if (!a || !b) {
    ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  const SIZE sizeA{a->GetWidth(), a->GetHeight()}, sizeB{b->GetWidth(), b->GetHeight()};

  if (choice.setPoint) {
    MergedLayout layout;
    // The gap exists for display and is part of the layout offsets; subtracting those offsets from
    // a click removes it again.
    if (!JoinLayout(sizeA, sizeB, choice.direction, kShownGap, &layout)) {
      ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
      return;
    }
    LeavePointerModes();
    HideBirdsEye();
    // These flags come from the dialog's own result fields, which are separate from the
    // setSubPoint, sizeMatch and cutMode values stored in the settings above.
    join_ = JoinFields{partner, choice.direction, choice.useSecond, choice.matchSize, choice.cut, FALSE};
    // A plain pointer to the partner's page image: it stays usable just as long as that document
    // keeps the image, and EndJoin drops it.
    layout.partner = b;
    SetMergedLayout(&layout);
    SetImageSize(layout.size, SIZE{100, 100}, SIZE{10, 10});
    ZoomToFit();
    ClipCursorToView(TRUE);
    // Old points are cleared before state 18 starts the clicks, so no marker begins from a
    // previous tool's positions.
    toolPoints_ = {};
    SetToolState(18);
    if (IsCreated()) Invalidate(true);
    return;
  }

  // Side by side without a gap.
  MergedLayout layout;
  ui::WaitCursor wait;
  std::unique_ptr<img::CDib> canvas;
  try {
    if (!JoinLayout(sizeA, sizeB, choice.direction, 0, &layout)) throw std::bad_alloc();
    plat::CProgressBar bar;
    // Three passes share the bar: the background over the canvas height, then one paste for each
    // image. Stacked pages of 200 and 80 rows give 200 + 80 + 280 = 560 steps.
    bar.Create(std::string(plat::LoadText(kIdsJoining)), 100, sizeA.cy + sizeB.cy + layout.size.cy, false);
    canvas = a->CreateCompatible(layout.size.cx, layout.size.cy, 0, 0, 0, 0);
    if (!canvas) throw std::bad_alloc();
    std::unique_ptr<imgops::CDocking> engine = EngineFor(*a);
    engine->fillValue = EngineFill(*a, doc->GetBackgroundValue());
    engine->WriteBackgroundLines(canvas.get(), layout.size.cx, layout.size.cy, &bar);
    canvas->EndAccess(1);
    // Paste reports success as 1. A failure here discards the local canvas and the page has not
    // been touched yet.
    if (canvas->Paste(layout.pageOffset, *a, &bar, 0) != 1 || canvas->Paste(layout.partnerOffset, *b, &bar, 0) != 1)
      throw std::bad_alloc();
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
    return;
  }
  // The flags are cleared after the exchange because they describe how the former page was to be
  // shown; left set, they would apply to the joined picture.
  doc->ReplacePageDib(doc->GetCurrentPage(), std::move(canvas), -1);
  doc->SetMirrorFlag(FALSE);
  doc->SetNegativeFlag(FALSE);
  SetImageSize(layout.size, SIZE{100, 100}, SIZE{10, 10});
  ZoomToFit();
  if (IsCreated()) Invalidate(true);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
}

// ---- the clicks -----------------------------------------------------------------------------------

void CQUILLARNView::EndJoin() {
  // The merged layout goes first, so the size set below is that of the single page. Success and
  // failure both end here, and mergedLayout_.partner must not be used afterwards. A missing page
  // gives a size of 0 by 0.
  SetMergedLayout(nullptr);
  join_ = JoinFields{};
  img::CDib* dib = GetCurrentDib();
  SetImageSize(dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
  ZoomToFit();
  ClipCursorToView(FALSE);
  if (IsCreated()) Invalidate(true);
  EndWithBirdsEye();
  SetToolState(0);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
}

// Steps back to an earlier click after a refusal. The markers are drawn with NOT-XOR, so drawing
// them a second time in the old state removes them. The state must therefore change between the
// two calls, because it decides which figures are drawn.
void CQUILLARNView::ReturnToJoinStep(int state) {
  plat::HDC dc = IsCreated() ? WindowDC() : nullptr;
  if (dc) DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
  SetToolState(state);
  ClipCursorToView(TRUE);
  if (dc) DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
}

void CQUILLARNView::OnJoinClick(uint32_t, int x, int y) {
  if (!merged_ || !mergedLayout_.partner) return;
  plat::HDC dc = IsCreated() ? WindowDC() : nullptr;
  // Call this once before the points or the state change, to erase, and once after, to draw.
  // Leaving out either call, or changing a point before the first, leaves stray lines on the
  // window.
  const auto markers = [&] {
    if (dc) DrawJoinMarkers(dc, nullptr, nullptr, nullptr);
  };
  const POINT p{x, y};
  const auto same = [&](int i) { return toolPoints_[size_t(i)].x == x && toolPoints_[size_t(i)].y == y; };
  switch (toolState_) {
    case 18:
      markers();
      // The click also seeds the following point, so the connecting line starts with no length
      // instead of running to the canvas corner.
      toolPoints_[0] = toolPoints_[1] = p;
      SetToolState(19);
      markers();
      break;
    case 19:
      markers();
      toolPoints_[1] = toolPoints_[2] = p;
      SetToolState(20);
      markers();
      // With two pairs wanted, state 20 waits for the second point on the partner. Otherwise one
      // pair is enough and the question follows at once.
      if (join_.useSecond) break;
      // The cursor is freed and the whole display fitted and painted before the question, so the
      // user can see the proposed position and reach the buttons.
      ClipCursorToView(FALSE);
      ZoomToFit();
      if (IsCreated()) {
        Invalidate(true);
        UpdateWindow();
      }
      if (ui::ShowMessage(kIdsJoinNow, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return ReturnToJoinStep(19);
      SetToolState(0);
      JoinOnePair();
      break;
    case 20:
      // A second point equal to the first on the same image gives no direction and a length of
      // zero, which JoinTwoPairs would divide by. The same test in state 21 keeps the two page
      // points apart.
      if (same(0)) return ui::Beep(ui::MB_ICONEXCLAMATION);
      markers();
      toolPoints_[2] = toolPoints_[3] = p;
      SetToolState(21);
      markers();
      break;
    case 21:
      if (same(1)) return ui::Beep(ui::MB_ICONEXCLAMATION);
      markers();
      toolPoints_[3] = p;
      SetToolState(22);
      markers();
      ClipCursorToView(FALSE);
      JoinTwoPairs();
      break;
    default: break;
  }
}

void CQUILLARNView::JoinOnePair() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* a = GetCurrentDib();
  img::CDib* b = mergedLayout_.partner;
  if (!doc || !a || !b) return EndJoin();
  ui::WaitCursor wait;
  // Clicks are in pixels of the combined canvas. Taking off the image's offset gives its own
  // pixels: with the page at (0,180), a click at (40,210) is page pixel (40,30).
  const POINT b1 = Minus(toolPoints_[0], mergedLayout_.partnerOffset);
  const POINT a1 = Minus(toolPoints_[1], mergedLayout_.pageOffset);
  std::unique_ptr<imgops::CDocking> engine = EngineFor(*a);
  if (join_.cut) {
    // The partner is the engine's first image and the page its second. One pair holds no angle or
    // size, so the scale is 1.0, the angle 0.0 and the first partner point stands in for the
    // third.
    const int code = engine->SetJoinGeometry(RectOf(*b), RectOf(*a), b1, a1, b1, 1.0, 0.0, TRUE, join_.direction,
                                             Settings(Host()).m_bImageSmooth ? 1 : 0);
    if (code != 0) {
      ui::ShowMessage(EngineMessage(code), ui::MB_ICONEXCLAMATION);
      return ReturnToJoinStep(19);
    }
    return RunEngineJoin(*engine);
  }
  // Without a cut nothing is turned or trimmed, so the engine supplies just the canvas and the two
  // offsets, and plain pastes do the rest.
  engine->CalcCanvas(RectOf(*b), RectOf(*a), b1, a1);
  const RECT c = engine->canvasRect;
  std::unique_ptr<img::CDib> canvas;
  try {
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsJoining)), 100, a->GetHeight() + c.bottom + b->GetHeight(), false);
    canvas = a->CreateCompatible(c.right, c.bottom, 0, 0, 0, 0);
    if (!canvas) throw std::bad_alloc();
    engine->fillValue = EngineFill(*a, doc->GetBackgroundValue());
    engine->WriteBackgroundLines(canvas.get(), c.right, c.bottom, &bar);
    canvas->EndAccess(1);
    // The names cross over: offsetB places the page, called a here, and offsetA places the partner
    // b, following the order in which the images were given to the engine. The partner is pasted
    // last, where the two overlap.
    if (canvas->Paste(engine->offsetB, *a, &bar, 0) != 1 || canvas->Paste(engine->offsetA, *b, &bar, 0) != 1)
      throw std::bad_alloc();
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsJoinFailed, ui::MB_ICONEXCLAMATION);
    return EndJoin();
  }
  doc->ReplacePageDib(doc->GetCurrentPage(), std::move(canvas), -1);
  doc->SetMirrorFlag(FALSE);
  doc->SetNegativeFlag(FALSE);
  EndJoin();
}

void CQUILLARNView::JoinTwoPairs() {
  img::CDib* a = GetCurrentDib();
  img::CDib* b = mergedLayout_.partner;
  if (!a || !b) return EndJoin();
  // The vectors run from the first to the second point on the partner and on the page; the offsets
  // cancel out in the subtraction, so canvas coordinates will do.
  const POINT dB = Minus(toolPoints_[2], toolPoints_[0]);
  const POINT dA = Minus(toolPoints_[3], toolPoints_[1]);
  const imgops::CDDegree degrees;
  const double angle = degrees.AngleBetween(dB.x, dB.y, dA.x, dA.y);
  const double d = degrees.RadToDeg(angle);
  // The lines may differ by up to 7.1 degrees either way. Beyond that just the last click is asked
  // for again, since state 21 keeps the first three points.
  if (d * 1000 < -7100 || d * 1000 > 7100) {
    ui::ShowMessage(kIdsSkewLimit, ui::MB_ICONEXCLAMATION);
    return ReturnToJoinStep(21);
  }
  const double scale = join_.sizeMatch ? std::hypot(double(dA.x), double(dA.y)) / std::hypot(double(dB.x), double(dB.y))
                                       : 1.0;
  std::unique_ptr<imgops::CDocking> engine = EngineFor(*a);
  const int code = engine->SetJoinGeometry(RectOf(*b), RectOf(*a), Minus(toolPoints_[0], mergedLayout_.partnerOffset),
                                           Minus(toolPoints_[1], mergedLayout_.pageOffset),
                                           Minus(toolPoints_[2], mergedLayout_.partnerOffset), scale, angle,
                                           join_.cut, join_.direction, Settings(Host()).m_bImageSmooth ? 1 : 0);
  if (code != 0) {
    ui::ShowMessage(EngineMessage(code), ui::MB_ICONEXCLAMATION);
    return ReturnToJoinStep(21);
  }
  // Geometry is checked before the question, so the user is not asked to confirm a join the engine
  // has refused. A scale below 0.5 or above 2.0 gets its own wording; exactly 0.5 or 2.0 gets the
  // ordinary one.
  const uint32_t question = scale < 0.5 ? kIdsReduceJoin : scale > 2.0 ? kIdsEnlargeJoin : kIdsJoinNow;
  if (ui::ShowMessage(question, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) return ReturnToJoinStep(21);
  RunEngineJoin(*engine);
}

// Expects an engine whose SetJoinGeometry has just returned 0, because the canvas, offsets and
// turned rectangle are read from it. From here there is no way back to an earlier click: each path
// ends in EndJoin.
void CQUILLARNView::RunEngineJoin(imgops::CDocking& engine) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* a = GetCurrentDib();
  img::CDib* b = mergedLayout_.partner;
  SetToolState(0);
  ui::WaitCursor wait;
  ClipCursorToView(FALSE);
  if (!doc || !a || !b) return EndJoin();
  const RECT c = engine.canvasRect;
  engine.fillValue = EngineFill(*a, doc->GetBackgroundValue());
  std::unique_ptr<img::CDib> canvas;
  int code = 0;
  try {
    plat::CProgressBar bar;
    // The steps cover the background fill, the page paste and the rows of the turned partner, in
    // the order the work is done.
    bar.Create(std::string(plat::LoadText(kIdsJoining)), 100,
               c.bottom + a->GetHeight() + (engine.turnedRect.bottom - engine.turnedRect.top), false);
    canvas = a->CreateCompatible(c.right, c.bottom, 0, 0, 0, 0);
    if (!canvas) throw std::bad_alloc();
    engine.WriteBackgroundLines(canvas.get(), c.right, c.bottom, &bar);
    canvas->EndAccess(1);
    if (canvas->Paste(engine.offsetB, *a, &bar, 0) != 1) throw std::bad_alloc();
    code = engine.PasteRotated(b, canvas.get(), &bar);
  } catch (const std::exception&) {
    // An exception is turned into a non-zero code, so it shares one failure path with a refusal by
    // PasteRotated.
    code = -1;
  }
  if (code != 0) {
    // The unfinished canvas is released before the message waits for the user; the page still has
    // its old image.
    canvas.reset();
    ui::ShowMessage(kIdsEngineJoinFailed, ui::MB_ICONEXCLAMATION);
    return EndJoin();
  }
  doc->ReplacePageDib(doc->GetCurrentPage(), std::move(canvas), -1);
  doc->SetMirrorFlag(FALSE);
  doc->SetNegativeFlag(FALSE);
  EndJoin();
}

// ---- the combined display -------------------------------------------------------------------------

void CQUILLARNView::DrawMergePreview(plat::HDC dc) {
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  const RECT client = GetClientRect();
  RECT clip = ClipBox();
  // An empty clip box is taken to mean the whole client area, so the call still paints.
  if (clip.right <= clip.left || clip.bottom <= clip.top) clip = client;
  img::CDib* a = GetCurrentDib();
  img::CDib* b = mergedLayout_.partner;
  CQUILLARNDoc* doc = GetDocument();
  if (!merged_ || !a || !b || !doc) {
    plat::FillRect(dc, &clip, workspace);
    return;
  }
  const POINT off = GetDrawingOffset();
  const double zoom = GetZoom();
  // The area in zoomed coordinates, widened to whole image pixels, then in canvas pixels.
  RECT area{clip.left - off.x, clip.top - off.y, clip.right - off.x, clip.bottom - off.y};
  // Moves an end edge outwards to a whole image pixel: at zoom 3, 100 becomes image pixel 34 and
  // then 102. Without this, a partly exposed pixel would be cut off at the right or bottom.
  const auto widenEnd = [zoom](int v) {
    const int i = v >= 0 ? static_cast<int>(std::trunc(v / zoom + 0.99)) : static_cast<int>(std::trunc(v / zoom));
    return static_cast<int>(std::ceil(i * zoom));
  };
  area = RECT{SnapToImagePixel(area.left), SnapToImagePixel(area.top), widenEnd(area.right), widenEnd(area.bottom)};
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  ZoomedToImage(corners, 2);
  const RECT image{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const auto part = [&image](img::CDib* dib, POINT at) {
    // Cuts the exposed area down to one image. An image that lies outside it gives an inverted or
    // empty rectangle, which drawParts skips.
    return RECT{std::max<LONG>(image.left, at.x), std::max<LONG>(image.top, at.y),
                std::min<LONG>(image.right, at.x + dib->GetWidth()), std::min<LONG>(image.bottom, at.y + dib->GetHeight())};
  };
  const auto empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
  const auto zoomed = [this](const RECT& r) {
    POINT z[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ImageToZoomed(z, 2);
    // At a small zoom a narrow strip can round to no width at all, so a part that is not empty
    // keeps at least one screen pixel.
    if (r.right > r.left && z[1].x <= z[0].x) z[1].x = z[0].x + 1;
    if (r.bottom > r.top && z[1].y <= z[0].y) z[1].y = z[0].y + 1;
    return RECT{z[0].x, z[0].y, z[1].x, z[1].y};
  };
  struct Part {
    img::CDib* dib;
    POINT at;
    RECT rect;  // canvas pixels
  };
  const Part parts[2] = {{a, mergedLayout_.pageOffset, part(a, mergedLayout_.pageOffset)},
                         {b, mergedLayout_.partnerOffset, part(b, mergedLayout_.partnerOffset)}};
  // Each visible part drawn into `target`, whose origin lies at `base` in zoomed coordinates.
  const auto drawParts = [&](plat::HDC target, POINT base) {
    for (const Part& p : parts) {
      if (empty(p.rect)) continue;
      const RECT z = zoomed(p.rect);
      const RECT src{p.rect.left - p.at.x, p.rect.top - p.at.y, p.rect.right - p.at.x, p.rect.bottom - p.at.y};
      p.dib->Draw(target, src, RECT{z.left - base.x, z.top - base.y, z.right - base.x, z.bottom - base.y},
                  plat::SRCCOPY, 0);
    }
  };
  // Every view paints into its backing store, never straight onto the screen: the picture is
  // composed there already, so both parts go straight in, the overlays after them.
  plat::FillRect(dc, &clip, workspace);
  // The base is the negated scroll offset, so subtracting it turns zoomed coordinates into client
  // ones: with an offset of 10, zoomed x 30 is drawn at 40.
  drawParts(dc, POINT{-off.x, -off.y});
  const bool visible = !overlaysHidden_ && !overlaysErased_;
  if (!doc->CanUndo(doc->GetCurrentPage()) && !IsToolBusy()) return;
  if (visible) {
    // The store is the client area, so the operation gets no image area (as in OnDraw).
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, &clip, nullptr);
  }
}

// ---- the markers ----------------------------------------------------------------------------------

BOOL CQUILLARNView::GetJoinOutline(std::vector<POINT>* outline) {
  outline->clear();
  const int state = toolState_;
  img::CDib* a = GetCurrentDib();
  img::CDib* b = mergedLayout_.partner;
  if (!merged_ || !a || !b || state <= 18 || state > 22) return FALSE;
  // The second pair counts from state 21 on. While it is wanted but not yet reached, no outline is
  // given, because the angle and scale are still unknown.
  const bool twoPairs = state > 20 && join_.useSecond;
  if (!twoPairs && join_.useSecond) return FALSE;
  const POINT r1 = Minus(toolPoints_[0], mergedLayout_.partnerOffset);
  const POINT r2 = Minus(toolPoints_[1], mergedLayout_.pageOffset);
  const int smooth = Settings(Host()).m_bImageSmooth ? 1 : 0;
  std::unique_ptr<imgops::CDocking> engine = EngineFor(*a);
  int code = 0;
  if (!twoPairs) {
    // Finds where the partner's corner must lie for its point to fall on the page's point. With
    // the page at (0,180), r2 (40,30) and r1 (10,70), the origin is (30,140), and (30,140) +
    // (10,70) equals the page point (40,210).
    const POINT origin{mergedLayout_.pageOffset.x + r2.x - r1.x, mergedLayout_.pageOffset.y + r2.y - r1.y};
    if (!join_.cut) {
      const LONG w = b->GetWidth(), h = b->GetHeight();
      *outline = {origin, POINT{origin.x + w, origin.y}, POINT{origin.x + w, origin.y + h}, POINT{origin.x, origin.y + h}};
      return TRUE;
    }
    code = engine->SetJoinGeometry(RectOf(*b), RectOf(*a), r1, r2, r1, 1.0, 0.0, TRUE, join_.direction, smooth);
  } else {
    const POINT d1 = Minus(toolPoints_[2], toolPoints_[0]);
    const POINT d2 = Minus(toolPoints_[3], toolPoints_[1]);
    const double l1 = std::hypot(double(d1.x), double(d1.y));
    // A partner line of no length falls back to scale 1.0 here, so drawing does not divide by
    // zero.
    const double scale = join_.sizeMatch && l1 > 0 ? std::hypot(double(d2.x), double(d2.y)) / l1 : 1.0;
    const double angle = imgops::CDDegree().AngleBetween(d1.x, d1.y, d2.x, d2.y);
    code = engine->SetJoinGeometry(RectOf(*b), RectOf(*a), r1, r2, Minus(toolPoints_[2], mergedLayout_.partnerOffset),
                                   scale, angle, join_.cut, join_.direction, smooth);
    // Drawing has a side effect: while the fourth point is being chosen, this records whether its
    // present position gives a valid join.
    if (state == 21) join_.geometryValid = code == 0;
  }
  if (code != 0) return FALSE;
  // The engine's canvas holds the page at offsetB and the joining part at offsetA; shown, the page
  // is at its own offset.
  const POINT shift{mergedLayout_.pageOffset.x - engine->offsetB.x + engine->offsetA.x - engine->clipOrigin.x,
                    mergedLayout_.pageOffset.y - engine->offsetB.y + engine->offsetA.y - engine->clipOrigin.y};
  for (int i = 0; i < engine->clipPoints; ++i)
    outline->push_back(POINT{engine->clipPolygon[i].x + shift.x, engine->clipPolygon[i].y + shift.y});
  return outline->empty() ? FALSE : TRUE;
}

// Erasing works by drawing the same figures again, so between the two calls nothing that decides
// them may change: toolState_, toolPoints_, join_, the layout, the zoom or the smoothing setting
// that GetJoinOutline reads.
void CQUILLARNView::DrawJoinMarkers(plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom) {
  const int state = toolState_;
  // Outside states 18 to 22 nothing is drawn, so calls made before the first step or after the end
  // are harmless.
  if (!dc || !merged_ || !mergedLayout_.partner || state < 18 || state > 22) return;
  const double z = zoom ? *zoom : GetZoom();
  // Above zoom 1 the figures move to the middle of the enlarged pixel: at zoom 4 the shift is 2.
  // At zoom 1 or less it is 0.
  const int d = z > 1 ? static_cast<int>(z * 0.5 + 0.5) : 0;
  const auto map = [&](POINT p) {
    POINT c = ImageToClient(p, origin, &z);
    c.x += d;
    c.y += d;
    return c;
  };
  const auto line = [&](POINT p, POINT q) { DrawClippedLine(dc, p.x, p.y, q.x, q.y, clip); };
  POINT p[4];
  for (int i = 0; i < 4; ++i) p[i] = map(toolPoints_[size_t(i)]);
  {
    MarkerPen pen(dc, kRed, 1);
    // The red lines link each partner point to its page point. The first appears from state 19,
    // the second from state 21.
    if (pen && state > 18) line(p[0], p[1]);
    if (pen && state > 20) line(p[2], p[3]);
  }
  {
    MarkerPen pen(dc, kBlue, 3);
    for (int i = 0; pen && i < 4; ++i) {
      // Point i is shown once the state has passed 18 + i, so state 20 shows points 0 and 1 and
      // state 22 shows all four.
      if (state <= 18 + i) continue;
      // A ring three pixels wide, then the cross.
      for (int r = 14; r <= 16; ++r) DrawClippedEllipse(dc, p[i].x, p[i].y, r, r, clip, CZoomView::Pen{kBlue, plat::R2_NOTXORPEN, false});
      line(POINT{p[i].x - 10, p[i].y}, POINT{p[i].x + 10, p[i].y});
      line(POINT{p[i].x, p[i].y - 10}, POINT{p[i].x, p[i].y + 10});
    }
  }
  std::vector<POINT> outline;
  const BOOL hasOutline = GetJoinOutline(&outline);
  if (hasOutline) {
    MarkerPen pen(dc, kBlue, 2);
    // The modulo joins the last corner to the first, so a polygon of four points gets four sides.
    for (size_t i = 0; pen && i < outline.size(); ++i) line(map(outline[i]), map(outline[(i + 1) % outline.size()]));
  }
  // The frame of the image the next click is on.
  const img::CDib* framed = nullptr;
  POINT at{0, 0};
  // States 18 and 20 expect a click on the partner, 19 and 21 on the page. State 20 without a
  // second pair has no frame, since the join question is then open.
  if (state == 18 || (state == 20 && join_.useSecond)) {
    framed = mergedLayout_.partner;
    at = mergedLayout_.partnerOffset;
  } else if (state == 19 || state == 21) {
    framed = GetCurrentDib();
    at = mergedLayout_.pageOffset;
  }
  if (!framed) return;
  img::CDib* f = const_cast<img::CDib*>(framed);
  POINT tl = ImageToClient(at, origin, &z);
  POINT br = ImageToClient(POINT{at.x + f->GetWidth(), at.y + f->GetHeight()}, origin, &z);
  // The frame is moved in by half the width of its 4-pixel pen, so the stroke stays within the
  // image's edges. These corners skip the half-pixel shift of map, because they mark edges and not
  // pixel centres.
  tl.x += 2, tl.y += 2, br.x -= 2, br.y -= 2;
  MarkerPen pen(dc, kBlue, 4);
  if (!pen) return;
  line(tl, POINT{br.x, tl.y});
  line(POINT{br.x, tl.y}, br);
  line(br, POINT{tl.x, br.y});
  line(POINT{tl.x, br.y}, tl);
}

}  // namespace kelda
