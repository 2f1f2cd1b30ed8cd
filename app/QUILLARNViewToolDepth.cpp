// The Tool-menu commands that change the depth of the page image: reduction to bilevel and to
// 8-bit colour through the before/after dialogs, and grey scale and increase to 8-bit or 24-bit
// colour, converted here one row at a time after a small file type dialog.

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "app/DepthConversion.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Changes the depth of the current page by two routes. ReducePageColors commits the edits and then
// lets a before/after dialog produce the bilevel or 8-bit image. ChangePageDepth asks for a file
// type, and for colours on a bilevel page, then commits and converts the page itself. On both
// routes the result replaces the page image, FinishDepthChange copies its colour values and the
// chosen type into the document, and the palette tool is refreshed. Dialog choices go into the
// settings only once they are accepted, and a cancelled dialog leaves the page's depth alone.
constexpr uint32_t kIdsBilevelFailed = 1187, kIdsGreyFailed = 1188, kIds8BitFailed = 1230, kIds24BitFailed = 1260;
constexpr uint32_t kIdsGreyProgress = 1534, kIds8BitProgress = 1547, kIds24BitProgress = 1567;
// The file type dialog's kinds for pages that are not bilevel.
constexpr int kGreyOf8Bit = 7, kGreyOf24Bit = 10, kKind8BitColor = 3, kKind24BitColor = 8;

MainFrameSettings& SettingsOf(IViewHost* host) {
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

void Fail(uint32_t id) { ui::ShowMessage(id, ui::MB_ICONEXCLAMATION); }

}  // namespace

const ui::CommandMap& CQUILLARNView::DepthToolCommands() const {
  using V = CQUILLARNView;
  // Built once, on the first call, and chained to the area tool commands, so a lookup here also
  // reaches that map.
  static const ui::CommandMap map(
      AreaToolCommands(),
      {
          ui::On<V>(ID_TOOL_BILEVEL, &V::OnToolReduceToBilevel),
          ui::On<V>(ID_TOOL_8BIT_COLOR_2, &V::OnToolReduceTo8Bit),
          ui::On<V>(ID_TOOL_GRAY, &V::OnToolGrayScale),
          ui::On<V>(ID_TOOL_8BIT_COLOR, &V::OnToolIncreaseTo8Bit),
          ui::On<V>(ID_TOOL_24BIT_COLOR, &V::OnToolIncreaseTo24Bit),
      });
  return map;
}

// The page's values taken from its new image, the page's new type, the palette tool told.
void CQUILLARNView::FinishDepthChange(img::CDib& result, int chosenType) {
  CQUILLARNDoc* doc = GetDocument();
  doc->SetForegroundValue(result.GetForeValue());
  doc->SetBackgroundValue(result.GetBackValue());
  // The frame colour has no value of its own in the new image and takes the foreground's.
  doc->SetFrameColorValue(result.GetForeValue());
  doc->SetCurrentPageType(chosenType);
}

void CQUILLARNView::RefreshPaletteToolAfterDepthChange() {
  if (IViewHost* host = Host()) {
    host->DetachPaletteTool();
    if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
  }
  RefreshAfterReplace();
}

// The commit comes before the dialog, so the dialog's source image already contains the pending
// edits; cancelling does not take that commit back.
void CQUILLARNView::ReducePageColors(BOOL toBilevel) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  const uint32_t failure = toBilevel ? kIdsBilevelFailed : kIds8BitFailed;
  {
    ui::WaitCursor wait;
    if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
      Fail(failure);
      return;
    }
    RefreshAfterReplace();
  }
  dib = GetCurrentDib();
  if (!dib) return;
  MainFrameSettings& s = SettingsOf(Host());
  const int pages = doc->GetPageCount();
  const int currentType = doc->GetPage(doc->GetCurrentPage()).m_nFileType;
  // A reference into the settings, one set of types for each target depth. It supplies the
  // suggested type now and receives the chosen one after the page is replaced.
  ResultFileTypes& stored = toBilevel ? s.m_decrease1FileTypes : s.m_decrease8FileTypes;
  std::unique_ptr<img::CDib> result;
  int chosen = 0;
  if (toBilevel) {
    depth::ReduceBilevelValues v;
    v.source = dib;
    v.mode = s.m_nDecrease1Mode, v.threshold = s.m_nDecrease1Threshold, v.variability = s.m_nDecrease1Variability;
    v.type = depth::ChooseFileType(pages, currentType, stored);
    // A cancelled dialog and an accepted one without an image are treated alike: the view is
    // refreshed and no setting is stored.
    if (!depth::RunReduceBilevel(v) || !v.result) {
      RefreshAfterReplace();
      return;
    }
    s.m_nDecrease1Mode = v.mode, s.m_nDecrease1Threshold = v.threshold, s.m_nDecrease1Variability = v.variability;
    result = std::move(v.result);
    chosen = v.type.fileType;
  } else {
    depth::Reduce8BitValues v;
    v.source = dib;
    v.paletteType = s.m_nDecrease8PaletteType, v.decreaseType = s.m_nDecrease8Type;
    v.colorNum = s.m_nDecrease8ColorNum, v.paletteFile = s.m_strDecrease8PaletteFile;
    v.type = depth::ChooseFileType(pages, currentType, stored);
    if (!depth::RunReduce8Bit(v) || !v.result) {
      RefreshAfterReplace();
      return;
    }
    s.m_nDecrease8PaletteType = v.paletteType, s.m_nDecrease8Type = v.decreaseType;
    s.m_nDecrease8ColorNum = v.colorNum, s.m_strDecrease8PaletteFile = v.paletteFile;
    result = std::move(v.result);
    chosen = v.type.fileType;
    // The page keeps its edit colours as near as the new palette allows.
    result->SetForeValue(result->ColorToValue(doc->GetForegroundColor()));
    // Both lookups must run before the page is replaced, while the document still gives the old
    // page's colours. FinishDepthChange then reads the matched values back from the image.
    result->SetBackValue(result->ColorToValue(doc->GetBackgroundColor()));
  }
  // The reference is taken before ownership moves to the page, and it is used after the move; this
  // relies on the page keeping that same image object.
  img::CDib& image = *result;
  ReplacePageImage(std::move(result), currentType, FALSE, FALSE);
  FinishDepthChange(image, chosen);
  depth::StoreFileType(pages, chosen, stored);
  RefreshPaletteToolAfterDepthChange();
}

void CQUILLARNView::OnToolReduceToBilevel() { ReducePageColors(TRUE); }
void CQUILLARNView::OnToolReduceTo8Bit() { ReducePageColors(FALSE); }

// The dialog comes before the commit here, so cancelling leaves the edits uncommitted, apart from
// the current edit, which is ended at once.
void CQUILLARNView::ChangePageDepth(int target) {
  if (HasCurrentEdit()) EndCurrentEdit();
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  MainFrameSettings& s = SettingsOf(Host());
  const int bits = dib->GetBitCount();
  const int pages = doc->GetPageCount();
  const int currentType = doc->GetPage(doc->GetCurrentPage()).m_nFileType;

  // The grey-scale settings are the starting choice, and the two colour targets redirect the
  // pointers below. Custom colours stay null for grey, so later uses test for that.
  ResultFileTypes* stored = &s.m_grayScaleFileTypes;
  COLORREF* fore = &s.m_crGrayScaleForeGround;
  COLORREF* back = &s.m_crGrayScaleBackGround;
  std::array<COLORREF, 16>* custom = nullptr;
  uint32_t failure = kIdsGreyFailed, progressText = kIdsGreyProgress;
  int kind = bits == 24 ? kGreyOf24Bit : kGreyOf8Bit;
  if (target == depth::kTo8BitColor) {
    stored = &s.m_increase8FileTypes, fore = &s.m_crIncrease8ForeGround, back = &s.m_crIncrease8BackGround;
    custom = &s.m_aIncrease8CustomColors;
    failure = kIds8BitFailed, progressText = kIds8BitProgress, kind = kKind8BitColor;
  } else if (target == depth::kTo24BitColor) {
    stored = &s.m_increase24FileTypes, fore = &s.m_crIncrease24ForeGround, back = &s.m_crIncrease24BackGround;
    custom = &s.m_aIncrease24CustomColors;
    failure = kIds24BitFailed, progressText = kIds24BitProgress, kind = kKind24BitColor;
  }
  // Colour increase accepts only bilevel and 8-bit pages and returns silently for others; grey
  // scale has no such limit here.
  if (target != depth::kToGrey && bits != 1 && bits != 8) return;

  depth::ConversionRequest rq;
  rq.target = target;
  int chosen = 0;
  depth::ColorTypeValues colors;
  // A bilevel page has just two values, so the dialog also asks which colours they become. Pages
  // of other depths only choose a file type.
  if (bits == 1) {
    colors.mode = target;
    colors.fore = *fore, colors.back = *back;
    if (custom) colors.custom = *custom;
    colors.type = depth::ChooseFileType(pages, currentType, *stored);
    if (!depth::RunColorType(colors)) return;
    rq.fore = colors.fore, rq.back = colors.back;
    chosen = colors.type.fileType;
  } else {
    depth::TypeValues v;
    v.kind = kind;
    v.type = depth::ChooseFileType(pages, currentType, *stored);
    if (!depth::RunType(v)) return;
    chosen = v.type.fileType;
  }
  if (!doc->CommitEdits(doc->GetCurrentPage(), TRUE)) {
    Fail(failure);
    return;
  }
  dib = GetCurrentDib();
  if (!dib) return;
  // Read after the commit, so the conversion works with the values that belong to the committed
  // page.
  rq.pageForeValue = doc->GetForegroundValue();
  rq.pageBackValue = doc->GetBackgroundValue();
  rq.pageForeColor = doc->GetForegroundColor();
  rq.pageBackColor = doc->GetBackgroundColor();

  std::unique_ptr<img::CDib> result;
  {
    plat::CProgressBar bar(std::string(plat::LoadText(progressText)), 100, dib->GetHeight(), false);
    {
      // The wait cursor has a scope of its own and is gone before a failure message appears, while
      // the progress bar lives until the outer block ends.
      ui::WaitCursor wait;
      try {
        // An exception is turned into a null result, so both kinds of failure share the message
        // below and the page stays unreplaced.
        result = depth::ConvertPageDepth(*dib, rq, &bar);
      } catch (const std::exception&) {
        result.reset();
      }
    }
    if (!result) {
      Fail(failure);
      return;
    }
    img::CDib& image = *result;
    ReplacePageImage(std::move(result), currentType, FALSE, FALSE);
    FinishDepthChange(image, chosen);
    depth::StoreFileType(pages, chosen, *stored);
    // Only a bilevel page was asked for colours; for other depths the stored ones must not be
    // overwritten with the unused defaults.
    if (bits == 1) {
      *fore = colors.fore, *back = colors.back;
      if (custom) *custom = colors.custom;
    }
    RefreshPaletteToolAfterDepthChange();
  }
}

void CQUILLARNView::OnToolGrayScale() { ChangePageDepth(depth::kToGrey); }
void CQUILLARNView::OnToolIncreaseTo8Bit() { ChangePageDepth(depth::kTo8BitColor); }
void CQUILLARNView::OnToolIncreaseTo24Bit() { ChangePageDepth(depth::kTo24BitColor); }

}  // namespace kelda
