// The main view's operation factory: the operation of an edit kind made with the view's fill
// settings and the page's colours, and the queries of the current operation.

#include <memory>
#include <new>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEditArea.h"
#include "edit/VEditBrush.h"
#include "edit/VEditLine.h"
#include "edit/VEditPolyText.h"
#include "edit/VEditText.h"
#include "image/Dib.h"

namespace kelda {

namespace {

// The pane code in QUILLARNViewEditParams.cpp has its own constants for 7, 11, 12 and 13 and
// compares them with editKind, so both sets must change together.
constexpr int kKindRubOut = 5, kKindBrush = 6, kKindLine = 7, kKindSelectColor = 14;
constexpr int kKindLeader = 12;
constexpr int kKindText = 10, kKindTextOnLine = 11;
constexpr int kKindCut = 1, kKindCopy = 2, kKindErase = 9, kKindFill = 13, kKindSelectArea = 15;

// The operation with its shape, or null (the half-made operation deleted).
template <class Edit>
CVEdit* Make(CQUILLARNView* view) {
  // The nothrow form gives null instead of an exception, so out of memory and a failed CreateShape
  // end in the same null result.
  std::unique_ptr<Edit> edit(new (std::nothrow) Edit(view));
  if (!edit || !edit->CreateShape(nullptr)) return nullptr;
  return edit.release();
}

// An area operation with the figure of the view's shape type, or null.
template <class Edit>
CVEdit* MakeArea(CQUILLARNView* view, int shapeType) {
  std::unique_ptr<Edit> edit(new (std::nothrow) Edit(view));
  if (!edit) return nullptr;
  // Set before CreateShape, unlike in Make, whose operations get their shapeKind from CreateEdit
  // after the shape exists.
  edit->shapeKind = shapeType;
  if (!edit->CreateShape(nullptr)) return nullptr;
  return edit.release();
}

// A failed creation disarms the tool.
CVEdit* Armed(CVEdit* edit, int& kind) {
  if (!edit) kind = 0;
  return edit;
}

}  // namespace

// gradientOn_ keeps the user's choice while a gradient is not possible, so the stored flag can be
// on while this returns FALSE.
BOOL CQUILLARNView::GetGradientOn() const { return gradientOn_ && CanUseGradient() ? TRUE : FALSE; }

// The caller owns the returned operation. CreateEdit has already stored the kind in editKind_, so
// a failure has to set it back to 0.
CVEdit* CQUILLARNView::CreateBrushEdit() {
  CVEdit* edit = Make<CVEditBrush>(this);
  if (!edit) editKind_ = 0;
  return edit;
}

CVEdit* CQUILLARNView::CreateRuboutEdit() {
  CVEdit* edit = Make<CVEditRubout>(this);
  if (!edit) editKind_ = 0;
  return edit;
}

CVEdit* CQUILLARNView::CreateLineEdit() {
  CVEdit* edit = Make<CVEditLine>(this);
  if (!edit) editKind_ = 0;
  return edit;
}

CVEdit* CQUILLARNView::CreateSelectColorEdit() {
  CVEdit* edit = Make<CVEditSelectColor>(this);
  if (!edit) editKind_ = 0;
  return edit;
}

// Stores the kind first, builds the operation, then copies the view's settings into it. The raw
// pointer passes to the caller, as in ChangeLeaderType, which wraps it in a unique_ptr at once.
CVEdit* CQUILLARNView::CreateEdit(int kind) {
  editKind_ = kind;
  CVEdit* edit = nullptr;
  switch (kind) {
    case kKindRubOut: edit = CreateRuboutEdit(); break;
    case kKindBrush: edit = CreateBrushEdit(); break;
    case kKindLine: edit = CreateLineEdit(); break;
    case kKindSelectColor: edit = CreateSelectColorEdit(); break;
    case kKindLeader: edit = CreateLeaderEdit(); break;
    case kKindCut: edit = Armed(MakeArea<CVEditCut>(this, shapeType_), editKind_); break;
    case kKindCopy: edit = Armed(MakeArea<CVEditCopy>(this, shapeType_), editKind_); break;
    case kKindErase: edit = Armed(MakeArea<CVEditErase>(this, shapeType_), editKind_); break;
    case kKindFill: edit = Armed(MakeArea<CVEditFill>(this, shapeType_), editKind_); break;
    case kKindSelectArea: edit = Armed(MakeArea<CVEditSelectArea>(this, shapeType_), editKind_); break;
    case kKindText: edit = Armed(CreateTextEdit(this), editKind_); break;
    case kKindTextOnLine: edit = Armed(CreatePolyTextEdit(this), editKind_); break;
    default: return nullptr;
  }
  if (!edit) return nullptr;
  edit->shapeKind = shapeType_;
  edit->editKind = kind;
  edit->SetTransparent(GetTransparentOn(), fillMode_);
  edit->transparencyValue = GetTransparencyValue();
  edit->SetGradient(GetGradientOn(), gradientWidth_, flatWidth_, gradientReversed_);
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  // The colours are converted by the current image, so without a document or an image the
  // operation is still returned, with its colour values not set here.
  if (doc && dib) {
    edit->SetForegroundValue(dib->ColorToValue(doc->GetForegroundColor()));
    edit->SetBackgroundValue(dib->ColorToValue(doc->GetBackgroundColor()));
    edit->SetFrameColorValue(dib->ColorToValue(doc->GetFrameColor()));
  }
  return edit;
}

BOOL CQUILLARNView::IsEditShapeMoving() const { return currentEdit_ && currentEdit_->IsMoving() ? TRUE : FALSE; }

BOOL CQUILLARNView::CanUndoEditShape() const {
  return currentEdit_ && currentEdit_->shape && currentEdit_->shape->CanUndo() ? TRUE : FALSE;
}

BOOL CQUILLARNView::CanRedoEditShape() const {
  // A pending operation takes precedence: when there is one, the current operation is not asked,
  // even if the pending one has nothing to redo.
  const CVEdit* edit = pendingEdit_ ? pendingEdit_.get() : currentEdit_.get();
  return edit && edit->shape && edit->shape->CanRedo() ? TRUE : FALSE;
}

BOOL CQUILLARNView::HasEditFlag(int mask) const {
  // One matching bit of the mask is enough, and without an operation the answer is FALSE, so a
  // TRUE result also tells callers that currentEdit_ is set.
  return currentEdit_ && (currentEdit_->capabilities & mask) != 0 ? TRUE : FALSE;
}

}  // namespace kelda
