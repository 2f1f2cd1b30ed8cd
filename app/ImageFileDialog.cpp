/*
 * Runs the framework's file dialog for choosing images and keeps the state its open panel shows.
 * The constructor turns a CImageFilter list into filter pairs, DoModal copies them with the
 * caller's settings into a request, and the request's callbacks bring the user's choices back. A
 * newly selected path fills info_, from which come the texts, the details state and the preview;
 * the panel only mirrors that state when Show is called. OnInitDone has to run before a preview is
 * loaded, because the picture is fitted into the rectangle it sets.
 */
#include "app/ImageFileDialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "app/FilterApi.h"
#include "app/KeldaStrings.h"
#include "app/PageImage.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

namespace {

// Shared by all dialog objects and empty until SetInfoDialog is called, which is why OnDetails
// tests it.
CImageFileDialog::InfoDialog infoDialog;

// The whole first page of the record's file as an image; null when it cannot be read.
std::unique_ptr<img::CDib> ReadPreviewImage(FltFileInfo info) {
  // The record is a copy, so what the filter writes into it while opening does not reach the
  // dialog's info_.
  const FilterApi& filters = Filters();
  FLTHANDLE handle = filters.openFile(&info);
  if (!handle) return nullptr;
  // Closes the handle on every way out, the early returns and a thrown exception included.
  struct Close {
    FLTHANDLE h;
    ~Close() { Filters().closeFile(h, 1); }
  } close{handle};
  try {
    std::unique_ptr<img::CDib> dib = CreatePageImage(info, 0, 0, 0);
    const int width = static_cast<int>(info.width), height = static_cast<int>(info.height);
    // The filter's rows are packed to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    // The image's stride can be wider, so the two sizes are kept apart.
    const int64_t rowBytes = (static_cast<int64_t>(info.bitCount) * width + 7) / 8;
    const int64_t stride = dib->GetLineStride();
    const int block = ReadBlockRows(rowBytes);
    std::vector<uint8_t> rows(static_cast<size_t>(block * rowBytes));
    std::vector<uint8_t> lines(static_cast<size_t>(block * stride), 0);
    // Reads in blocks, the last one possibly shorter: with a block of 64 and a height of 100 the
    // rounds take 64 and 36 rows. A short read counts as a failure, so no half-filled picture is
    // returned.
    for (int done = 0; done < height;) {
      const int n = std::min(block, height - done);
      unsigned got = 0;
      if (filters.readFile(handle, rows.data(), static_cast<unsigned>(n), &got) != 0 || got != unsigned(n)) {
        dib->EndAccess(0);
        return nullptr;
      }
      // Turns the block upside down: with n = 3, row 0 lands at 2 * stride and row 2 at 0. Only
      // rowBytes are copied, so the padding up to the stride keeps its zeros.
      for (int i = 0; i < n; ++i)
        std::memcpy(lines.data() + (n - 1 - i) * stride, rows.data() + i * rowBytes, static_cast<size_t>(rowBytes));
      if (dib->WriteLines(lines.data(), n) != n) {
        dib->EndAccess(0);
        return nullptr;
      }
      done += n;
    }
    dib->EndAccess(1);
    return dib;
  } catch (const std::exception&) {
    // Memory running out drops the preview; the dialog goes on without it.
    return nullptr;
  }
}

// Template 971: the image information below the open dialog's own controls.
const ui::DialogTemplate& PanelTemplate() {
  static const ui::DialogTemplate tpl{
      CImageFileDialog::kIdPanelTemplate,
      "",
      250,
      74,
      {
          {0xFFFF, ui::ControlKind::Group, "イメージ情報", RECT{0, 0, 248, 72}},
          {CImageFileDialog::kIdPreviewFrame, ui::ControlKind::Frame, "", RECT{6, 10, 84, 58}},
          {CImageFileDialog::kIdShowPreview, ui::ControlKind::Check, "プレビューを表示(&S)", RECT{98, 12, 140, 10}},
          {CImageFileDialog::kIdSizeText, ui::ControlKind::Static, "", RECT{98, 28, 140, 8}},
          {CImageFileDialog::kIdDepthText, ui::ControlKind::Static, "", RECT{98, 40, 140, 8}},
          {CImageFileDialog::kIdDetails, ui::ControlKind::Push, "詳細(&D)...", RECT{98, 52, 56, 14}},
      }};
  return tpl;
}

}  // namespace

// The open panel's window: its controls show the dialog's panel state and report to it.
class CImageFileDialog::Panel : public ui::Dialog {
 public:
  explicit Panel(CImageFileDialog& owner) : ui::Dialog(PanelTemplate()), owner_(owner) {}
  bool OnCommand(uint32_t id, uint32_t code) override {
    if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code);
    if (id == kIdShowPreview) {
      // The flag is flipped and the picture loaded or dropped first; Show then sets the check mark
      // from the new flag.
      owner_.OnPreviewBox();
      Show();
      return true;
    }
    if (id == kIdDetails) {
      owner_.OnDetails();
      return true;
    }
    return ui::Dialog::OnCommand(id, code);
  }
  // Has to follow each change of the owner's state, since the owner's methods do not touch the
  // controls themselves.
  void Show() {
    SetItemText(kIdSizeText, owner_.GetSizeText());
    SetItemText(kIdDepthText, owner_.GetDepthText());
    EnableItem(kIdDetails, owner_.IsDetailsEnabled());
    CheckItem(kIdShowPreview, owner_.m_bShowPreview ? 1 : 0);
    // The preview is painted in the panel's coordinates; the frame's store starts at its corner.
    if (plat::HDC dc = ItemDC(kIdPreviewFrame)) {
      const RECT frame = ItemRect(kIdPreviewFrame);
      owner_.Paint(dc, POINT{frame.left, frame.top});
    }
  }

 private:
  // Stays valid because DoModal creates the panel and destroys it before returning.
  CImageFileDialog& owner_;
};

void CImageFileDialog::SetInfoDialog(InfoDialog dialog) { infoDialog = std::move(dialog); }

namespace {
CImageFileDialog::DocumentInfoDialog documentInfoDialog;
}
void CImageFileDialog::SetDocumentInfoDialog(DocumentInfoDialog dialog) { documentInfoDialog = std::move(dialog); }
void CImageFileDialog::RunDocumentInfo(CQUILLARNDoc& doc) {
  if (documentInfoDialog) documentInfoDialog(doc);
}

CImageFileDialog::CImageFileDialog(BOOL open, int initialType, int imageKind, std::string fileName)
    : open_(open), imageKind_(imageKind), currentType_(initialType), fileName_(std::move(fileName)) {
  Build(initialType);
}

CImageFileDialog::~CImageFileDialog() = default;

// For saving, a multi-page initial type gets the two TIFF-only rows, types 10 and 11. Type 12 then
// matches neither, so filterIndex_ stays 0 and currentType_ stays 12.
void CImageFileDialog::Build(int initialType) {
  int count = 0;
  if (open_)
    list_.BuildList(1, &count, imageKind_, FALSE, FALSE);
  else
    list_.BuildList(0, &count, imageKind_, FALSE, CImageFilter::IsMultiPageType(initialType) ? TRUE : FALSE);
  std::string combined;
  auto add = [this](const std::string& description, const std::string& pattern) {
    pairs_.emplace_back(description, pattern);
    filterText_ += description;
    filterText_ += '\0';
    filterText_ += pattern;
    filterText_ += '\0';
  };
  for (int i = 0; i < count; ++i) {
    const ImageFilterEntry& entry = list_.GetEntry(i);
    const std::string pattern = "*" + entry.extension;
    add(entry.description, pattern);
    combined += pattern + ";";
    // The first entry of the type wins and is counted from 1. Cutting off one character relies on
    // LoadExtensions having put a dot in front of every extension.
    if (entry.type == initialType && filterIndex_ == 0) {
      filterIndex_ = i + 1;
      defaultExtension_ = entry.extension.substr(1);
    }
  }
  // After the 8 read families these become entries 9 and 10, with 9 preselected. Both lie past the
  // end of list_, so OnTypeChange ignores them.
  if (open_) {
    add(std::string(plat::LoadText(kIdsRasterFiles)), combined);
    filterIndex_ = count + 1;
    add(std::string(plat::LoadText(kIdsAllFiles)), "*.*");
    m_bShowPreview = FALSE;
  }
  filterText_ += '\0';
}

int CImageFileDialog::DoModal() {
  ui::FileRequest request;
  request.save = !open_;
  request.title = title_;
  for (const auto& [description, patterns] : pairs_) request.filters.push_back(ui::FileFilter{description, patterns});
  // The request counts from 0: entry 9 becomes 8, and 0 for no preselection becomes -1.
  request.filterIndex = filterIndex_ > 0 ? filterIndex_ - 1 : -1;
  request.defaultExtension = defaultExtension_;
  request.folder = folder_;
  request.fileName = fileName_;
  request.multiple = multiple_;
  request.overwritePrompt = overwritePrompt_;
  request.fileMustExist = open_ != FALSE;
  std::unique_ptr<Panel> panel;
  if (open_) {
    panel = std::make_unique<Panel>(*this);
    request.panel = panel.get();
    // The frame's place is set before the first Show, which paints with it. The casts in these
    // callbacks rely on getting back the object set as request.panel.
    request.onInit = [this](ui::Dialog& window) {
      for (const ui::ControlTemplate& control : PanelTemplate().controls)
        if (control.id == kIdPreviewFrame) OnInitDone(ui::DialogUnitsToPixels(control.rect));
      static_cast<Panel&>(window).Show();
    };
    request.onSelectionChange = [this](ui::Dialog& window, const std::string& path) {
      OnFileNameChange(path);
      static_cast<Panel&>(window).Show();
    };
  }
  // Writes the new default extension into the running request, which the callback holds by
  // reference and so must not outlive.
  request.onTypeChange = [this, &request](int index, std::string& nameBox) {
    OnTypeChange(index + 1, nameBox);
    request.defaultExtension = defaultExtension_;
  };
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return ui::IDCANCEL;
  // The type of the filter the dialog ended on, whether or not a change was reported.
  std::string unused;
  // The empty name keeps OnTypeChange from renaming anything. An index still at -1 arrives as 0
  // and leaves currentType_ alone.
  OnTypeChange(request.filterIndex + 1, unused);
  paths_ = request.paths;
  return ui::IDOK;
}

void CImageFileDialog::OnTypeChange(int filterIndex, std::string& nameBox) {
  if (filterIndex < 1 || filterIndex > list_.GetCount()) return;
  const ImageFilterEntry& entry = list_.GetEntry(filterIndex - 1);
  // Choosing the same type again leaves a typed name untouched; opening never renames.
  if (!open_ && entry.type != currentType_) {
    if (!nameBox.empty()) list_.ChangeExtension(nameBox, entry.type);
    defaultExtension_ = entry.extension.substr(1);
  }
  currentType_ = entry.type;
}

// ---- the open panel -------------------------------------------------------------------------------

void CImageFileDialog::OnInitDone(const RECT& frame) {
  // One pixel is left free on each side, so painting does not cover the frame's edge: 10 to 94
  // becomes 11 to 93.
  previewRect_ = RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
}

void CImageFileDialog::OnFileNameChange(const std::string& path) {
  if (path.empty()) {
    ShowFileInfo(FALSE);
    return;
  }
  const int type = CImageFilter(1).GetTypeFromPath(path);
  // Clearing the whole record also leaves zeros behind the path, which is copied without a
  // terminator.
  info_ = FltFileInfo{};
  info_.size = FLT_INFO_SIZE;
  info_.flags = 0;
  info_.page = 1;
  info_.type = static_cast<int16_t>(type);
  // A longer path cannot be described: cut, it would name another file.
  const bool fits = FitsPathField(path);
  if (fits) std::memcpy(info_.path, path.data(), path.size());
  // Tested left to right, so the filters are asked only about a path that fits and has a listed
  // extension. The IGR types are refused by what the record holds after the call.
  const bool known = fits && type >= 0 && Filters().getFileInfo(&info_) == 0 && info_.type != FLT_TYPE_IGR &&
                     info_.type != FLT_TYPE_IGR_RLE && info_.type != FLT_TYPE_IGR_RLE2;
  ShowFileInfo(known ? TRUE : FALSE);
}

void CImageFileDialog::ShowFileInfo(BOOL show) {
  if (show) {
    sizeText_ = plat::FormatText(kIdsImageSize, static_cast<int>(info_.width), static_cast<int>(info_.height));
    depthText_ = plat::FormatText(kIdsBitsPerPixel, static_cast<int>(info_.bitCount));
    if (m_bShowPreview) LoadPreview(TRUE);
    detailsEnabled_ = true;
  } else {
    sizeText_.clear();
    depthText_.clear();
    LoadPreview(FALSE);
    detailsEnabled_ = false;
  }
}

void CImageFileDialog::OnPreviewBox() {
  m_bShowPreview = m_bShowPreview ? FALSE : TRUE;
  // detailsEnabled_ tells that info_ describes a readable file; without one, ticking the box loads
  // nothing until the next selection.
  LoadPreview(m_bShowPreview && detailsEnabled_ ? TRUE : FALSE);
}

void CImageFileDialog::OnDetails() {
  // The record is read again, so a file that went away since it was selected gives a message
  // instead of stale details.
  info_.page = 1;
  if (Filters().getFileInfo(&info_) != 0) {
    ui::ShowMessage(kIdsNoFileInfo, ui::MB_ICONEXCLAMATION);
    return;
  }
  if (infoDialog) infoDialog(info_);
}

RECT CImageFileDialog::FitPreview(const RECT& frame, int width, int height) {
  RECT place = frame;
  const int rw = frame.right - frame.left, rh = frame.bottom - frame.top;
  if (rw <= 0 || rh <= 0 || width <= 0 || height <= 0) return place;
  const double aspect = static_cast<double>(width) / height;
  const double frameAspect = static_cast<double>(rw) / rh;
  if (frameAspect < aspect) {
    const int h = static_cast<int>(rw / aspect);
    place.top = frame.top + (rh - h) / 2;
    place.bottom = place.top + h;
  } else if (frameAspect > aspect) {
    const int w = static_cast<int>(aspect * rh);
    place.left = frame.left + (rw - w) / 2;
    place.right = place.left + w;
  }
  return place;
}

void CImageFileDialog::LoadPreview(BOOL show) {
  // The old picture goes first, so each early return below leaves none and Paint shows plain
  // white.
  preview_.reset();
  placement_ = RECT{0, 0, 0, 0};
  if (!show) return;
  std::unique_ptr<img::CDib> dib = ReadPreviewImage(info_);
  if (!dib) return;
  placement_ = FitPreview(previewRect_, dib->GetWidth(), dib->GetHeight());
  const int w = placement_.right - placement_.left, h = placement_.bottom - placement_.top;
  // A very flat picture can shrink to nothing: 10000 x 10 in a width of 80 gives a height of 80 /
  // 1000, cut to 0.
  if (w <= 0 || h <= 0) return;
  plat::HDC screen = plat::GetDC(nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  plat::UniqueBitmap bitmap(plat::CreateDIBitmap(screen, &header, 0, nullptr, nullptr, plat::DIB_RGB_COLORS));
  plat::UniqueDC memory(plat::CreateCompatibleDC(screen));
  plat::ReleaseDC(nullptr, screen);
  if (!bitmap || !memory) return;
  {
    // The inner block ends the selection before the bitmap moves to preview_: GDI allows a bitmap
    // in only one context at a time, and Paint selects it again.
    plat::CSelectBitmap select(memory.get(), bitmap.get());
    const RECT all{0, 0, dib->GetWidth(), dib->GetHeight()};
    const RECT dest{0, 0, w, h};
    dib->Draw(memory.get(), all, dest, plat::SRCCOPY, 0);
  }
  preview_ = std::move(bitmap);
}

void CImageFileDialog::Paint(plat::HDC dc, POINT origin) const {
  // Shifts dialog coordinates to the context's: with origin.x = 12, a left edge of 13 is painted
  // at 1.
  const RECT frame{previewRect_.left - origin.x, previewRect_.top - origin.y, previewRect_.right - origin.x,
                   previewRect_.bottom - origin.y};
  plat::FillRect(dc, &frame, 0x00FFFFFF);
  if (!preview_) return;
  plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  if (!memory) return;
  plat::CSelectBitmap select(memory.get(), preview_.get());
  // A plain copy is enough, as LoadPreview already scaled the bitmap to the size of placement_.
  plat::BitBlt(dc, placement_.left - origin.x, placement_.top - origin.y, placement_.right - placement_.left,
               placement_.bottom - placement_.top, memory.get(), 0, 0, plat::SRCCOPY);
}

}  // namespace kelda
