#pragma once
// The scene the editing benches share: a white 25,800 x 36,000 1-bit page at 400 dpi shown in a
// 1920 x 1080 main view, headless.

#include <memory>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "image/DibMono.h"
#include "platform/ui/Document.h"
#include "platform/ui/Window.h"
#include "platform/ui/test/Harness.h"

namespace benchedit {

constexpr int kPageW = 25800, kPageH = 36000, kViewW = 1920, kViewH = 1080;

class ImageDoc : public ui::Document, public kelda::CQUILLARNDoc {};

inline std::unique_ptr<img::CDib> WhitePage() {
  auto dib = std::make_unique<img::CDibMono>();
  std::vector<RGBQUAD> palette{{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (dib->Create(kPageW, kPageH, palette.data(), 0, 0, 0, 0, 0, 0) != 1) return nullptr;
  std::vector<BYTE> row(static_cast<size_t>(dib->GetLineStride()), 0xFF);
  for (int y = 0; y < kPageH; ++y)
    if (dib->WriteLines(row.data(), 1) != 1) return nullptr;
  dib->EndAccess(1);
  return dib;
}

struct BigPageScene {
  ui::test::Harness harness;
  ImageDoc doc;
  kelda::CQUILLARNView view;
  bool ok = false;
  BigPageScene() {
    auto page = WhitePage();
    if (!page || !doc.InsertPage(0, std::move(page), 0, 400)) return;
    view.SetImageDocument(&doc);
    view.SetDocument(&doc);
    if (!view.Create(nullptr, RECT{0, 0, kViewW, kViewH})) return;
    view.ShowWindow(ui::SW_SHOW);
    harness.Pump();
    view.OnInitialUpdate();
    view.UpdateWindow();
    ok = true;
  }
  // A page on screen has its display cache up to date; a page just burnt has not, and a copy
  // would draw it first. The benches start from a page as it is shown.
  void ShowPage() { doc.GetPage(0).m_pDib->GetDisplayBitmap(); }
};

}  // namespace benchedit
