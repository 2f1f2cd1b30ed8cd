/*
 * Reduces a page to a palette of at most 256 colours, chosen by palette type, method and colour
 * count. OnCommand moves each choice from the controls into the members, while the filling
 * routines set m_bFilling to keep their own changes from coming back as commands.
 * CreateResultImage compares the members with those of the last success and calls Reduce only if
 * something differs. Reduce gets a palette first, reading the page through once if it has to be
 * optimised, and then converts the page line by line into a new image.
 */
#include "imagecmd/Decrease256ColorDialog.h"

#include <cctype>
#include <strings.h>

#include "app/ImageFilter.h"
#include "image/Dib.h"
#include "image/Dib256Color.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/DecreaseFileTypes.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imageops/DecPaletteTree.h"
#include "imageops/DecPaletteTreeHMed.h"
#include "imageops/DecPaletteTreeHue.h"
#include "imageops/DecPaletteTreeOptErr.h"
#include "imageops/DecPaletteTreePalHue.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/NeutralAdjust.h"
#include "imageops/FullColorTo256ColorOptErr.h"
#include "imageops/FullColorTo256ErrorDiff.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace decrease256;

namespace decrease256 {

ui::DialogTemplate Template() {
  using ui::ControlKind;
  ui::DialogTemplate t = beforeafter::CommonTemplate(kTemplate, "8ビットカラー", 343, 307, RECT{224, 286, 50, 14},
                                                     RECT{285, 286, 50, 14});
  // WS_GROUP on the first radio button of each box separates the palette choice from the method
  // choice. The colour count combo lacks the drop-down list style, so it also takes typed text,
  // which is why its content is checked.
  const std::vector<ui::ControlTemplate> own = {
      {kPaletteGroup, ControlKind::Group, "パレット:", RECT{7, 176, 69, 66}},
      {kOptimised, ControlKind::Radio, "最適化(&O)", RECT{13, 189, 58, 10}, ui::WS_GROUP},
      {kStandard, ControlKind::Radio, "標準(&S)", RECT{13, 206, 58, 10}},
      {kSpecified, ControlKind::Radio, "指定パレット(&I)", RECT{14, 224, 60, 10}},
      {kMethodGroup, ControlKind::Group, "減色方法:", RECT{83, 176, 74, 66}},
      {kNearest, ControlKind::Radio, "近似色(&P)", RECT{89, 189, 64, 10}, ui::WS_GROUP},
      {kErrorDiffusion, ControlKind::Radio, "誤差拡散(&E)", RECT{89, 206, 64, 10}},
      {kMaps, ControlKind::Radio, "地図/図面用(&M)", RECT{89, 224, 64, 10}},
      {kColorsLabel, ControlKind::Static, "色数(&C)", RECT{7, 252, 60, 8}},
      {kColors, ControlKind::Combo, "", RECT{74, 250, 40, 14}},
      {kPaletteLabel, ControlKind::Static, "パレット(&J):", RECT{7, 272, 60, 8}},
      {kPaletteFile, ControlKind::Combo, "", RECT{74, 269, 80, 14}, ui::CBS_DROPDOWNLIST},
      {kEditPalette, ControlKind::Push, "編集(&D)...", RECT{157, 269, 38, 14}},
      {kFileTypeLabel, ControlKind::Static, "ファイルの種類(&T):", RECT{7, 288, 66, 8}},
      {kFileType, ControlKind::Combo, "", RECT{74, 286, 123, 14}, ui::CBS_DROPDOWNLIST},
  };
  // Inserting before the last two common controls keeps those two at the end of the order. The
  // common template must hold at least two controls for this position to exist.
  t.controls.insert(t.controls.end() - 2, own.begin(), own.end());
  return t;
}

}  // namespace decrease256

// A colour cube with six steps of 51 per channel, red running fastest. RGBQUAD lists blue first: b
// = 1, g = 2, r = 3 gives index 36 + 12 + 3 = 51 and the colour red 153, green 102, blue 51. The
// cube fills entries 0 to 215; the other 40 stay black.
std::array<RGBQUAD, 256> StandardReductionPalette() {
  std::array<RGBQUAD, 256> p{};
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r)
        p[size_t(36 * b + 6 * g + r)] = RGBQUAD{BYTE(51 * b), BYTE(51 * g), BYTE(51 * r), 0};
  return p;
}

namespace {

// Tests mostly by id range, so a control renumbered out of its range drops out of the set handed
// to LayOut.
bool KeepsX(uint32_t id) {
  return id == kFileType || (id >= kColorsLabel && id <= kEditPalette) || (id >= kNearest && id <= kMaps) ||
         (id >= kPaletteGroup && id <= kFileTypeLabel) || (id >= kOptimised && id <= kSpecified);
}

void Warn(const std::string& text) { ui::MessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION); }

// Digits only: what the colour count's edit may hold.
bool AllDigits(const std::string& text) {
  // The characters are unsigned because the ctype functions don't accept negative values. An empty
  // text passes, so callers have to test for it themselves.
  for (unsigned char c : text)
    if (!std::isalnum(c) || std::isalpha(c)) return false;
  return true;
}

// Holds one line at the image's own stride plus four spare bytes, so source and result each need
// their own buffer.
std::vector<BYTE> RowBuffer(img::CDib& image) { return std::vector<BYTE>(size_t(image.GetLineStride()) + 4, 0); }

}  // namespace

CDecrease256ColorDialog::CDecrease256ColorDialog(ui::Window* parent) : CDecreaseColorDialog(decrease256::Template(), parent) {
  m_strFrameSection = "Tool\\Decrease\\8Bpp\\Frame";
  for (RGBQUAD& q : m_palLast) q = RGBQUAD{0xFF, 0xFF, 0xFF, 0xFF};
}

CDecrease256ColorDialog::~CDecrease256ColorDialog() = default;

uint32_t CDecrease256ColorDialog::HelpContextOf(uint32_t controlId) const {
  return controlId == kFileType ? 20104 : controlId;
}

bool CDecrease256ColorDialog::OnInitDialog() {
  CDecreaseColorDialog::OnInitDialog();
  SetPaletteButtons();
  SetMethodButtons();
  FillColorCount();
  FillPaletteFiles();
  // FillFileTypeList is given no flag to set, so the guard against commands is put around the call
  // here.
  m_bFilling = true;
  FillFileTypeList(*this, kFileType, CImageFilter::kPalette, m_bMultiPage, m_bLSB, m_nFileType);
  m_bFilling = false;
  UpdateData(false);
  return true;
}

// Type 4 is the optimised palette, 6 a palette file, and anything else shows as standard. The map
// method is open to the optimised palette alone.
void CDecrease256ColorDialog::SetPaletteButtons() {
  CheckRadio(kOptimised, kSpecified, m_nPaletteType == 4 ? kOptimised : m_nPaletteType == 6 ? kSpecified : kStandard);
  EnableItem(kMaps, m_nPaletteType == 4);
}

void CDecrease256ColorDialog::SetMethodButtons() {
  CheckRadio(kNearest, kMaps, m_nDecreaseType == 1 ? kErrorDiffusion : m_nDecreaseType == 2 ? kMaps : kNearest);
}

// Row and count differ by 3: 3 colours is row 0 and 256 is row 253. A count outside this range is
// reset to 3. The combo is enabled for the optimised palette only, since the other two don't use
// the count.
void CDecrease256ColorDialog::FillColorCount() {
  m_bFilling = true;
  ResetItemContent(kColors);
  int selected = -1;
  for (int n = 3; n <= 256; ++n) {
    AddItemString(kColors, plat::Format("%d", n));
    SetItemData(kColors, n - 3, n);
    if (n == m_nColorNum) selected = n - 3;
  }
  if (selected < 0) {
    m_nColorNum = 3;
    selected = 0;
  }
  SetItemSel(kColors, selected);
  SetItemText(kColors, plat::Format("%d", m_nColorNum));
  EnableItem(kColorsLabel, m_nPaletteType == 4);
  EnableItem(kColors, m_nPaletteType == 4);
  m_bFilling = false;
}

// Searches for the files anew on each call and keeps the result, because OnCommand later turns a
// row into a path through m_pPaletteFiles. The rows must therefore stay in the order of that list.
void CDecrease256ColorDialog::FillPaletteFiles() {
  m_bFilling = true;
  int count = 0;
  m_pPaletteFiles = img::CPaletteFile().FindFiles(count);
  ResetItemContent(kPaletteFile);
  bool enable = false;
  if (m_nPaletteType == 6 && !m_pPaletteFiles.empty()) {
    int selected = -1;
    for (size_t i = 0; i < m_pPaletteFiles.size(); ++i) {
      AddItemString(kPaletteFile, m_pPaletteFiles[i].title);
      if (selected < 0 && strcasecmp(m_pPaletteFiles[i].path.c_str(), m_strPaletteFile.c_str()) == 0) selected = int(i);
    }
    if (selected < 0) {
      // The remembered file is no longer among those found, so the first one takes its place and
      // the member is changed to match.
      m_strPaletteFile = m_pPaletteFiles.front().path;
      selected = 0;
    }
    SetItemSel(kPaletteFile, selected);
    enable = true;
  } else if (m_nPaletteType == 6) {
    Warn(ImageCmdText(1261));
  }
  for (uint32_t id : {kPaletteLabel, kPaletteFile, kEditPalette}) EnableItem(id, enable);
  m_bFilling = false;
}

bool CDecrease256ColorDialog::OnCommand(uint32_t id, uint32_t code) {
  // Commands sent while a list is being filled are reported as handled and dropped; otherwise they
  // could overwrite the members with half-filled state.
  if (m_bFilling) return true;
  switch (id) {
    case kOptimised:
    case kStandard:
    case kSpecified:
      if (code != ui::BN_CLICKED) break;
      m_nPaletteType = id == kOptimised ? 4 : id == kSpecified ? 6 : 3;
      // The map method goes only with the optimised palette, so leaving that palette falls back to
      // nearest colour before the buttons are set again.
      if (m_nPaletteType != 4 && m_nDecreaseType == 2) m_nDecreaseType = 0;
      SetPaletteButtons();
      SetMethodButtons();
      FillColorCount();
      FillPaletteFiles();
      return true;
    case kNearest:
    case kErrorDiffusion:
    case kMaps:
      if (code != ui::BN_CLICKED) break;
      m_nDecreaseType = id == kNearest ? 0 : id == kErrorDiffusion ? 1 : 2;
      SetMethodButtons();
      return true;
    case kColors:
      if (code == ui::CBN_SELCHANGE) {
        const int row = GetItemSel(kColors);
        if (row >= 0) m_nColorNum = int(GetItemData(kColors, row));
      } else if (code == ui::CBN_EDITUPDATE) {
        OnEditColorCount();
      }
      return true;
    case kPaletteFile:
      if (code == ui::CBN_SELCHANGE) {
        const int row = GetItemSel(kPaletteFile);
        if (row >= 0 && size_t(row) < m_pPaletteFiles.size()) m_strPaletteFile = m_pPaletteFiles[size_t(row)].path;
      }
      return true;
    case kFileType:
      if (code == ui::CBN_SELCHANGE) {
        const int row = GetItemSel(kFileType);
        if (row >= 0) m_nFileType = int(GetItemData(kFileType, row));
      }
      return true;
    case kEditPalette:
      if (code == ui::BN_CLICKED) OnEditPalette();
      return true;
    default: break;
  }
  return CDecreaseColorDialog::OnCommand(id, code);
}

// Runs while the user types and so stays quiet about a number that is merely out of range: "2" on
// the way to "256" changes nothing. ValidateInput makes the strict check.
void CDecrease256ColorDialog::OnEditColorCount() {
  const std::string text = GetItemText(kColors);
  if (text.empty()) return;
  if (!AllDigits(text)) {
    Warn(ImageCmdText(1119));
    FocusItem(kColors);
    return;
  }
  // The length test comes before the conversion, so stoi can't overflow.
  if (text.size() > 3) return;
  const int n = std::stoi(text);
  if (n >= 3 && n <= 256) m_nColorNum = n;
}

void CDecrease256ColorDialog::OnEditPalette() {
  CSavePaletteDialog editor(this);
  editor.m_strPath = m_strPaletteFile;
  editor.m_nColors = 256;
  editor.m_bMultiSelect = TRUE;
  if (editor.DoModal() != ui::IDOK) return;
  m_strPaletteFile = editor.m_strPath;
  // Refilling shows a newly saved file and selects the editor's path if it is found.
  FillPaletteFiles();
}

// Only the optimised palette uses the count, so text left in the disabled combo can't block the
// other two.
BOOL CDecrease256ColorDialog::ValidateInput() {
  if (m_nPaletteType != 4) return TRUE;
  const std::string text = GetItemText(kColors);
  if (text.empty() || !AllDigits(text)) {
    Warn(ImageCmdText(1119));
    FocusItem(kColors);
    return FALSE;
  }
  // Any text over three characters counts as 9999 and fails the range test without being
  // converted; this turns away "0256" as well.
  const int n = text.size() > 3 ? 9999 : std::stoi(text);
  if (n < 3 || n > 256) {
    Warn(plat::Format(ImageCmdText(1118), 3, 256));
    FocusItem(kColors);
    return FALSE;
  }
  m_nColorNum = n;
  return TRUE;
}

void CDecrease256ColorDialog::RepositionControls(uint32_t, int cx, int cy) { LayOut(cx, cy, KeepsX); }

// Returns the existing image if nothing has changed. For a palette file the contents are compared,
// not the path, so a file edited under the same name leads to a new reduction.
BOOL CDecrease256ColorDialog::CreateResultImage() {
  bool samePalette = true;
  if (m_nPaletteType == 6) {
    if (!img::CPaletteFile().Read(m_strPaletteFile, m_palWork.data())) return FALSE;
    samePalette = img::CPaletteFile::Compare(m_palWork.data(), m_palLast.data(), 256) != 0;
  }
  if (m_nPaletteType == m_nLastPaletteType && m_nDecreaseType == m_nLastDecreaseType &&
      m_nColorNum == m_nLastColorNum && samePalette && m_pResultDib)
    return TRUE;
  // The old result goes first, so a failed reduction can't leave an image that belongs to other
  // settings. The last settings are stored only after success, and the empty result makes the next
  // call try again.
  m_pResultDib.reset();
  if (!Reduce()) return FALSE;
  m_nLastPaletteType = m_nPaletteType;
  m_nLastDecreaseType = m_nDecreaseType;
  m_nLastColorNum = m_nColorNum;
  if (m_nPaletteType == 6) m_palLast = m_palWork;
  return TRUE;
}

// Gives FALSE for a missing or empty page, a step that fails or a lack of memory. m_pResultDib is
// set only at the very end, so no half-converted image gets out.
BOOL CDecrease256ColorDialog::Reduce() {
  img::CDib* page = m_pSourceDib;
  if (!page || page->GetWidth() <= 0 || page->GetHeight() <= 0) return FALSE;
  ++m_nReductions;
  const int width = page->GetWidth(), height = page->GetHeight();
  try {
    ui::WaitCursor wait;
    m_palWork.fill(RGBQUAD{0, 0, 0, 0});
    std::unique_ptr<imgops::CDecreasePalette> builder;
    int colors = 0;
    std::unique_ptr<imgops::CConvertIndex> mapper;
    if (m_nPaletteType == 4 || m_nPaletteType == 6) {
      m_palWork.fill(RGBQUAD{255, 255, 255, 0});
      // This bar lives only in this block and is gone before the one for the conversion is made.
      // It moves 10 for every tenth line, so a page of 95 lines ends at 90.
      plat::CProgressBar bar(ImageCmdText(820), 100, height, false);
      if (m_nPaletteType == 4) {
        // For maps the count decides the builder: 3 to 8 colours use the hue tree, 9 and more the
        // other one.
        if (m_nDecreaseType == 2 && m_nColorNum < 9) builder = std::make_unique<imgops::CDecPaletteTreeHue>();
        else if (m_nDecreaseType == 2) builder = std::make_unique<imgops::CDecPaletteTreeHMed>();
        else if (m_nDecreaseType == 1) builder = std::make_unique<imgops::CDecPaletteTreeOptErr>();
        else builder = std::make_unique<imgops::CDecPaletteTree>();
        const int stride = page->GetLineStride();
        if (!builder->Init(height, width, stride, m_nColorNum)) return FALSE;
        std::vector<BYTE> row = RowBuffer(*page);
        if (!page->BeginAccess(0, 0)) return FALSE;
        bool ok = true;
        for (int y = 0; ok && y < height; ++y) {
          // A failure ends the loop through `ok` instead of returning, so that EndAccess still
          // closes the page.
          ok = page->ReadLines(row.data(), 1) == 1 && builder->AddLines(row.data(), 1);
          if ((y + 1) % 10 == 0) bar.OffsetPos(10);
        }
        page->EndAccess(0);
        if (!ok) return FALSE;
      } else {
        auto hue = std::make_unique<imgops::CDecPaletteTreePalHue>();
        // The file is read again because m_palWork was filled with white above. This branch needs
        // no pass over the page, as the colours are already given.
        if (!img::CPaletteFile().Read(m_strPaletteFile, m_palWork.data())) return FALSE;
        if (!hue->BeginWithPalette(height, width, page->GetLineStride(), 256, m_palWork.data())) return FALSE;
        builder = std::move(hue);
      }
      if (!builder->Build(true)) return FALSE;
      colors = builder->GetPalette(m_palWork.data());
      // The mapper is taken before the builder is released, and the builder goes before the
      // conversion so that its memory is free for it.
      mapper = builder->CreateConvertIndex();
      builder.reset();
    } else {
      // The standard palette needs no builder, so `mapper` stays null and the converter is given
      // no index.
      m_palWork = StandardReductionPalette();
      colors = 256;
    }
    if (colors <= 0) return FALSE;

    plat::CProgressBar bar(ImageCmdText(1547), 100, height, false);
    auto result = std::make_unique<img::CDib256Color>();
    if (!result->Create(width, height, m_palWork.data(), 0, 0, 0, 0, 0, 0)) return FALSE;
    std::unique_ptr<imgops::CFullColorTo256Color> converter;
    const bool fixedPalette = m_nPaletteType == 3 || m_nPaletteType == 6;
    int method = m_nDecreaseType;
    // A second guard for the rule that maps need an optimised palette, here for members that were
    // set without the buttons.
    if (fixedPalette && method == 2) method = 0;
    // Error diffusion has two converters: one for the standard and file palettes, and one that
    // goes with the palette built by the OptErr tree.
    if (method == 1 && fixedPalette) converter = std::make_unique<imgops::CFullColorTo256ErrorDiff>();
    else if (method == 1) converter = std::make_unique<imgops::CFullColorTo256ColorOptErr>();
    else converter = std::make_unique<imgops::CFullColorTo256Color>();
    if (mapper) converter->SetConvertIndex(std::move(mapper));
    imgops::ConvertDepthInfo info;
    info.height = height;
    info.width = width;
    info.bitsPerPixel = page->GetBitCount();
    info.paletteEntries = colors;
    // The converter is handed a pointer to the member palette, so m_palWork must not be changed
    // until the conversion is done.
    info.palette = m_palWork.data();
    imgops::SetNeutralAdjustments(info);
    if (!converter->Init(&info)) return FALSE;

    std::vector<BYTE> in = RowBuffer(*page), out = RowBuffer(*result);
    // The page is opened again from the start, since building an optimised palette has already
    // read it to the end.
    if (!page->BeginAccess(0, 0)) return FALSE;
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
      ok = page->ReadLines(in.data(), 1) == 1;
      if (ok) {
        converter->ConvertLine(out.data(), in.data());
        ok = result->WriteLines(out.data(), 1) == 1;
      }
      if ((y + 1) % 10 == 0) bar.OffsetPos(10);
    }
    page->EndAccess(0);
    // The page is closed before either failure is looked at. The result counts only if its own
    // EndAccess succeeds too.
    if (!ok || !result->EndAccess(1)) return FALSE;
    m_pResultDib = std::move(result);
    return TRUE;
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary failure; other exceptions pass on to the caller.
    return FALSE;
  }
}

}  // namespace kelda
