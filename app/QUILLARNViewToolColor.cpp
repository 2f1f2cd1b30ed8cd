// The Tool-menu colour commands: change, delete and extract the colours of a list over the page
// image or over the selected area, the result put back into the page (one-level undo) or opened
// in a new window.

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/AreaDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "app/FrameOptions.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib.h"
#include "imageops/image/ColorOperate.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Runs the three colour commands through one path, RunColorCommand, with the command constant
// choosing the texts, the stored settings and the engine. Pending edits are committed first, then
// a dialog works on copies of the settings, and only an accepted dialog leads to an operation on
// the page or on the cropped selection. MakeColorOperation picks an engine by depth, area and
// command. An area result is rendered into a page-sized image before it goes anywhere. That image
// then replaces the page, or becomes the first page of a new document. Inside the operation a
// failure is thrown as an exception and ends in one message.
struct CommandTexts {
  uint32_t mode, failure, progress;
};
// Indexed directly by the command constant, so the rows must stay in the order of kColorModify,
// kColorDelete and kColorExtract.
constexpr CommandTexts kTexts[] = {
    {6600, 1259, 1558},  // change
    {6700, 1257, 1556},  // delete
    {6800, 1258, 1559},  // extract
};

void Fail(uint32_t id) { ui::ShowMessage(id, ui::MB_ICONEXCLAMATION); }

// Without a host or its settings the shared static object is used, so callers can take references
// and write back without a null test; values written there last only as long as the process.
MainFrameSettings& Settings(IViewHost* host) {
  static MainFrameSettings defaults;
  MainFrameSettings* s = host ? host->GetSettings() : nullptr;
  return s ? *s : defaults;
}

// Returns a reference into the settings, which RunColorCommand uses both to fill the dialog and to
// store its answer. A command that is neither modify nor delete selects the extract list.
imgops::CColorModifyDataArray& StoredList(MainFrameSettings& s, int command) {
  return command == CQUILLARNView::kColorModify   ? s.m_aColorModify
         : command == CQUILLARNView::kColorDelete ? s.m_aColorDelete
                                                  : s.m_aColorExtract;
}

BOOL& StoredNewWindow(MainFrameSettings& s, int command) {
  return command == CQUILLARNView::kColorModify   ? s.m_bColorModifyNewWindow
         : command == CQUILLARNView::kColorDelete ? s.m_bColorDeleteNewWindow
                                                  : s.m_bColorExtractNewWindow;
}

// A page-sized image of the page's class whose every pixel is the background value.
std::unique_ptr<img::CDib> BackgroundPage(img::CDib& page, int back) {
  std::unique_ptr<img::CDib> image =
      page.CreateCompatible(page.GetWidth(), page.GetHeight(), 0, page.IsNegative(), page.IsMirrored(), 0);
  if (!image) throw std::bad_alloc();
  // One prepared row serves the whole page. On an 8-bit page the byte is the palette index itself;
  // on a 24-bit page the loop below overwrites it with the colour.
  std::vector<BYTE> row(size_t(image->GetLineStride()), BYTE(back));
  if (page.GetBitCount() == 24) {
    const COLORREF c = page.ValueToColor(back);
    for (int x = 0; x < page.GetWidth(); ++x) {
      // Pixels are stored blue, green, red, the reverse of COLORREF's low-to-high order: for
      // 0x00112233 the three bytes are 11, 22, 33.
      row[size_t(x) * 3] = GetBValue(c);
      row[size_t(x) * 3 + 1] = GetGValue(c);
      row[size_t(x) * 3 + 2] = GetRValue(c);
    }
  }
  // The same row is written once per page line, and a line that isn't accepted abandons the image.
  // The caller's catch block turns the exception into the command's message.
  for (int y = 0; y < page.GetHeight(); ++y)
    if (image->WriteLines(row.data(), 1) != 1) throw std::bad_alloc();
  if (!image->EndAccess(1)) throw std::bad_alloc();
  return image;
}

}  // namespace

// Returns an engine already set up for the source, or null when its setup refuses the list;
// RunColorCommand treats null as a failed operation.
std::unique_ptr<imgops::CColorOperate> CQUILLARNView::MakeColorOperation(int command, img::CDib& source,
                                                                         BOOL area, BOOL modifyOther,
                                                                         COLORREF otherColor,
                                                                         const imgops::CColorModifyDataArray& list,
                                                                         int backValue) {
  const bool full = source.GetBitCount() == 24;
  // The other colour counts only for the modify command, so a modifyOther flag passed with delete
  // or extract has no effect.
  const bool other = command == kColorModify && modifyOther;
  std::unique_ptr<imgops::CColorOperate> engine;
  // An area of an 8-bit page has one engine for all three commands, steered by two flags. Delete
  // runs without the destination colours; extract, and modify with an other colour, also map the
  // pixels that match no list entry.
  if (!full && area) {
    auto e = std::make_unique<imgops::CColorOperate8BppCngIndex>();
    e->useDestination = command != kColorDelete;
    e->mapUnmatched = command == kColorExtract || other;
    engine = std::move(e);
  } else if (command == kColorDelete) {
    if (full) engine = std::make_unique<imgops::CColorOperate24BppDelete>();
    else engine = std::make_unique<imgops::CColorOperate8BppDelete>();
  } else if (command == kColorExtract || other) {
    if (full) {
      auto e = std::make_unique<imgops::CColorOperate24BppExtract>();
      e->useDestination = TRUE;
      engine = std::move(e);
    } else {
      auto e = std::make_unique<imgops::CColorOperate8BppExtract>();
      e->useDestination = TRUE;
      engine = std::move(e);
    }
  } else {
    if (full) engine = std::make_unique<imgops::CColorOperate24BppModify>();
    else engine = std::make_unique<imgops::CColorOperate8BppModify>();
  }
  const BOOL ready = other ? engine->SetupWithColor(list, &source, otherColor) : engine->Setup(list, &source, backValue);
  if (!ready) return nullptr;
  return engine;
}

// Wraps the imgops function of the same name and turns a null result into an exception. The
// imgops:: qualifier is needed, since the bare name would find this member and recurse.
std::unique_ptr<img::CDib> CQUILLARNView::RunColorOperation(img::CDib& source, imgops::CColorOperate& engine,
                                                            plat::CProgressBar* progress) {
  std::unique_ptr<img::CDib> result = imgops::RunColorOperation(source, engine, progress);
  if (!result) throw std::bad_alloc();
  return result;
}

// Takes ownership of the image and makes it page 0 of a new document of this document's type.
// FALSE means that no usable document was made or that it refused the page; a document already
// created is then removed from its type again.
BOOL CQUILLARNView::OpenImageInNewWindow(std::unique_ptr<img::CDib> image) {
  CQUILLARNDoc* doc = GetDocument();
  ui::Document* mine = ui::View::GetDocument();
  ui::DocumentType* type = mine ? mine->GetDocType() : nullptr;
  ui::Document* created = type ? type->CreateNewDocument() : nullptr;
  auto* opened = dynamic_cast<CQUILLARNDoc*>(created);
  if (!opened || !doc) {
    if (created) type->RemoveDocument(created);
    return FALSE;
  }
  IViewHost* host = Host();
  const std::string title = host ? host->GetNextUntitledName() : std::string();
  created->SetTitle(title);
  opened->SetTitle(title);
  const int current = doc->GetCurrentPage();
  const int fileType = current >= 0 ? doc->GetPage(current).m_nFileType : 6;
  // The new page inherits the file type and resolution of the page it was made from.
  if (!opened->InsertPage(0, std::move(image), fileType, doc->GetCurrentPageResolution())) {
    type->RemoveDocument(created);
    return FALSE;
  }
  opened->m_bUnsavedChange = TRUE;
  ui::MdiFrame* mdi = GetParentFrame() ? GetParentFrame()->GetMdiFrame() : nullptr;
  if (!mdi) mdi = dynamic_cast<ui::MdiFrame*>(ui::MainFrame());
  ui::MdiChild* child = mdi ? type->CreateNewFrame(*mdi, *created) : nullptr;
  if (!child) return TRUE;
  if (GetFrameOptions().viewMaximize) mdi->MDIMaximize(*child);
  child->InitialUpdateFrame();
  return TRUE;
}

void CQUILLARNView::OnToolColorModify() { RunColorCommand(kColorModify); }
void CQUILLARNView::OnToolColorDelete() { RunColorCommand(kColorDelete); }
void CQUILLARNView::OnToolColorExtract() { RunColorCommand(kColorExtract); }

void CQUILLARNView::RunColorCommand(int command) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  const CommandTexts& texts = kTexts[command];
  // The commands are offered for the classes that have colour operations only (palette-colour and
  // 24-bit pages); called for another, they refuse with their message.
  constexpr uint32_t kCanColorOperate = 0x20000;
  if (!(dib->GetCapabilities(0) & kCanColorOperate) || (dib->GetBitCount() != 8 && dib->GetBitCount() != 24)) {
    Fail(texts.failure);
    return;
  }
  BOOL selected = FALSE;
  {
    ui::WaitCursor wait;
    if (!CommitAroundSelection(texts.failure, &selected)) return;
    RepaintAfterCommit();
  }
  // Fetched again after the commit, so the pointer taken before it is not relied on.
  dib = GetCurrentDib();
  if (!dib) return;
  std::unique_ptr<CVEdit> region;
  if (selected) {
    RECT area{0, 0, 0, 0};
    if (!SelectedAreaRect(&area)) return;
    // The cut area is kept as a paste edit from here until the result is ready. The dialog borrows
    // it through a raw pointer, and later it carries the processed pixels back to their place.
    region = CutAreaPaste(*dib, area);
    if (!region) {
      Fail(texts.failure);
      return;
    }
  }

  MainFrameSettings& s = Settings(Host());
  imgops::CColorModifyDataArray& stored = StoredList(s, command);
  areadialogs::ColorModifyRequest rq;
  rq.mode = texts.mode;
  rq.page = dib;
  rq.region = region.get();
  // The request holds a copy of the list, so cancelling the dialog leaves the stored settings as
  // they were.
  rq.list = stored;
  rq.newWindow = StoredNewWindow(s, command);
  rq.rangeAll = stored.m_bColorRangeAll;
  if (command == kColorModify) {
    rq.modifyOther = stored.m_bModifyOtherColor;
    rq.otherColor = stored.m_crOtherColor;
  } else {
    rq.backColor = doc->GetBackgroundColor();
  }
  // The out-of-area flag is kept in the modify list although the extract command uses it; it is
  // written back to the same place after the dialog.
  if (command == kColorExtract) rq.modifyOutOfArea = s.m_aColorModify.m_bModifyOutOfArea;
  rq.customColors = s.m_aColorOperateCustomColors;
  dialogRunning_ = TRUE;
  const BOOL ok = areadialogs::RunColorModify(rq);
  dialogRunning_ = FALSE;
  if (!ok) return;

  // The source: the area cut again at the selection's bounds now, or the page itself.
  std::unique_ptr<img::CDib> cropped;
  img::CDib* source = dib;
  if (selected) {
    RECT bounds{0, 0, 0, 0};
    // If no area is selected any more, the bounds stay zero, the rectangle is empty and the
    // command ends with its message. Otherwise they are clamped to the page: left -5 and right 820
    // on a page 800 wide become 0 and 800.
    if (IsSelectingArea()) currentEdit_->GetBoundingRect(&bounds);
    const RECT area{std::max<LONG>(bounds.left, 0), std::max<LONG>(bounds.top, 0),
                    std::min<LONG>(bounds.right, dib->GetWidth()), std::min<LONG>(bounds.bottom, dib->GetHeight())};
    try {
      if (area.right > area.left && area.bottom > area.top) cropped = dib->Crop(area, nullptr);
    } catch (const std::exception&) {
      cropped.reset();
    }
    if (!cropped) {
      Fail(texts.failure);
      return;
    }
    source = cropped.get();
  }

  // Settings are stored once the source exists but before the operation runs, so a failing
  // operation still remembers the choices. The list goes first, because assigning it also
  // overwrites the flags that the following lines set.
  stored = rq.list;
  stored.m_bColorRangeAll = rq.rangeAll;
  StoredNewWindow(s, command) = rq.newWindow;
  if (command == kColorModify) {
    stored.m_bModifyOtherColor = rq.modifyOther;
    stored.m_crOtherColor = rq.otherColor;
  }
  if (command == kColorExtract) s.m_aColorModify.m_bModifyOutOfArea = rq.modifyOutOfArea;
  s.m_aColorOperateCustomColors = rq.customColors;

  const int back = doc->GetBackgroundValue();
  try {
    plat::CProgressBar bar;
    bar.Create(std::string(plat::LoadText(texts.progress)), 100, source->GetHeight(), false);
    ui::WaitCursor wait;
    std::unique_ptr<imgops::CColorOperate> engine =
        MakeColorOperation(command, *source, selected, rq.modifyOther, rq.otherColor, rq.list, back);
    if (!engine) throw std::bad_alloc();
    std::unique_ptr<img::CDib> result = RunColorOperation(*source, *engine, &bar);
    // A whole 8-bit page gets the operation's palette: its colour values follow the index table.
    const bool remapped = !selected && source->GetBitCount() == 8;
    if (selected) {
      // The source pointer refers to this image and must not be used after the reset, which is why
      // remapped is worked out earlier.
      cropped.reset();
      // Extracting with the out-of-area option starts from a blank background page, so everything
      // outside the selection is cleared. In the other cases a copy of the page keeps its
      // surroundings.
      std::unique_ptr<img::CDib> base = command == kColorExtract && rq.modifyOutOfArea ? BackgroundPage(*dib, back)
                                                                                        : dib->Duplicate(nullptr);
      if (!base) throw std::bad_alloc();
      region->SetClipImage(std::move(result));
      if (!region->RenderImage(base.get(), nullptr)) throw std::bad_alloc();
      result = std::move(base);
    }
    region.reset();
    // Only a whole 8-bit page has its indices renumbered: if MapValue(5) gives 2, a background of
    // 5 becomes 2. For an area or a 24-bit page the values pass through unchanged.
    auto map = [&](int value) { return remapped ? engine->MapValue(value) : value; };
    const int fore = map(doc->GetForegroundValue()), newBack = map(back), frame = map(doc->GetFrameColorValue());
    // The new window's image carries the mapped values itself, while this document's page and
    // colour values stay as they are.
    if (rq.newWindow) {
      result->SetForeValue(fore);
      result->SetBackValue(newBack);
      OpenImageInNewWindow(std::move(result));
      if (IViewHost* host = Host()) {
        host->DetachPaletteTool();
        if (host->IsPaletteToolShown()) host->UpdatePaletteTool(this, TRUE);
      }
      RefreshAfterReplace();
      return;
    }
    // The mapped values were read from the document before the replacement and are set after it,
    // so they match the new image.
    ReplacePageImage(std::move(result), -1, selected, TRUE);
    doc->SetForegroundValue(fore);
    doc->SetBackgroundValue(newBack);
    doc->SetFrameColorValue(frame);
  } catch (const std::exception&) {
    Fail(texts.failure);
  }
}

}  // namespace kelda
