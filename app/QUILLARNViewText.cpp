// The main view's text operations: made for their edit kinds, their settings asked first.

#include <memory>
#include <new>

#include "app/QUILLARNView.h"
#include "edit/VEditPolyText.h"
#include "edit/VEditText.h"

namespace kelda {

CVEdit* CQUILLARNView::CreateTextEdit() {
  std::unique_ptr<CVEditText> edit(new (std::nothrow) CVEditText(this));
  if (!edit || !edit->CreateShape(nullptr)) return nullptr;
  edit->editKind = 10;
  dialogRunning_ = TRUE;
  const BOOL ok = edit->EditSettings();
  dialogRunning_ = FALSE;
  if (!ok) return nullptr;
  if (edit->shape) edit->shape->SetPlaced(TRUE);
  ClipCursorToView(TRUE);
  return edit.release();
}

CVEdit* CQUILLARNView::CreatePolyTextEdit() {
  std::unique_ptr<CVEditPolyText> edit(new (std::nothrow) CVEditPolyText(this));
  if (!edit || !edit->CreateShape(nullptr)) return nullptr;
  edit->editKind = 11;
  return edit.release();
}

}  // namespace kelda
