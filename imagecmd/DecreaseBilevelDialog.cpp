/*
 * Reduces a page to one bit per pixel by one of four methods, with a preview that the base dialog
 * drives. The notification handlers keep mode, threshold and variability current in the members
 * while the user types or drags, and m_bFilling stops the dialog's own writes to its controls from
 * coming back as user input. CreateResultImage compares those members with the ones behind the
 * last result and calls Binarise when they differ or no image is held. The finished image goes to
 * m_pResultDib, which the base class shows.
 */
#include "imagecmd/DecreaseBilevelDialog.h"

#include <vector>

#include "app/ImageFilter.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "imagecmd/DecreaseFileTypes.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imageops/Dither.h"
#include "imageops/ErrorDiffusion.h"
#include "imageops/ManualThreshold.h"
#include "imageops/image/ConvAuto.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Cursor.h"

namespace kelda {

using namespace decreasebilevel;

namespace decreasebilevel {

ui::DialogTemplate Template() {
  using ui::ControlKind;
  ui::DialogTemplate t = beforeafter::CommonTemplate(kTemplate, "2値白黒", 343, 309, RECT{224, 288, 50, 14},
                                                     RECT{286, 288, 50, 14});
  const std::vector<ui::ControlTemplate> own = {
      {kMethodGroup, ControlKind::Group, "減色方法:", RECT{7, 192, 194, 90}},
      {kAuto, ControlKind::Radio, "自動(&A)", RECT{13, 206, 56, 10}, ui::WS_GROUP},
      {kManual, ControlKind::Radio, "手動(&M)", RECT{13, 225, 56, 10}},
      {kDither, ControlKind::Radio, "ディザ(&D)", RECT{13, 244, 56, 10}},
      {kErrorDiffusion, ControlKind::Radio, "誤差拡散(&E)", RECT{13, 263, 56, 10}},
      {kThresholdLabel, ControlKind::Static, "しきい値(&H):", RECT{74, 205, 80, 8}},
      {kThreshold, ControlKind::Edit, "", RECT{74, 219, 20, 14}},
      {kThresholdSlider, ControlKind::Slider, "", RECT{95, 217, 102, 15}},
      {kVariabilityLabel, ControlKind::Static, "バリアビリティ(&V):", RECT{74, 240, 90, 8}},
      {kVariability, ControlKind::Edit, "", RECT{74, 254, 20, 14}},
      {kVariabilitySlider, ControlKind::Slider, "", RECT{95, 252, 102, 15}},
      {kFileTypeLabel, ControlKind::Static, "ファイルの種類(&T):", RECT{7, 290, 66, 8}},
      {kFileType, ControlKind::Combo, "", RECT{74, 288, 127, 14}, ui::CBS_DROPDOWNLIST},
  };
  // CommonTemplate ends with OK and Cancel, so the own controls go in before those two and the
  // buttons stay last.
  t.controls.insert(t.controls.end() - 2, own.begin(), own.end());
  return t;
}

}  // namespace decreasebilevel

// Entries past the palette's count stay 0, in the inverted table too, so the table can be indexed
// with any byte.
std::vector<BYTE> BilevelGreyTable(const RGBQUAD* palette, int entries, bool inverted) {
  std::vector<BYTE> table(256, 0);
  for (int i = 0; i < entries && i < 256; ++i) {
    const RGBQUAD& q = palette[i];
    // The weights add up to 16, so the shift by 4 keeps the grey within 0..255. Pure red gives 5 *
    // 255 = 1275, and 1275 >> 4 = 79, or 176 when inverted.
    const int grey = (2 * q.rgbBlue + 9 * q.rgbGreen + 5 * q.rgbRed) >> 4;
    table[size_t(i)] = BYTE(inverted ? 255 - grey : grey);
  }
  return table;
}

namespace {

// Picks the controls that LayOut moves down but not sideways; OK and Cancel are left to follow the
// right edge as well. The range tests rely on the radio ids, and the ids from 2211 to 2216, being
// consecutive.
bool KeepsX(uint32_t id) {
  return id == kFileType || (id >= kAuto && id <= kErrorDiffusion) || (id >= kThresholdLabel && id <= kVariabilitySlider) ||
         id == kMethodGroup || id == kFileTypeLabel;
}

}  // namespace

CDecreaseBilevelDialog::CDecreaseBilevelDialog(ui::Window* parent) : CDecreaseColorDialog(decreasebilevel::Template(), parent) {
  // Must be set before OnInitDialog runs, because the base class restores the window placement
  // there and skips it when the section is empty.
  m_strFrameSection = "Tool\\Decrease\\1Bpp\\Frame";
}

CDecreaseBilevelDialog::~CDecreaseBilevelDialog() = default;

uint32_t CDecreaseBilevelDialog::HelpContextOf(uint32_t controlId) const {
  return controlId == kFileType ? 2241 : controlId;
}

void CDecreaseBilevelDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Radio(kAuto, m_nMode);
  // A field is exchanged just for the mode that uses it, so text left in a disabled field cannot
  // overwrite its member on OK.
  if (m_nMode == 1) {
    unsigned t = unsigned(m_nThreshold);
    dx.Text(kThreshold, t);
    m_nThreshold = int(t);
  }
  if (m_nMode == 0) {
    unsigned v = unsigned(m_nVariability);
    dx.Text(kVariability, v);
    m_nVariability = int(v);
  }
}

bool CDecreaseBilevelDialog::OnInitDialog() {
  CDecreaseColorDialog::OnInitDialog();
  // Mutes OnCommand and OnHScrollItem while the controls are written. The slider ranges come
  // before the two Set calls, which place the sliders.
  m_bFilling = true;
  SetItemRange(kThresholdSlider, 0, 255);
  SetItemRange(kVariabilitySlider, 0, 100);
  ui::SetSliderSteps(*this, kThresholdSlider, 1, 10, 10);
  ui::SetSliderSteps(*this, kVariabilitySlider, 1, 10, 10);
  SetThresholdGroup();
  SetVariabilityGroup();
  FillFileTypeList(*this, kFileType, CImageFilter::kBilevel, m_bMultiPage, m_bLSB, m_nFileType);
  UpdateData(false);
  m_bFilling = false;
  return true;
}

void CDecreaseBilevelDialog::SetThresholdGroup() {
  // The old flag is put back rather than cleared, because OnInitDialog calls this while it is
  // still filling.
  const bool filling = m_bFilling;
  m_bFilling = true;
  SetItemText(kThreshold, plat::Format("%d", m_nThreshold));
  SetItemPos(kThresholdSlider, m_nThreshold);
  for (uint32_t id : {kThresholdLabel, kThreshold, kThresholdSlider}) EnableItem(id, m_nMode == 1);
  m_bFilling = filling;
}

void CDecreaseBilevelDialog::SetVariabilityGroup() {
  const bool filling = m_bFilling;
  m_bFilling = true;
  SetItemText(kVariability, plat::Format("%d", m_nVariability));
  SetItemPos(kVariabilitySlider, m_nVariability);
  for (uint32_t id : {kVariabilityLabel, kVariability, kVariabilitySlider}) EnableItem(id, m_nMode == 0);
  m_bFilling = filling;
}

bool CDecreaseBilevelDialog::OnCommand(uint32_t id, uint32_t code) {
  if (m_bFilling) return true;
  switch (id) {
    case kAuto:
    case kManual:
    case kDither:
    case kErrorDiffusion:
      if (code != ui::BN_CLICKED) break;
      // The radio ids are in mode order: kDither gives 2208 - 2206 = 2.
      m_nMode = int(id - kAuto);
      if (m_nThreshold < 0 || m_nThreshold > 255) m_nThreshold = 128;
      if (m_nVariability < 0 || m_nVariability > 100) m_nVariability = 50;
      SetThresholdGroup();
      SetVariabilityGroup();
      return true;
    case kThreshold:
    case kVariability:
      if (code == ui::EN_CHANGE) {
        const bool threshold = id == kThreshold;
        int value = 0;
        // A refused text leaves the member and the slider as they were; the reader has already
        // shown the message.
        if (ParseIntegerField(id, value, FALSE, 0, threshold ? 255 : 100)) {
          (threshold ? m_nThreshold : m_nVariability) = value;
          m_bFilling = true;
          SetItemPos(threshold ? kThresholdSlider : kVariabilitySlider, value);
          m_bFilling = false;
        }
      }
      return true;
    case kFileType:
      if (code == ui::CBN_SELCHANGE) {
        const int row = GetItemSel(kFileType);
        if (row >= 0) m_nFileType = int(GetItemData(kFileType, row));
      }
      return true;
    default: break;
  }
  return CDecreaseColorDialog::OnCommand(id, code);
}

void CDecreaseBilevelDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  if (m_bFilling || code == ui::SB_ENDSCROLL) return;
  if (m_nMode == 0 && id == kVariabilitySlider) m_nVariability = GetItemPos(kVariabilitySlider);
  else if (m_nMode == 1 && id == kThresholdSlider) m_nThreshold = GetItemPos(kThresholdSlider);
  m_bFilling = true;
  // Writes the new value into the edit field through DoDataExchange. The flag keeps the change
  // notice from being parsed and sent back to the slider.
  UpdateData(false);
  m_bFilling = false;
  CDecreaseColorDialog::OnHScrollItem(id, code, pos);
}

void CDecreaseBilevelDialog::RepositionControls(uint32_t, int cx, int cy) { LayOut(cx, cy, KeepsX); }

BOOL CDecreaseBilevelDialog::CreateResultImage() {
  // A result is kept while the mode and the one value it depends on are unchanged: in mode 1,
  // going from threshold 128 to 100 drops it. Dither and error diffusion compare the mode alone.
  const bool keep = (m_nMode == 0 && m_nLastMode == 0 && m_nVariability == m_nLastVariability) ||
                    (m_nMode == 1 && m_nLastMode == 1 && m_nThreshold == m_nLastThreshold) ||
                    ((m_nMode == 2 || m_nMode == 3) && m_nLastMode == m_nMode);
  if (!keep) m_pResultDib.reset();
  // The null test matters after a failure, which leaves the last values untouched: 128 succeeds,
  // 100 fails, and back at 128 keep is true although no image is left.
  if (!m_pResultDib && !Binarise()) return FALSE;
  m_nLastMode = m_nMode;
  m_nLastThreshold = m_nThreshold;
  m_nLastVariability = m_nVariability;
  return TRUE;
}

BOOL CDecreaseBilevelDialog::Binarise() {
  img::CDib* page = m_pSourceDib;
  if (!page || page->GetWidth() <= 0 || page->GetHeight() <= 0) return FALSE;
  ++m_nBinarisations;
  const int width = page->GetWidth(), height = page->GetHeight(), bits = page->GetBitCount();
  try {
    ui::WaitCursor wait;
    const RGBQUAD mono[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    auto result = std::make_unique<img::CDibMono>();
    if (!result->Create(width, height, mono, 0, 0, 0, 0, 0, 0)) return FALSE;
    plat::CProgressBar bar(ImageCmdText(1533), 100, height, false);
    if (m_nMode == 0) {
      std::unique_ptr<imgops::CConvAuto> automatic =
          bits == 8 ? std::make_unique<imgops::CConvAuto>() : std::make_unique<imgops::CConvAuto24Bpp>();
      automatic->autoLevel = m_nVariability;
      if (!automatic->Convert(page, result.get(), &bar)) return FALSE;
    } else {
      std::vector<BYTE> grey;
      RGBQUAD palette[256] = {};
      const int entries = page->GetHeader() ? page->GetHeader()->GetColorCount() : 0;
      if (bits == 8) {
        // The grey is inverted for error diffusion but not for the other methods. Pages of other
        // depths get no table, and the converter receives a null pointer.
        page->GetPalette(palette);
        grey = BilevelGreyTable(palette, entries, m_nMode == 3);
      }
      std::unique_ptr<imgops::CConvertDepth> converter;
      if (m_nMode == 1) converter = std::make_unique<imgops::CManualThreshold>();
      else if (m_nMode == 2) converter = std::make_unique<imgops::CDither>();
      else converter = std::make_unique<imgops::CErrorDiffusion>();
      imgops::ConvertDepthInfo info;
      info.height = height;
      info.width = width;
      info.greyTable = grey.empty() ? nullptr : grey.data();
      info.bitsPerPixel = bits;
      info.paletteEntries = entries;
      info.threshold = m_nThreshold;
      if (!converter->Init(&info)) return FALSE;
      std::vector<BYTE> in(size_t(page->GetLineStride()) + 4, 0), out(size_t(result->GetLineStride()) + 4, 0);
      if (!page->BeginAccess(0, 0)) return FALSE;
      bool ok = true;
      for (int y = 0; ok && y < height; ++y) {
        // A failed read or write ends the loop through ok instead of returning, so that EndAccess
        // below still closes the page.
        ok = page->ReadLines(in.data(), 1) == 1;
        if (ok) {
          converter->ConvertLine(out.data(), in.data());
          ok = result->WriteLines(out.data(), 1) == 1;
        }
        if ((y + 1) % 10 == 0) bar.OffsetPos(10);
      }
      page->EndAccess(0);
      if (!ok) return FALSE;
    }
    if (!result->EndAccess(1)) return FALSE;
    // Until this move the local pointer owns the image, so the failure returns above free it and
    // leave m_pResultDib empty.
    m_pResultDib = std::move(result);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

}  // namespace kelda
