#include "platform/raster/DeviceContext.h"

#include "platform/raster/ContextHooks.h"

#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"

namespace plat {

void (*raster::onContextGone)(const CDeviceContext* dc) = nullptr;

CDeviceContext::CDeviceContext(Kind kind, int width, int height)
    : rasterCaps_(RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB),
      kind_(kind),
      width_(width),
      height_(height) {
  if (kind_ != Kind::Memory) return;
  own_ = std::make_unique<CBitmap>(1, 1, 1);
  own_->SetStock();
  Select(own_.get());
}

CDeviceContext::~CDeviceContext() {
  if (selected_) selected_->SetSelectedInto(nullptr);
  if (pen_) --pen_->selections_;
  if (brush_) --brush_->selections_;
  if (raster::onContextGone) raster::onContextGone(this);
}

CBitmap& CDeviceContext::Surface() {
  if (kind_ == Kind::Memory) return *selected_;
  if (!own_) own_ = std::make_unique<CBitmap>(width_, height_, 32);
  return *own_;
}

int CDeviceContext::CompatibleBits() const { return kind_ == Kind::Memory ? selected_->BitsPixel() : 32; }

int CDeviceContext::Width() const { return kind_ == Kind::Memory ? selected_->Width() : width_; }

int CDeviceContext::Height() const { return kind_ == Kind::Memory ? selected_->Height() : height_; }

CBitmap* CDeviceContext::Select(CBitmap* bitmap) {
  if (kind_ != Kind::Memory || !bitmap) return nullptr;
  if (bitmap != selected_ && bitmap->SelectedInto()) return nullptr;
  CBitmap* previous = selected_;
  if (previous) previous->SetSelectedInto(nullptr);
  selected_ = bitmap;
  bitmap->SetSelectedInto(this);
  return previous;
}

}  // namespace plat
