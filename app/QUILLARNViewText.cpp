// The main view's text operations: made for their edit kinds, their settings asked first.

#include <memory>
#include <new>

#include "app/QUILLARNView.h"
#include "edit/VEditPolyText.h"
#include "edit/VEditText.h"

namespace kelda {

// Builds two kinds of text edit for a view and hands the caller ownership as a raw pointer, or
// null when allocation or shape creation fails. Kind 10 also asks its settings before it is
// placed, and a refusal destroys the edit; kind 11 asks nothing.
CVEdit* CreateTextEdit(CQUILLARNView* view) {
  std::unique_ptr<CVEditText> edit(new (std::nothrow) CVEditText(view));
  if (!edit || !edit->CreateShape(nullptr)) return nullptr;
  edit->editKind = 10;
  view->SetDialogRunning(TRUE);
  const BOOL ok = edit->EditSettings();
  view->SetDialogRunning(FALSE);
  if (!ok) return nullptr;
  if (edit->shape) edit->shape->SetPlaced(TRUE);
  view->ClipCursorToView(TRUE);
  return edit.release();
}

CVEdit* CreatePolyTextEdit(CQUILLARNView* view) {
  std::unique_ptr<CVEditPolyText> edit(new (std::nothrow) CVEditPolyText(view));
  if (!edit || !edit->CreateShape(nullptr)) return nullptr;
  edit->editKind = 11;
  return edit.release();
}

}  // namespace kelda
