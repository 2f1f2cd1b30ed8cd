#pragma once
// The clipboard's paste of a rectangle (shape kind 0) or ellipse (kind 2) copied from `box` of a
// view's page, as a copy operation completed over it hands it over.

#include <memory>

#include "app/QUILLARNView.h"
#include "edit/VEditArea.h"
#include "edit/VEditPaste.h"
#include "image/Dib.h"

namespace pastetest {

inline std::unique_ptr<kelda::CVEditPaste> CopiedPaste(kelda::CQUILLARNView& view, int shapeKind, RECT box) {
  kelda::CVEditCopy copy(&view);
  copy.shapeKind = shapeKind;
  if (!copy.CreateShape(nullptr)) return nullptr;
  if (shapeKind == 2) copy.shape->SetPoints({{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, {box.right, box.bottom}});
  else copy.shape->SetPoints({{box.left, box.top}, {box.right, box.bottom}});
  copy.shape->SetBoundRect(box);
  copy.shape->SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  copy.shape->SetDrawn(TRUE);
  auto area = view.GetCurrentDib()->Crop(box, nullptr);
  return std::unique_ptr<kelda::CVEditPaste>(static_cast<kelda::CVEditPaste*>(copy.CreatePaste(area.release())));
}

}  // namespace pastetest
