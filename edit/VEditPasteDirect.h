#pragma once
// The direct paste: the image of a selected area, cut to the selection's shape and lying exactly
// where it was taken from, bound to the view that selected it. The Tool commands that act on a
// selected range give it their processed image of the area and let it paint that image into the
// page, so that only the pixels inside the selection change. It is born finished and cannot be
// cloned; as the clipboard it can still be pasted into a new image.

#include <memory>

#include "edit/PreviewPane.h"
#include "edit/VEditPaste.h"

namespace kelda {

class CVEditPasteDirect : public CVEditPaste {
 public:
  explicit CVEditPasteDirect(CQUILLARNView* view = nullptr);
  ~CVEditPasteDirect() override;

  // The new image becomes the clip when its depth is the clip's (the operation owns it then);
  // otherwise nothing changes. The mask and maps stay: the image is expected at the clip's size.
  void SetClipImage(std::unique_ptr<img::CDib> image) override;
  CVEditPaste* CloneForView(CQUILLARNView*, BOOL) override { return nullptr; }
  // Draws the clip on a preview pane as a placed paste is drawn on the view (only the part in the
  // pane, or in `area` of the page); nothing without a pane.
  void DrawOnPreView(IPreviewPane* pane, const RECT* area);
  // As the paste's, but the view is kept and the clip's outside is 0 on 1 and 24 bits.
  BOOL SetSource(const RECT& bound, const RECT& update, const std::vector<POINT>& points,
                 std::unique_ptr<img::CDib> area) override;

  // Pages of 8 or 24 bits with a mask: the background value outside the shape, 0 inside.
  std::unique_ptr<img::CDib> backgroundImage;

 protected:
  void BuildSource(std::unique_ptr<img::CDib> area) override;
};

}  // namespace kelda
