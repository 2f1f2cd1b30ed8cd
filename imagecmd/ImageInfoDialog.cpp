/*
 * Shows the format, colours, page number and dimensions of one page, taken either from an open
 * document or from a file record, and pages through them. OnInitDialog settles the unit, the name
 * and the file size, which hold for all pages; FillInfo then picks the source and hands its values
 * to FillPage, which formats them, sets the page buttons and updates the screen. Paging moves the
 * document itself or asks the file filters for another page, and goes through FillInfo again. When
 * both sources are set, the document wins.
 */
#include "imagecmd/ImageInfoDialog.h"

#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "app/ImageFilter.h"
#include "app/PathNames.h"
#include "app/QUILLARNDoc.h"
#include "frame/StartupFrame.h"
#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace imageinfo;
using ui::ControlKind;

namespace {

constexpr uint32_t kBilevelText = 260, kSizeMm = 807, kSizeInch = 808, kNoFileInfo = 1178;

ui::DialogTemplate InfoTemplate() {
  ui::DialogTemplate t{kTemplate, "イメージ情報", 230, 176, {}};
  const struct {
    uint32_t label, value;
    const char* text;
  } rows[] = {{8003, kFileName, "ファイル名:"}, {8005, kHeaderFormat, "ヘッダフォーマット:"},
              {8007, kDataFormat, "データフォーマット:"}, {8009, kColors, "色:"},
              {8011, kFileSize, "ファイルサイズ:"}, {8013, kPage, "ページ:"}};
  // Six rows at a step of 12 start at 7 and put the last at 67, just above the dimensions group at
  // 80; a seventh row would run into it.
  int y = 7;
  for (const auto& r : rows) {
    t.controls.push_back({r.label, ControlKind::Static, r.text, RECT{7, y, 70, 8}});
    t.controls.push_back({r.value, ControlKind::Static, "", RECT{82, y, 141, 8}});
    y += 12;
  }
  t.controls.push_back({8015, ControlKind::Group, "寸法:", RECT{7, 80, 216, 64}});
  t.controls.push_back({8016, ControlKind::Static, "幅(X)", RECT{90, 92, 60, 8}});
  t.controls.push_back({8017, ControlKind::Static, "長さ(Y)", RECT{155, 92, 60, 8}});
  t.controls.push_back({8018, ControlKind::Static, "サイズ(ピクセル):", RECT{13, 104, 75, 8}});
  t.controls.push_back({kWidthPixels, ControlKind::Static, "", RECT{90, 104, 60, 8}});
  t.controls.push_back({kHeightPixels, ControlKind::Static, "", RECT{155, 104, 60, 8}});
  t.controls.push_back({8021, ControlKind::Static, "解像度:", RECT{13, 116, 75, 8}});
  t.controls.push_back({kResolutionX, ControlKind::Static, "", RECT{90, 116, 60, 8}});
  t.controls.push_back({kResolutionY, ControlKind::Static, "", RECT{155, 116, 60, 8}});
  t.controls.push_back({kSizeLabel, ControlKind::Static, "", RECT{13, 128, 75, 8}});
  t.controls.push_back({kWidthSize, ControlKind::Static, "", RECT{90, 128, 60, 8}});
  t.controls.push_back({kHeightSize, ControlKind::Static, "", RECT{155, 128, 60, 8}});
  t.controls.push_back({kPrevious, ControlKind::Push, "前のページ(&P)", RECT{7, 154, 64, 14}});
  t.controls.push_back({ui::IDOK, ControlKind::DefPush, "OK", RECT{83, 154, 64, 14}});
  t.controls.push_back({kNext, ControlKind::Push, "次のページ(&N)", RECT{159, 154, 64, 14}});
  return t;
}

// Pixels at the resolution in hundredths of the unit, rounded up; 64 bits for long pages.
std::string Length(uint32_t pixels, int dpi, bool inch) {
  // The resolution must be above zero, as it divides; FillInfo replaces a missing one. 1000 pixels
  // at 400 dpi give 2540000 / 400 = 6350, shown as 63.50 mm, and 1001 pixels give 6356.35, raised
  // to 6357 and shown as 63.57. In 32 bits the product would overflow from about 1.69 million
  // pixels.
  const uint64_t scaled = uint64_t(pixels) * (inch ? 100u : 2540u);
  const uint64_t r = uint64_t(dpi);
  return plat::Format("%.2f", double((scaled + r - 1) / r) / 100.0);
}

// A size of zero is shown as not available, so an empty file looks the same as one whose size is
// unknown.
std::string SizeText(uint64_t bytes) { return bytes ? FormatThousands(bytes) : std::string("N/A"); }

}  // namespace

// Takes three digits at a time from the right and puts them in front of the text. 1234567 gives
// ",567", then ",234", then "1", together "1,234,567". Groups with more digits to their left are
// padded with zeros, so 1005 is "1,005", and the loop runs at least once, so 0 gives "0".
std::string FormatThousands(uint64_t value) {
  std::string text;
  do {
    const uint64_t quotient = value / 1000;
    const int group = int(value % 1000);
    text = (quotient > 0 ? plat::Format(",%03d", group) : plat::Format("%d", group)) + text;
    value = quotient;
  } while (value > 0);
  return text;
}

namespace imageinfo {

void ShowForFile(const FltFileInfo& info) {
  // The dialog pages through the record: a copy, since the caller's is its own.
  FltFileInfo copy = info;
  CImageInfoDialog dlg;
  // The dialog keeps only the pointer; the copy outlives it because DoModal returns before the
  // function ends.
  dlg.m_pFileInfo = &copy;
  dlg.DoModal();
}

// Here paging turns the pages of the document itself, so after closing it is on the page last
// shown.
void ShowForDocument(CQUILLARNDoc& doc) {
  CImageInfoDialog dlg;
  dlg.m_pDoc = &doc;
  dlg.DoModal();
}

}  // namespace imageinfo

CImageInfoDialog::CImageInfoDialog(ui::Window* parent) : ui::Dialog(InfoTemplate(), parent) {}

const ui::CommandMap& CImageInfoDialog::Commands() const {
  using D = CImageInfoDialog;
  static const ui::CommandMap map(ui::Dialog::Commands(), {
                                                              ui::OnNotify(kPrevious, ui::BN_CLICKED, &D::OnPrevious),
                                                              ui::OnNotify(kNext, ui::BN_CLICKED, &D::OnNext),
                                                          });
  return map;
}

void CImageInfoDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kFileName, m_strFileName);
  dx.Text(kHeaderFormat, m_strHeaderFormat);
  dx.Text(kDataFormat, m_strDataFormat);
  dx.Text(kColors, m_strColors);
  dx.Text(kPage, m_strPage);
  dx.Text(kFileSize, m_strFileSize);
  dx.Text(kWidthPixels, m_strWidthPixels);
  dx.Text(kHeightPixels, m_strHeightPixels);
  dx.Text(kWidthSize, m_strWidthSize);
  dx.Text(kHeightSize, m_strHeightSize);
  dx.Text(kResolutionX, m_strResolutionX);
  dx.Text(kResolutionY, m_strResolutionY);
}

bool CImageInfoDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The unit is read before FillInfo because FillPage computes the lengths with it, and they must
  // agree with the label set next. 1 means inches, any other value millimetres.
  m_nPaperUnit = GetFrameOptions().paperUnit;
  SetItemText(kSizeLabel, ImageCmdText(m_nPaperUnit == 1 ? kSizeInch : kSizeMm));
  if (m_pDoc) {
    m_strFileName = m_pDoc->GetFileDisplayName();
    m_strFileSize = SizeText(m_pDoc->m_nFileSize);
  } else if (m_pFileInfo) {
    m_strFileName = FileNameOf(m_pFileInfo->path);
    m_strFileSize = SizeText(CQUILLARNDoc::GetFileSize64(m_pFileInfo->path));
  }
  FillInfo();
  return true;
}

// The page number counts from zero and is shown from one.
void CImageInfoDialog::FillPage(int type, int bits, int page, int pages, uint32_t width, uint32_t height, int dpi) {
  m_strHeaderFormat = CImageFilter::GetFormatName(type);
  m_strDataFormat = CImageFilter::GetCompressionName(type);
  // One bit is named as bilevel; other depths show the number of colours, 256 for 8 bits and
  // 16,777,216 for 24. The bounds keep the shift below the 64 bits of its type, beyond which it is
  // undefined, and a depth outside them leaves the field blank.
  m_strColors = bits == 1 ? ImageCmdText(kBilevelText)
                          : bits > 0 && bits < 64 ? FormatThousands(uint64_t{1} << bits) : std::string();
  m_strPage = plat::Format("%d/%d", page + 1, pages);
  m_strWidthPixels = plat::Format("%u", width);
  m_strHeightPixels = plat::Format("%u", height);
  const bool inch = m_nPaperUnit == 1;
  m_strWidthSize = Length(width, dpi, inch);
  m_strHeightSize = Length(height, dpi, inch);
  m_strResolutionX = m_strResolutionY = plat::Format("%d", dpi);
  // The focus leaves a button before it is disabled.
  const bool first = page <= 0, last = page >= pages - 1;
  if (first || last) FocusItem(ui::IDOK);
  EnableItem(kPrevious, !first);
  EnableItem(kNext, !last);
  UpdateData(false);
}

void CImageInfoDialog::FillInfo() {
  // The operator's default resolution counts only when positive; 400 stands in otherwise, so
  // FillPage gets a usable divisor.
  const int fallback = GetFrameOptions().defaultResolution > 0 ? GetFrameOptions().defaultResolution : 400;
  if (m_pDoc) {
    // Without a current image the name and file size still reach the screen, while the page fields
    // and the buttons stay as they were.
    if (!m_pDoc->HasCurrentDib()) {
      UpdateData(false);
      return;
    }
    const int p = m_pDoc->GetCurrentPage();
    const CPageInfo& page = m_pDoc->GetPage(p);
    // A page without a resolution is measured at the default one, as files without one are.
    const int dpi = page.m_nResolution > 0 ? page.m_nResolution : fallback;
    FillPage(page.m_nFileType, page.m_pDib->GetBitCount(), p, m_pDoc->GetPageCount(), uint32_t(page.m_pDib->GetWidth()),
             uint32_t(page.m_pDib->GetHeight()), dpi);
  } else if (m_pFileInfo) {
    FltFileInfo& info = *m_pFileInfo;
    // The fallback is stored in the record itself, so whoever supplied m_pFileInfo finds it there
    // afterwards; ShowForFile passes a copy for this reason among others.
    if (info.dpi <= 0) info.dpi = int16_t(fallback);
    // The record counts pages from one and FillPage from zero: page 2 of 5 is passed as 1 and
    // shown as "2/5".
    FillPage(info.type, info.bitCount, info.page - 1, info.pageCount, info.width, info.height, info.dpi);
  }
}

void CImageInfoDialog::OnPrevious() {
  if (m_pDoc) {
    m_pDoc->PreviousPage();
    FillInfo();
  } else {
    TurnFilePage(-1);
  }
}

void CImageInfoDialog::OnNext() {
  if (m_pDoc) {
    m_pDoc->NextPage();
    FillInfo();
  } else {
    TurnFilePage(1);
  }
}

void CImageInfoDialog::TurnFilePage(int step) {
  // The page buttons come here whenever there is no document, which includes a dialog opened with
  // no source at all.
  if (!m_pFileInfo) return;
  // The filters fill a copy: a failed read leaves the record as it was, page number included.
  FltFileInfo next = *m_pFileInfo;
  next.page = int16_t(next.page + step);
  // The filter reads the path and the wanted page from the record and returns 0 on success.
  if (Filters().getFileInfo(&next) != 0) {
    ui::MessageBox(ImageCmdText(kNoFileInfo), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  *m_pFileInfo = next;
  // Besides the texts this sets the buttons again, so leaving the first page enables the previous
  // button.
  FillInfo();
}

bool CImageInfoDialog::OnHelpInfo(uint32_t controlId) {
  // OK has an id shared by all dialogs, so it gets this dialog's own context; other controls
  // answer with their id.
  ShowControlHelp(this, controlId == ui::IDOK ? 99536 : controlId);
  return true;
}

}  // namespace kelda
