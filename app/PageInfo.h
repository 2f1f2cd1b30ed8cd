#pragma once
// One page of an image document: its image, file type, resolution, edit colours, presentation
// flags, the image kept for the one-level undo of whole-image tools, and the page's own list of
// pending editing operations, which moves with the page when pages before it come or go.

#include <memory>

#include "app/UndoList.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace kelda {

class CPageInfo {
 public:
  CPageInfo();
  virtual ~CPageInfo();
  CPageInfo(CPageInfo&&) noexcept;
  CPageInfo& operator=(CPageInfo&&) noexcept;

  // Deletes both images; pointers, resolution, the four flags, edit count and selection 0, the
  // type 6 and the kept type -1. The colour values and their kept copies stay.
  void Reset();
  // Keeps the current image with its flags and `undoType` for the undo and installs `newDib`;
  // null only drops the kept image and stores `undoType`.
  void SaveForToolUndo(std::unique_ptr<img::CDib> newDib, int undoType);
  // Puts back the kept image and what was kept with it; nothing without a kept image.
  void RestoreToolUndo();
  void SetMirrorFlag(BOOL mirror) { m_bMirror = mirror; }
  void SetNegativeFlag(BOOL negative) { m_bNegative = negative; }
  // Record the flag, apply it to the image and count an edit.
  void SetMirror(BOOL mirror);
  void SetNegative(BOOL negative);
  // Turns the image by 90, 180 or 270 degrees counter-clockwise; the image's result.
  int Rotate(int angle);

  std::unique_ptr<img::CDib> m_pDib;
  int m_nFileType = 6;
  int m_nResolution = 0;
  std::unique_ptr<img::CDib> m_pUndoDib;
  BOOL m_bNegative = FALSE;
  BOOL m_bMirror = FALSE;
  BOOL m_bUndoMirror = FALSE;
  BOOL m_bUndoNegative = FALSE;
  int m_nUndoFileType = -1;
  int m_nForeValue = 0;
  int m_nBackValue = 0;
  int m_nFrameValue = 0;
  int m_nPickedValue = 0;
  int m_nUndoForeValue = 0;
  int m_nUndoBackValue = 0;
  int m_nUndoFrameValue = 0;
  int m_nUndoResolution = 0;
  int m_nEditCount = 0;
  BOOL m_bSelected = FALSE;
  CUndoList m_undo;
};

}  // namespace kelda
