#pragma once
// The child window of an image document: for now it holds the main image view alone, filling
// its area.

#include <memory>

#include "platform/ui/Frame.h"

namespace kelda {

class CQUILLARNView;

class CChildFrame : public ui::MdiChild {
 public:
  CChildFrame();
  ~CChildFrame() override;

  // The document must be an image document; false (no frame) otherwise.
  bool OnCreateClient(ui::Document& doc) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  // Shown maximised when its document was opened with "View Maximize"; the main view takes the
  // keyboard focus.
  void InitialUpdateFrame() override;

  CQUILLARNView* GetMainView() const { return view_; }

 private:
  CQUILLARNView* view_ = nullptr;
};

}  // namespace kelda
