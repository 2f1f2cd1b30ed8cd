// The area operations (fill, erase, cut, copy, select area) on pages of every depth: what each
// paints inside its figure, strips against whole images, figures off the page, the view's
// commands and the mouse rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "app/CommandIds.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "edit/VEditArea.h"
#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolRect.h"
#include "image/Dib.h"
#include "image/Dib256Color.h"
#include "platform/ui/Command.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEdit;
using namespace kelda;  // the command ids

constexpr int kW = 64, kH = 48;

// Page kinds: 1-bit, grey, colour palette, 24-bit.
enum class Kind { Bilevel, Grey, Palette, Colour };

std::unique_ptr<img::CDib> MakePage(Kind kind) {
  switch (kind) {
    case Kind::Bilevel: return rastertest::Page(1, 0xFF, kW, kH);
    case Kind::Grey: return rastertest::Page(8, 200, kW, kH);
    case Kind::Colour: return rastertest::Page(24, 200, kW, kH);
    case Kind::Palette: break;
  }
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
  auto dib = std::make_unique<img::CDib256Color>();
  EXPECT_EQ(dib->Create(kW, kH, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 200);
  for (int y = 0; y < kH; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

// The 1-bit pixel's bit, the 8-bit index, the 24-bit pixel's blue byte.
int Pixel(img::CDib& dib, int x, int y) {
  BYTE b[4] = {0, 0, 0, 0};
  EXPECT_TRUE(dib.GetRect(RECT{x, y, x + 1, y + 1}, b, nullptr));
  return dib.GetBitCount() == 1 ? b[0] >> 7 : b[0];
}

class AreaEdit : public ::testing::Test {
 protected:
  AreaEdit() { kelda::RegisterKeldaStrings(); }
  void Load(Kind kind) {
    if (doc.GetPageCount() > 0) doc.DeletePage(0);
    ASSERT_TRUE(doc.InsertPage(0, MakePage(kind), 0, 200));
    view.SetImageDocument(&doc);
  }
  img::CDib& PageDib() { return *doc.GetPage(0).m_pDib; }
  // A finished figure of the operation: a rectangle, or the ellipse inside the box.
  void Place(CVEdit& edit, RECT box, int penWidth, bool ellipse = false) {
    kelda::CVEditTool* figure = ellipse ? static_cast<kelda::CVEditTool*>(new kelda::CVEditToolEllipse(&edit))
                                        : new kelda::CVEditToolRect(&edit);
    delete edit.shape;
    edit.shape = figure;
    if (ellipse)
      figure->SetPoints({{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, {box.right, box.bottom}});
    else
      figure->SetPoints({{box.left, box.top}, {box.right, box.bottom}});
    figure->SetBoundRect(box);
    figure->SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
    figure->SetPenWidth(penWidth);
    figure->SetDrawn(TRUE);
  }
  std::unique_ptr<img::CDib> Whole(CVEdit& edit) {
    auto copy = PageDib().Duplicate(nullptr);
    EXPECT_TRUE(edit.RenderImage(copy.get(), nullptr));
    return copy;
  }
  std::unique_ptr<img::CDib> InStrips(CVEdit& edit, int rows) { return rastertest::InStrips(edit, PageDib(), rows); }

  ui::test::Harness h;
  apptest::ScriptedPrompter prompter;
  viewtest::ImageDoc doc;
  kelda::CQUILLARNView view;
};

bool Inside(RECT r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(AreaEdit, WhatEachOperationPaintsOnEveryDepth) {
  const RECT box{10, 8, 40, 30};
  const Kind kinds[] = {Kind::Bilevel, Kind::Grey, Kind::Palette, Kind::Colour};
  enum Op { Fill, Erase, Cut, Copy, Select };
  for (Kind kind : kinds) {
    for (Op op : {Fill, Erase, Cut, Copy, Select}) {
      SCOPED_TRACE(testing::Message() << "page " << int(kind) << " op " << op);
      Load(kind);
      const bool bilevel = kind == Kind::Bilevel;
      const int outside = bilevel ? 1 : 200;
      const int fore = bilevel ? 0 : 17, back = bilevel ? 0 : 33, frame = bilevel ? 0 : 90;
      std::unique_ptr<CVEdit> edit;
      switch (op) {
        case Fill: edit = std::make_unique<kelda::CVEditFill>(&view); break;
        case Erase: edit = std::make_unique<kelda::CVEditErase>(&view); break;
        case Cut: edit = std::make_unique<kelda::CVEditCut>(&view); break;
        case Copy: edit = std::make_unique<kelda::CVEditCopy>(&view); break;
        case Select: edit = std::make_unique<kelda::CVEditSelectArea>(&view); break;
      }
      edit->SetForegroundValue(fore);
      edit->SetBackgroundValue(back);
      edit->SetFrameColorValue(frame);
      // Erase and cut keep no transparency even when the view hands them some.
      if (op != Fill) edit->SetTransparent(TRUE, 2);
      // The fill's frame width is 0; the erase paints no frame of 20 either.
      Place(*edit, box, op == Fill ? 0 : 20);
      auto whole = Whole(*edit);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          int want = outside;
          if (Inside(box, x, y) && op == Fill) want = bilevel ? 0 : fore;
          if (Inside(box, x, y) && (op == Erase || op == Cut)) want = bilevel ? 0 : back;
          if (kind == Kind::Colour && want != outside) want = whole->ValueToColor(want) >> 16 & 0xFF;
          ASSERT_EQ(Pixel(*whole, x, y), want) << x << "," << y;
        }
      for (int rows : {1, 7, kH}) EXPECT_EQ(rastertest::Bytes(*InStrips(*edit, rows)), rastertest::Bytes(*whole));
    }
  }
}

TEST_F(AreaEdit, FramesEllipsesAndFiguresOffThePage) {
  Load(Kind::Grey);
  kelda::CVEditFill fill(&view);
  fill.SetForegroundValue(5);
  fill.SetFrameColorValue(9);
  // A framed ellipse: strips of any height give the whole image's bytes.
  Place(fill, RECT{6, 4, 50, 40}, 3, true);
  auto whole = Whole(fill);
  EXPECT_EQ(Pixel(*whole, 28, 22), 5);
  EXPECT_EQ(Pixel(*whole, 6, 4), 200);
  EXPECT_EQ(Pixel(*whole, 7, 22), 9);
  for (int rows : {1, 2, 5, 13}) EXPECT_EQ(rastertest::Bytes(*InStrips(fill, rows)), rastertest::Bytes(*whole));
  // Half off the page: only the overlap; wholly off: nothing.
  Place(fill, RECT{kW - 10, kH - 10, kW + 30, kH + 30}, 0);
  auto half = Whole(fill);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*half, x, y), x >= kW - 10 && y >= kH - 10 ? 5 : 200);
  EXPECT_EQ(rastertest::Bytes(*InStrips(fill, 4)), rastertest::Bytes(*half));
  Place(fill, RECT{kW + 5, 0, kW + 30, 20}, 0);
  EXPECT_EQ(rastertest::Bytes(*Whole(fill)), rastertest::Bytes(PageDib()));
  EXPECT_EQ(rastertest::Bytes(*InStrips(fill, 3)), rastertest::Bytes(PageDib()));
  // A part of the page handed as its own image: the figure lands at its page place.
  Place(fill, RECT{10, 10, 20, 20}, 0);
  auto part = PageDib().Duplicate(nullptr);
  const RECT area{8, 8, 16, 16};
  auto piece = rastertest::Page(8, 200, 8, 8);
  ASSERT_TRUE(fill.RenderImage(piece.get(), &area));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Pixel(*piece, x, y), x >= 2 && y >= 2 ? 5 : 200) << x << "," << y;
}

TEST_F(AreaEdit, ClassValuesAndTheNextOperation) {
  Load(Kind::Colour);
  const struct {
    std::unique_ptr<CVEdit> edit;
    int progress, failure, capabilities, copies;
  } table[] = {{std::make_unique<kelda::CVEditFill>(&view), 1531, 1185, 0xE3F, 0},
               {std::make_unique<kelda::CVEditErase>(&view), 1517, 1150, 0x20F, 0},
               {std::make_unique<kelda::CVEditCut>(&view), 1521, 1151, 0x20F, 1},
               {std::make_unique<kelda::CVEditCopy>(&view), 1518, 1153, 0x00F, 1},
               {std::make_unique<kelda::CVEditSelectArea>(&view), 1568, 1268, 0x00F, 1}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.progress);
    EXPECT_EQ(t.edit->GetProgressTextId(), t.progress);
    EXPECT_EQ(t.edit->failureMessageId, t.failure);
    EXPECT_EQ(t.edit->capabilities, t.capabilities);
    EXPECT_EQ(t.edit->copiesToClipboard, t.copies);
    // Every shape kind 0-3 gives the next operation of the same class with a figure; 4 none.
    for (int shapeKind : {0, 1, 2, 3, 4}) {
      t.edit->shapeKind = shapeKind;
      t.edit->editKind = 40 + shapeKind;
      std::unique_ptr<CVEdit> next(t.edit->CreateNext(nullptr));
      if (shapeKind == 4) {
        EXPECT_EQ(next, nullptr);
        continue;
      }
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(typeid(*next), typeid(*t.edit));
      EXPECT_EQ(next->shapeKind, shapeKind);
      EXPECT_EQ(next->editKind, 40 + shapeKind);
      EXPECT_NE(next->shape, nullptr);
    }
    // No clip image can be made yet: nothing is handed over.
    EXPECT_EQ(t.edit->CreatePaste(nullptr), nullptr);
  }
  Load(Kind::Bilevel);
  EXPECT_EQ(kelda::CVEditFill(&view).capabilities, 0xE1F);
}

class AreaEditView : public viewtest::ViewFixture {
 protected:
  POINT Client(int x, int y) const { return view->ImageToClient(POINT{x, y}); }
  // Draws a box figure from image point a to b: a click, the corner follows the mouse, a click.
  void Drag(CVEdit& edit, POINT a, POINT b) {
    const POINT ca = Client(a.x, a.y), cb = Client(b.x, b.y);
    edit.OnLButtonDown(0, ca.x, ca.y);
    edit.OnMouseMove(1, cb.x, cb.y);
    edit.OnLButtonDown(0, cb.x, cb.y);
    edit.OnLButtonUp(0, cb.x, cb.y);
  }
  apptest::ScriptedPrompter prompter;
};

TEST_F(AreaEditView, CommandsMakeAreaOperationsDrawnWithTheMouse) {
  AddPage(rastertest::Page(24, 200, 120, 90));
  Show(kW, kH);
  view->SetFrameWidth(4);
  const struct {
    uint32_t id;
    int kind;
  } commands[] = {{ID_EDIT_FILL, 13}, {ID_EDIT_ERASE_AREA, 9}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.kind);
    ui::CommandState state(c.id);
    EXPECT_TRUE(view->OnUpdateCmd(state));
    EXPECT_EQ(state.enabled_, std::optional<bool>(true));
    view->OnCmdMsg(c.id, ui::kCommand);
    ASSERT_EQ(view->GetEditKind(), c.kind);
    CVEdit* edit = view->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->editKind, c.kind);
    EXPECT_EQ(c.kind == 13, dynamic_cast<kelda::CVEditErase*>(edit) == nullptr);
    // A second time switches the tool off.
    view->OnCmdMsg(c.id, ui::kCommand);
    EXPECT_EQ(view->GetEditKind(), 0);
  }
  // The other area kinds come from the factory; shape types outside 0-3 make none.
  for (int kind : {1, 2, 15}) {
    std::unique_ptr<CVEdit> edit(view->CreateEdit(kind));
    ASSERT_NE(edit, nullptr) << kind;
    EXPECT_NE(edit->shape, nullptr);
  }
  view->SetShapeType(7);
  EXPECT_EQ(view->CreateEdit(13), nullptr);
  EXPECT_EQ(view->GetEditKind(), 0);
  view->SetShapeType(0);

  // A fill: the press takes the frame width; complete marks the document; a click outside finishes.
  std::unique_ptr<CVEdit> fill(view->CreateEdit(13));
  Drag(*fill, POINT{10, 10}, POINT{40, 30});
  EXPECT_EQ(fill->shape->GetPenWidth(), 4);
  EXPECT_TRUE(fill->HasShape());
  EXPECT_TRUE(doc.kelda::CQUILLARNDoc::IsModified());
  const POINT out = Client(100, 80);
  EXPECT_TRUE(fill->OnLButtonDown(0, out.x, out.y));
  EXPECT_TRUE(fill->IsDrawn());
  EXPECT_EQ(fill->onImage, 1);
  EXPECT_FALSE(fill->OnLButtonDown(0, out.x, out.y));

  // A copy finishes on a click outside too, clipped to the page; a copy wholly off it is not on it.
  std::unique_ptr<CVEdit> copy(view->CreateEdit(2));
  Drag(*copy, POINT{100, 70}, POINT{130, 100});
  const POINT far = Client(10, 10);
  EXPECT_TRUE(copy->OnLButtonDown(0, far.x, far.y));
  RECT bound;
  copy->GetBoundingRect(&bound);
  EXPECT_EQ(bound.right, 120);
  EXPECT_EQ(copy->onImage, 1);

  // The selected area: presses never end it, its finish leaves it as it stands.
  std::unique_ptr<CVEdit> select(view->CreateEdit(15));
  Drag(*select, POINT{20, 20}, POINT{60, 50});
  EXPECT_TRUE(select->HasShape());
  EXPECT_FALSE(select->OnLButtonDown(0, far.x, far.y));
  EXPECT_FALSE(select->OnLButtonDblClk(0, far.x, far.y));
  EXPECT_TRUE(select->Finish());
  EXPECT_EQ(select->onImage, 0);
}

}  // namespace
