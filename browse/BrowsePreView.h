#pragma once
// The browser's preview pane: the current file's large thumbnail fitted into the pane and
// centred on the button-face colour, rebuilt when the selection changes or the options do.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/ui/View.h"

namespace browse {

class CBrowseDoc;

// The rectangle a w x h picture takes, fitted into the client size keeping its shape and
// centred; no extent below 1.
RECT FitPreview(int imageWidth, int imageHeight, int clientWidth, int clientHeight);

class CBrowsePreView : public ui::ScrollView {
 public:
  static constexpr intptr_t kHintOptions = 33290;

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;

  CBrowseDoc* Doc() const;
};

}  // namespace browse
