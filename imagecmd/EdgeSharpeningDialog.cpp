/*
 * Sharpens the page image, or the image cut out for a selected area, by a single threshold that an
 * edit and a slider keep in step. Input from either control lands in m_nThreshold and is copied to
 * the other one, with m_bFilling raised so that the dialog's own changes are not taken for the
 * operator's. ValidateInput reads the edit afresh, and CreateResultImage then makes the after
 * image from the threshold or keeps the one it has.
 */
#include "imagecmd/EdgeSharpeningDialog.h"

#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Cursor.h"

namespace kelda {

using namespace sharpening;

namespace sharpening {

ui::DialogTemplate Template() {
  using ui::ControlKind;
  ui::DialogTemplate t = beforeafter::CommonTemplate(kTemplate, "境界強調", 343, 220, RECT{224, 199, 50, 14},
                                                     RECT{286, 199, 50, 14});
  const std::vector<ui::ControlTemplate> own = {
      {kLabel, ControlKind::Static, "しきい値(&H):", RECT{7, 180, 50, 8}},
      {kThreshold, ControlKind::Edit, "", RECT{7, 192, 24, 12}},
      {kSlider, ControlKind::Slider, "", RECT{33, 191, 124, 14}},
  };
  // The dialog's own controls go in before the last two common ones, which therefore still end the
  // list.
  t.controls.insert(t.controls.end() - 2, own.begin(), own.end());
  return t;
}

}  // namespace sharpening

namespace {
bool KeepsX(uint32_t id) { return id == kLabel || id == kThreshold || id == kSlider; }
}  // namespace

CEdgeSharpeningDialog::CEdgeSharpeningDialog(ui::Window* parent) : CDecreaseColorDialogEx(sharpening::Template(), parent) {
  m_strFrameSection = "Tool\\EdgeSharpening\\Frame";
}

CEdgeSharpeningDialog::~CEdgeSharpeningDialog() = default;

void CEdgeSharpeningDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kThreshold, m_nThreshold);
  dx.Range(kThreshold, m_nThreshold, 0, 255);
}

bool CEdgeSharpeningDialog::OnInitDialog() {
  CDecreaseColorDialogEx::OnInitDialog();
  // Setting the text and the slider can raise the same notifications as typing or dragging; while
  // the flag is up OnCommand and OnHScrollItem ignore them.
  m_bFilling = true;
  SetItemRange(kSlider, 0, 255);
  ui::SetSliderSteps(*this, kSlider, 1, 10, 10);
  SetItemText(kThreshold, plat::Format("%d", m_nThreshold));
  SetItemPos(kSlider, m_nThreshold);
  UpdateData(false);
  m_bFilling = false;
  return true;
}

bool CEdgeSharpeningDialog::OnCommand(uint32_t id, uint32_t code) {
  if (m_bFilling) return true;
  if (id == kThreshold) {
    if (code == ui::EN_CHANGE) {
      // A refused entry still moves the slider as far as it goes.
      UpdateData(true);
      m_bFilling = true;
      SetItemPos(kSlider, m_nThreshold);
      m_bFilling = false;
    }
    return true;
  }
  return CDecreaseColorDialogEx::OnCommand(id, code);
}

void CEdgeSharpeningDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  // The end-of-scroll code only closes a movement whose positions have already been handled.
  if (m_bFilling || id != kSlider || code == ui::SB_ENDSCROLL) return;
  m_nThreshold = GetItemPos(kSlider);
  m_bFilling = true;
  UpdateData(false);
  m_bFilling = false;
  CDecreaseColorDialogEx::OnHScrollItem(id, code, pos);
}

BOOL CEdgeSharpeningDialog::ValidateInput() {
  int value = 0;
  // The value goes into a local first, so a refused entry leaves m_nThreshold as it was.
  if (!ParseIntegerField(kThreshold, value, FALSE, 0, 255)) return FALSE;
  m_nThreshold = value;
  m_bFilling = true;
  SetItemPos(kSlider, value);
  m_bFilling = false;
  return TRUE;
}

void CEdgeSharpeningDialog::RepositionControls(uint32_t, int cx, int cy) { LayOut(cx, cy, KeepsX); }

BOOL CEdgeSharpeningDialog::CreateResultImage() {
  if (m_nLastThreshold == m_nThreshold && m_pResultDib) return TRUE;
  // Without an area the old image is freed before the new one is made, so the two never take
  // memory together. With an area it must stay, since RenderIntoResult draws the sharpened part
  // into it.
  if (!m_pArea) m_pResultDib.reset();
  ui::WaitCursor wait;
  img::CDib* source = m_pArea ? m_pAreaImage.get() : m_pSourceDib;
  if (!source) return FALSE;
  plat::CProgressBar bar(ImageCmdText(1537), 100, source->GetHeight(), false);
  ++m_nSharpenings;
  std::unique_ptr<img::CDib> sharpened;
  // Running out of memory on a large page ends as the same FALSE as a failed sharpening, instead
  // of leaving the dialog as an exception.
  try {
    sharpened = source->Sharpen(3, &bar, m_nThreshold);
  } catch (const std::bad_alloc&) {
    sharpened.reset();
  }
  if (!sharpened) return FALSE;
  if (m_pArea) {
    if (!RenderIntoResult(std::move(sharpened))) return FALSE;
  } else {
    m_pResultDib = std::move(sharpened);
  }
  // Noted only after success, so a failed attempt does not count as the last threshold.
  m_nLastThreshold = m_nThreshold;
  return TRUE;
}

}  // namespace kelda
