// Burning a page's applied editing operations into its image.

#include <algorithm>
#include <new>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Beyond these the operations rasterise strip by strip into a new image instead of one after
// the other over the whole copy.
constexpr int kStripModeRows = 500;
constexpr int kStripModePosition = 10;
constexpr int64_t kStripBytes = 65535;

// Bands of this many rows are asked which operations reach them, and where.
constexpr int kBandRows = 512;
// Narrowed strips start and end on these column multiples.
constexpr int kStripColumns = 64;

// Every applied operation burnt into the copy `result` of `area` strip by strip: the working
// buffer never holds more than kStripBytes (or one row). Each strip goes out and back through the
// image's rectangle access, which knows how the image presents its pixels (negative, mirrored), so
// the copy keeps that state and shows the burnt strips as the operations drew them. Band by band,
// only the rows and columns some operation reaches are taken out, and only those operations burn.
void RenderStrips(img::CDib& result, const RECT& area, const CUndoList& list, int count,
                  const std::string* progressText) {
  const int64_t fullStride = result.GetLineStride();
  std::vector<BYTE> buffer(static_cast<size_t>(std::max<int64_t>(kStripBytes, fullStride)));
  plat::CProgressBar bar;
  if (progressText) bar.Create(*progressText, 100, result.GetHeight(), false);
  std::vector<CVEdit*> reaching;
  for (int bandTop = area.top; bandTop < area.bottom; bandTop += kBandRows) {
    const RECT band{area.left, bandTop, area.right, std::min(bandTop + kBandRows, static_cast<int>(area.bottom))};
    reaching.clear();
    RECT cover{0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
      CVEdit* edit = list.GetAt(i);
      RECT reach;
      if (!edit->GetStripReach(band, &reach)) continue;
      reach = RECT{std::max(reach.left, band.left), std::max(reach.top, band.top), std::min(reach.right, band.right),
                   std::min(reach.bottom, band.bottom)};
      if (reach.left >= reach.right || reach.top >= reach.bottom) continue;
      cover = reaching.empty() ? reach
                               : RECT{std::min(cover.left, reach.left), std::min(cover.top, reach.top),
                                      std::max(cover.right, reach.right), std::max(cover.bottom, reach.bottom)};
      reaching.push_back(edit);
    }
    if (!reaching.empty()) {
      const LONG left = std::max<LONG>(area.left, cover.left / kStripColumns * kStripColumns);
      const LONG right = std::min<LONG>(area.right, (cover.right + kStripColumns - 1) / kStripColumns * kStripColumns);
      const int64_t stride = result.LineStrideFor(right - left);
      const int rows = static_cast<int>(std::max<int64_t>(1, kStripBytes / stride));
      img::CDib::TileHold hold(result, RECT{left - area.left, cover.top - area.top, right - area.left,
                                            cover.bottom - area.top});
      struct BandEnd {
        const std::vector<CVEdit*>& edits;
        ~BandEnd() {
          for (CVEdit* edit : edits) edit->EndStripBand();
        }
      } bandEnd{reaching};
      for (int row = cover.top; row < cover.bottom; row += rows) {
        const RECT strip{left, row, right, std::min(row + rows, static_cast<int>(cover.bottom))};
        const RECT local{strip.left - area.left, strip.top - area.top, strip.right - area.left, strip.bottom - area.top};
        if (!result.GetRect(local, buffer.data(), nullptr)) throw std::bad_alloc();
        for (CVEdit* edit : reaching) edit->RenderStrip(buffer.data(), &result, strip);
        if (!result.PutRect(local, buffer.data(), nullptr, 0)) throw std::bad_alloc();
      }
      hold.Release();
    }
    if (progressText) bar.OffsetPos(band.bottom - band.top);
  }
}

}  // namespace

std::unique_ptr<img::CDib> CQUILLARNDoc::RenderEditedImage(int page, const RECT* rect, const std::string* progressText) {
  CPageInfo& record = GetPage(page);
  img::CDib* dib = record.m_pDib.get();
  if (!dib) return nullptr;
  const CUndoList& list = record.m_undo;
  RECT applied;
  list.GetAppliedRect(&applied);
  const RECT whole{0, 0, dib->GetWidth(), dib->GetHeight()};
  const RECT area = rect ? *rect : whole;

  std::unique_ptr<img::CDib> result;
  if (SameRect(area, whole)) {
    result = dib->Duplicate(nullptr);
  } else {
    plat::CProgressBar bar;
    if (progressText) bar.Create(*progressText, 100, area.bottom - area.top, false);
    result = dib->Crop(area, progressText ? &bar : nullptr);
  }
  if (!result) return nullptr;

  RECT meet;
  if (!Intersect(area, applied, meet)) return result;

  const int count = std::min(list.m_nPos + 1, list.GetCount());
  if (meet.bottom - meet.top > kStripModeRows || list.m_nPos > kStripModePosition) {
    RenderStrips(*result, area, list, count, progressText);
    return result;
  }
  plat::CProgressBar bar;
  if (progressText) bar.Create(*progressText, 100, count, false);
  if (!SameRect(meet, area)) {
    const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
    std::unique_ptr<img::CDib> cut = result->Crop(local, nullptr);
    if (!cut) return nullptr;
    for (int i = 0; i < count; ++i) {
      list.GetAt(i)->RenderImage(cut.get(), &meet);
      bar.StepIt();
    }
    result->Paste(POINT{local.left, local.top}, *cut, nullptr, 0);
    return result;
  }
  for (int i = 0; i < count; ++i) {
    list.GetAt(i)->RenderImage(result.get(), &area);
    bar.StepIt();
  }
  return result;
}

BOOL CQUILLARNDoc::CommitEdits(int page, BOOL clearList) {
  EndViewEdits();
  CPageInfo& record = GetPage(page);
  if (record.m_undo.m_nPos >= 0) {
    if (!record.m_pDib) return FALSE;
    std::string label(plat::LoadText(kIdsUpdatingImage));
    if (m_nPageCount >= 2) label += plat::FormatText(kIdsPageOfPages, page + 1, m_nPageCount);
    std::unique_ptr<img::CDib> burnt;
    // Running out of memory part way leaves a half-burnt copy: it is dropped and the page stays
    // as it was, for the caller to report.
    try {
      burnt = RenderEditedImage(page, nullptr, &label);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    if (!burnt) return FALSE;
    record.m_pDib = std::move(burnt);
  }
  if (clearList) ClearUndoList(page);
  return TRUE;
}

}  // namespace kelda
