/*
 * Manages a page's current image together with one kept image for undoing a whole-image tool.
 * SaveForToolUndo moves the current image aside and RestoreToolUndo moves it back, so neither
 * copies pixels. Installing a tool's result raises the edit count by one and the restore lowers it
 * again.
 */
#include "app/PageInfo.h"

#include "app/KeldaStrings.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "image/ProgramForm.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {
// The file type of a new or reset page: 6, or 0 in the calibration program.
int NewPageFileType() { return img::IsAdjustForm() ? 0 : 6; }
}  // namespace

CPageInfo::CPageInfo() : m_nFileType(NewPageFileType()) {}
// Defined here, where img::CDib is a complete type, because the unique_ptr members need it to
// delete their images.
CPageInfo::~CPageInfo() = default;
CPageInfo::CPageInfo(CPageInfo&&) noexcept = default;
CPageInfo& CPageInfo::operator=(CPageInfo&&) noexcept = default;

void CPageInfo::Reset() {
  m_pDib.reset();
  m_pUndoDib.reset();
  m_nResolution = 0;
  m_bNegative = m_bMirror = m_bUndoMirror = m_bUndoNegative = FALSE;
  m_nEditCount = 0;
  m_bSelected = FALSE;
  m_nFileType = NewPageFileType();
  m_nUndoFileType = -1;
}

void CPageInfo::SaveForToolUndo(std::unique_ptr<img::CDib> newDib, int undoType) {
  m_pUndoDib.reset();
  m_nUndoFileType = undoType;
  if (!newDib) return;
  m_pUndoDib = std::move(m_pDib);
  m_bUndoMirror = m_bMirror;
  m_bUndoNegative = m_bNegative;
  m_pDib = std::move(newDib);
  ++m_nEditCount;
}

void CPageInfo::RestoreToolUndo() {
  // Without a kept image the page would lose its picture.
  if (!m_pUndoDib) return;
  // SaveForToolUndo does not fill these four kept values; they must be set separately before a
  // restore.
  m_nForeValue = m_nUndoForeValue;
  m_nBackValue = m_nUndoBackValue;
  m_nFrameValue = m_nUndoFrameValue;
  m_nResolution = m_nUndoResolution;
  m_pDib = std::move(m_pUndoDib);
  --m_nEditCount;
  m_bMirror = m_bUndoMirror;
  m_bNegative = m_bUndoNegative;
  if (m_nUndoFileType != -1) {
    m_nFileType = m_nUndoFileType;
    m_nUndoFileType = -1;
  }
}

void CPageInfo::SetMirror(BOOL mirror) {
  // Any nonzero value becomes TRUE; otherwise a caller's 2 would differ from a stored 1 and flip
  // the image back.
  mirror = mirror ? TRUE : FALSE;
  if (m_pDib && m_bMirror != mirror) m_pDib->ToggleMirror();
  m_bMirror = mirror;
  ++m_nEditCount;
}

void CPageInfo::SetNegative(BOOL negative) {
  negative = negative ? TRUE : FALSE;
  if (m_pDib && m_bNegative != negative) m_pDib->ToggleNegative();
  m_bNegative = negative;
  ++m_nEditCount;
}

int CPageInfo::Rotate(int angle) {
  if (!m_pDib) return 0;
  plat::CProgressBar bar(std::string(plat::LoadText(kIdsRotating)), 100, m_pDib->GetHeight(), false);
  const int result = m_pDib->Rotate(angle, &bar);
  if (result) ++m_nEditCount;
  return result;
}

}  // namespace kelda
