// The point corrections of the Tool menu: four clicked corners of a distorted quadrilateral
// straightened onto a reference frame, and a line of two clicks rescaled to a given length (with
// its slant removed by a shear), both through the four-point engine.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "app/FrameOptions.h"
#include "app/JoinDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/MainFrameSettings.h"
#include "image/BmpHeader.h"
#include "image/Dib.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/Docking.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Collects clicked points in a small state machine, then straightens or rescales the page with a
// four-point engine. States 10 to 13 gather the four corners and 14 to 15 the two ends of a line;
// the last click sets state 0 and starts the correction. Each correction asks its dialog, commits
// pending edits, fetches the page again and maps four source corners onto a target rectangle.
// FinishCorrection puts the result into the page and is also the way out after a cancelled dialog,
// with a null image. Failures show a message and leave the page image unreplaced.
constexpr uint32_t kIdsFourPointFailed = 1186;
constexpr uint32_t kIdsTwoPointFailed = 1270;
constexpr uint32_t kIdsFourPointRunning = 1532;
constexpr uint32_t kIdsTwoPointRunning = 1571;
constexpr int kKindPalette = 2;

MainFrameSettings& Settings(IViewHost* host) {
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

// The fraction is cut off, not rounded: from (0,0) to (1,1) the distance 1.41 gives 1. Converting
// to double before subtracting keeps far apart coordinates from overflowing.
int Distance(POINT a, POINT b) {
  return static_cast<int>(std::hypot(double(b.x) - a.x, double(b.y) - a.y));
}

// The engine of the page's kind with its fill (a colour for colour pages) and palette.
std::unique_ptr<imgops::C4PCorrect> EngineFor(img::CDib& page, int background, std::array<RGBQUAD, 256>& palette) {
  std::unique_ptr<imgops::C4PCorrect> engine;
  if (page.GetBitCount() == 24) {
    engine = std::make_unique<imgops::C4PCorrect24Bpp>();
    engine->fillValue = static_cast<int>(page.ValueToColor(background));
    return engine;
  }
  // Tested before the plain 8-bit case, so a palette page gets the engine that knows its palette.
  // That engine keeps a pointer into the caller's array, so the array must outlive it; both
  // callers declare the array first.
  if (page.GetKindCode() == kKindPalette) {
    engine = std::make_unique<imgops::C4PCorrect8BppPal>();
    // Cleared first, so entries that the page's palette does not fill are black.
    palette = {};
    page.GetPalette(palette.data());
    engine->palette = palette.data();
    engine->paletteEntries = page.GetHeader() ? page.GetHeader()->GetColorCount() : 256;
  } else if (page.GetBitCount() == 8) {
    engine = std::make_unique<imgops::C4PCorrect8Bpp>();
  } else {
    engine = std::make_unique<imgops::C4PCorrect>();
  }
  engine->fillValue = background;
  return engine;
}

}  // namespace

// A null result means there is nothing to apply: the page is left alone, but the view is still
// repainted, the other views are told and the tool is ended.
void CQUILLARNView::FinishCorrection(std::unique_ptr<img::CDib> result) {
  CQUILLARNDoc* doc = GetDocument();
  if (doc && result) {
    // The size must be read before the image is moved away in the next statement.
    const SIZE size{result->GetWidth(), result->GetHeight()};
    doc->ReplacePageDib(doc->GetCurrentPage(), std::move(result), -1);
    doc->SetMirrorFlag(FALSE);
    doc->SetNegativeFlag(FALSE);
    SetImageSize(size, SIZE{100, 100}, SIZE{10, 10});
    ZoomToFit();
  }
  if (IsCreated()) Invalidate(true);
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, 0, nullptr);
  EndWithBirdsEye();
}

// ---- four points ----------------------------------------------------------------------------------

void CQUILLARNView::FourPointFrameSize(POINT p1, POINT p2, POINT p4, int* width, int* length) {
  // Decides whether the side from the first to the second corner is the width or the length. It is
  // the width when the second corner lies to the right and is either higher on the page or less
  // than 45 degrees down: (100,500) to (300,520) has dx 200 and dy 20. From (100,500) to (100,100)
  // dx is 0, so the side is the length. The side from the first to the fourth corner gives the
  // other measure.
  const int64_t dx = int64_t(p2.x) - p1.x, dy = int64_t(p2.y) - p1.y;
  if (dx > 0 && (dy < 0 || std::llabs(dx) > std::llabs(dy))) {
    *width = Distance(p1, p2);
    *length = Distance(p1, p4);
  } else {
    *width = Distance(p1, p4);
    *length = Distance(p1, p2);
  }
}

// Each accepted click stores its corner and copies it into the next slot, so that slot never holds
// a point from an earlier run. The marker is drawn before the points change and again afterwards,
// except that the first click draws only after and the last only before. A refused click beeps and
// changes neither state nor points.
void CQUILLARNView::OnFourPointClick(uint32_t, int x, int y) {
  plat::HDC dc = IsCreated() ? WindowDC() : nullptr;
  const auto markers = [&] {
    if (dc) DrawCorrectionMarker(dc, nullptr, nullptr, nullptr);
  };
  const POINT p{x, y};
  const auto same = [&](int i) { return toolPoints_[size_t(i)].x == x && toolPoints_[size_t(i)].y == y; };
  switch (toolState_) {
    case 10:
      SetToolState(11);
      toolPoints_[0] = toolPoints_[1] = p;
      markers();
      break;
    case 11:
      // The second corner may not repeat the first, nor lie both left of it and below it. With the
      // first at (100,200), a click at (90,210) is refused and one at (90,190) is taken.
      if (same(0) || (x < toolPoints_[0].x && y > toolPoints_[0].y)) return ui::Beep(ui::MB_ICONEXCLAMATION);
      markers();
      SetToolState(12);
      toolPoints_[1] = toolPoints_[2] = p;
      markers();
      break;
    case 12:
      if (same(0) || same(1)) return ui::Beep(ui::MB_ICONEXCLAMATION);
      markers();
      SetToolState(13);
      toolPoints_[2] = toolPoints_[3] = p;
      markers();
      break;
    case 13:
      if (same(0) || same(1) || same(2)) return ui::Beep(ui::MB_ICONEXCLAMATION);
      markers();
      // The state is cleared before the dialog opens, so further clicks no longer count as
      // corners.
      SetToolState(0);
      toolPoints_[3] = p;
      CorrectFourPoints();
      break;
    default: break;
  }
}

void CQUILLARNView::CorrectFourPoints() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return FinishCorrection(nullptr);
  const int height = dib->GetHeight();
  const POINT p1 = toolPoints_[0], p2 = toolPoints_[1], p3 = toolPoints_[2], p4 = toolPoints_[3];
  joindialogs::FourPointFrame frame;
  FourPointFrameSize(p1, p2, p4, &frame.width, &frame.length);
  frame.x = p1.x;
  // The dialog measures upwards from the bottom of the page, while points count rows downwards. On
  // a page 1000 high a first corner at row 900 is shown as 100, and after the dialog 1000 - 100
  // gives row 900 back; with a length of 300 the upper edge is row 600.
  frame.y = height - p1.y;
  dialogRunning_ = TRUE;
  const BOOL ok = joindialogs::RunFourPoint(doc->GetCurrentPageResolution(), &frame);
  dialogRunning_ = FALSE;
  if (!ok) return FinishCorrection(nullptr);

  ui::WaitCursor wait;
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
    ui::ShowMessage(kIdsFourPointFailed, ui::MB_ICONEXCLAMATION);
    return EndWithBirdsEye();
  }
  dib = GetCurrentDib();
  // The frame in image rows: its lower edge Y rows above the bottom row.
  const int64_t lower = int64_t(height) - frame.y, upper = lower - frame.length;
  const int64_t right = int64_t(frame.x) + frame.width;
  std::unique_ptr<img::CDib> result;
  try {
    // The edges are computed in 64 bits and tested here, before they are narrowed to LONG for the
    // rectangle. A page that is gone after the commit takes the same failure path.
    if (!dib || lower > INT_MAX || lower < INT_MIN || upper < INT_MIN || right > INT_MAX) throw std::bad_alloc();
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsFourPointRunning)), 100, dib->GetHeight(), false);
    std::array<RGBQUAD, 256> palette{};
    std::unique_ptr<imgops::C4PCorrect> engine = EngineFor(*dib, doc->GetBackgroundValue(), palette);
    engine->corners[0] = p1, engine->corners[1] = p2, engine->corners[2] = p3, engine->corners[3] = p4;
    // The top member receives the lower edge and the bottom member the upper one, 900 and 600 in
    // the example above.
    engine->targetRect = RECT{frame.x, LONG(lower), LONG(right), LONG(upper)};
    engine->interpolate = Settings(Host()).m_bImageSmooth ? 1 : 0;
    if (!engine->Prepare(dib)) throw std::bad_alloc();
    result = engine->Correct(dib, &bar);
    if (!result) throw std::bad_alloc();
    if (frame.crop) {
      // Only the part of the frame that lies on the result can be cropped, so an upper edge of -20
      // becomes 0. A frame entirely off the image leaves nothing and counts as a failure.
      const RECT on{std::max<LONG>(0, frame.x), std::max<LONG>(0, LONG(upper)),
                    std::min<LONG>(result->GetWidth(), LONG(right)), std::min<LONG>(result->GetHeight(), LONG(lower))};
      if (on.right <= on.left || on.bottom <= on.top) throw std::bad_alloc();
      std::unique_ptr<img::CDib> cropped = result->Crop(on, nullptr);
      if (!cropped) throw std::bad_alloc();
      result = std::move(cropped);
    }
  } catch (const std::exception&) {
    ui::ShowMessage(kIdsFourPointFailed, ui::MB_ICONEXCLAMATION);
    return EndWithBirdsEye();
  }
  // The crop choice is remembered only after a successful correction, in both the frame options
  // and the settings.
  GetFrameOptions().fourPointCrop = frame.crop ? 1 : 0;
  Settings(Host()).m_b4PointCorrectCrop = frame.crop;
  FinishCorrection(std::move(result));
}

// ---- two points -----------------------------------------------------------------------------------

int CQUILLARNView::TwoPointLength(POINT a, POINT b) { return std::max(1, Distance(a, b)); }

// Works out the whole two-point correction from numbers alone, without touching the page. When the
// new size is out of range it returns before ok is set, which the caller reports as a failure.
CQUILLARNView::TwoPointPlan CQUILLARNView::PlanTwoPoint(POINT a, POINT b, int width, int height, int newLength,
                                                         BOOL correctSkew, BOOL keepSize) {
  TwoPointPlan plan;
  // From the upper point to the lower one; on one row from the first to the second.
  const POINT top = b.y < a.y ? b : a, bottom = b.y < a.y ? a : b;
  const int64_t dx = int64_t(bottom.x) - top.x, dy = int64_t(bottom.y) - top.y;
  const int64_t W = width, H = height;
  plan.length = TwoPointLength(a, b);
  const int64_t L = plan.length, L2 = newLength;
  // Nothing needs doing when the length stays the same and the line has no slant, or its slant is
  // not to be corrected.
  if (L2 == L && (dx == 0 || dy == 0 || !correctSkew)) {
    plan.nothingToDo = TRUE;
    plan.ok = TRUE;
    return plan;
  }
  // Both sides scale by new length over measured length, multiplying first to keep precision. A
  // 1000 by 800 page whose line goes from 200 to 300 becomes 1500 by 1200. The measured length is
  // at least 1, so the division is defined.
  plan.newWidth = L2 * W / L;
  plan.newHeight = L2 * H / L;
  if (plan.newWidth < 1 || plan.newHeight < 1 || plan.newWidth > INT_MAX || plan.newHeight > INT_MAX) return plan;
  const int64_t W2 = plan.newWidth, H2 = plan.newHeight;
  // Enlarging without a fixed size needs a larger canvas with the page in its centre: 1500 by 1200
  // around 1000 by 800 puts the origin at (250,200).
  plan.canvas = !keepSize && L2 > L;
  if (plan.canvas) plan.origin = POINT{LONG(W2 / 2 - W / 2), LONG(H2 / 2 - H / 2)};
  bool rightSide = false, lowerSide = false;
  if (correctSkew) {
    // A mostly horizontal line shears the right side vertically over the full width: dx 200 and dy
    // 10 on a width of 1000 give a shift of 50. A steeper line, or one at exactly 45 degrees,
    // moves the lower side horizontally instead. The longer component is the divisor and cannot be
    // zero in either branch.
    if (std::llabs(dx) > std::llabs(dy) && dy != 0) {
      plan.shift = W * dy / dx;
      rightSide = true;
    } else if (std::llabs(dx) <= std::llabs(dy) && dx != 0) {
      plan.shift = H * dx / dy;
      lowerSide = true;
    }
  }
  const int64_t x0 = plan.origin.x, y0 = plan.origin.y, e = plan.shift;
  // The corners run lower left, lower right, upper right, upper left. The shift therefore goes to
  // entries 1 and 2 for the right side and to 0 and 1 for the lower side.
  int64_t c[4][2] = {{x0, y0 + H}, {x0 + W, y0 + H}, {x0 + W, y0}, {x0, y0}};
  if (rightSide) c[1][1] += e, c[2][1] += e;
  if (lowerSide) c[0][0] += e, c[1][0] += e;
  for (int i = 0; i < 4; ++i) plan.corners[i] = POINT{LONG(c[i][0]), LONG(c[i][1])};
  if (plan.canvas) {
    plan.dest = RECT{0, 0, LONG(W2), LONG(H2)};
  } else {
    // Without a canvas the target is centred on the page and may reach beyond it: enlarging 1000
    // to 1500 at a fixed size gives -250 to 1250.
    plan.dest = RECT{LONG(W / 2 - W2 / 2), LONG(H / 2 - H2 / 2), LONG(W / 2 + W2 / 2), LONG(H / 2 + H2 / 2)};
  }
  plan.crop = !keepSize && L2 < L;
  if (plan.crop) {
    plan.cropRect = RECT{LONG(W / 2 - W2 / 2), LONG(H / 2 - H2 / 2), LONG(W / 2 + W2 / 2), LONG(H / 2 + H2 / 2)};
    // Halving drops the odd pixel, so one is added back on the left or top. A width of 501 on a
    // page of 1000 gives 250 to 750, and then 249 to 750. The new size is smaller than the page
    // here, so the edge does not fall below 0.
    if (W2 % 2) --plan.cropRect.left;
    if (H2 % 2) --plan.cropRect.top;
  }
  plan.ok = TRUE;
  return plan;
}

// The first click fills both ends of the line. The second must differ from it, and it clears the
// state before the correction opens its dialog.
void CQUILLARNView::OnTwoPointClick(uint32_t, int x, int y) {
  plat::HDC dc = IsCreated() ? WindowDC() : nullptr;
  if (toolState_ == 14) {
    SetToolState(15);
    toolPoints_[0] = toolPoints_[1] = POINT{x, y};
    if (dc) DrawCorrectionMarker(dc, nullptr, nullptr, nullptr);
    return;
  }
  if (toolState_ != 15) return;
  if (toolPoints_[0].x == x && toolPoints_[0].y == y) return ui::Beep(ui::MB_ICONEXCLAMATION);
  if (dc) DrawCorrectionMarker(dc, nullptr, nullptr, nullptr);
  SetToolState(0);
  toolPoints_[1] = POINT{x, y};
  CorrectTwoPoints();
}

void CQUILLARNView::CorrectTwoPoints() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return FinishCorrection(nullptr);
  const POINT a = toolPoints_[0], b = toolPoints_[1];
  joindialogs::TwoPointLength length;
  length.measured = TwoPointLength(a, b);
  dialogRunning_ = TRUE;
  const BOOL ok = joindialogs::RunTwoPoint(doc->GetCurrentPageResolution(), &length);
  dialogRunning_ = FALSE;
  if (!ok) return FinishCorrection(nullptr);
  const TwoPointPlan plan =
      PlanTwoPoint(a, b, dib->GetWidth(), dib->GetHeight(), length.length, length.correctSkew, length.keepSize);
  // Ends before the commit, so neither the page nor the remembered options change.
  if (plan.nothingToDo) return EndWithBirdsEye();
  const auto fail = [&] {
    ui::ShowMessage(kIdsTwoPointFailed, ui::MB_ICONEXCLAMATION);
    EndWithBirdsEye();
  };
  if (!plan.ok) return fail();
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) return fail();
  dib = GetCurrentDib();
  if (!dib) return fail();
  ui::WaitCursor wait;
  std::unique_ptr<img::CDib> result;
  try {
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(kIdsTwoPointRunning)), 100, dib->GetHeight(), false);
    const int background = doc->GetBackgroundValue();
    std::unique_ptr<img::CDib> canvas;
    if (plan.canvas) {
      // The page centred on a canvas of the new size, the rest the background.
      canvas = dib->CreateCompatible(int(plan.newWidth), int(plan.newHeight), 0, 0, 0, 0);
      if (!canvas) throw std::bad_alloc();
      // The docking class serves here only to fill the canvas with the background; the page is
      // then pasted over it.
      imgops::CDocking filler;
      filler.fillValue = dib->GetBitCount() == 24 ? static_cast<int>(dib->ValueToColor(background)) : background;
      filler.WriteBackgroundLines(canvas.get(), int(plan.newWidth), int(plan.newHeight), nullptr);
      canvas->EndAccess(1);
      if (canvas->Paste(plan.origin, *dib, nullptr, 0) != 1) throw std::bad_alloc();
    }
    img::CDib* source = canvas ? canvas.get() : dib;
    std::array<RGBQUAD, 256> palette{};
    // The kind and palette come from the page even when the engine reads the canvas, which was
    // created compatible with that page.
    std::unique_ptr<imgops::C4PCorrect> engine = EngineFor(*dib, background, palette);
    for (int i = 0; i < 4; ++i) engine->corners[i] = plan.corners[i];
    engine->targetRect = plan.dest;
    engine->interpolate = Settings(Host()).m_bImageSmooth ? 1 : 0;
    if (!engine->Prepare(source)) throw std::bad_alloc();
    result = engine->Correct(source, &bar);
    if (!result) throw std::bad_alloc();
    if (plan.crop) {
      std::unique_ptr<img::CDib> cropped = result->Crop(plan.cropRect, nullptr);
      if (!cropped) throw std::bad_alloc();
      result = std::move(cropped);
    }
  } catch (const std::exception&) {
    return fail();
  }
  GetFrameOptions().twoPointCorrect = length.correctSkew ? 1 : 0;
  GetFrameOptions().twoPointSizeFix = length.keepSize ? 1 : 0;
  Settings(Host()).m_b2PointCorrectCorrect = length.correctSkew;
  Settings(Host()).m_b2PointCorrectSizeFix = length.keepSize;
  FinishCorrection(std::move(result));
}

}  // namespace kelda
