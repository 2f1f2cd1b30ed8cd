/*
 * Gives tests a complete small program whose handlers do little more than count or record their
 * calls in public fields. Program builds the application, the main frame and one document type;
 * Open then creates a SampleDoc with a SampleChild, which fills its splitter with two SampleViews.
 * Each class has a command map chained to its base's map, so a test sends an id and reads from the
 * counters which object took it. Child and the views it holds can be used only after a document
 * has been opened.
 */
#pragma once
// A small MDI program for the framework's tests: documents of one type, child frames split into
// two views, handlers on every step of the route.

#include <memory>
#include <string>
#include <vector>

#include "platform/raster/Gdi.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace sample {

enum : uint32_t {
  ID_VIEW_CMD = 33000,
  ID_DOC_CMD = 33001,
  ID_CHILD_CMD = 33002,
  ID_FRAME_CMD = 33003,
  ID_APP_CMD = 33004,
  // Stands in the menu, but no map here has an entry for it.
  ID_NOBODY = 33005,
  ID_RANGE_FIRST = 33010,
  ID_RANGE_LAST = 33019,
  ID_CHECKED = 33020,
  ID_RADIO = 33021,
  ID_DISABLED = 33022,
  ID_REBUILD = 33023,
  ID_INDICATOR_MODE = 59200,
  ID_INDICATOR_NONE = 59201,
};

// A pattern that depends on the document position, so scrolled and fresh pictures can be compared.
inline COLORREF PatternAt(int x, int y) {
  // The casts keep the low byte, so the colours wrap: at (40, 100) red is 280 - 256 = 24, green is
  // 300 - 256 = 44 and blue is 40 ^ 100 = 76.
  return RGB(static_cast<BYTE>(x * 7), static_cast<BYTE>(y * 3), static_cast<BYTE>((x ^ y) & 0xFF));
}

class SampleDoc : public ui::Document {
 public:
  const ui::CommandMap& Commands() const override {
    // Built on the first call and shared by all documents; it holds member function pointers, not
    // objects.
    static const ui::CommandMap map(Document::Commands(), {
        ui::On(ID_DOC_CMD, &SampleDoc::OnDocCmd),
        ui::OnUpdate(ID_CHECKED, &SampleDoc::OnUpdateChecked),
    });
    return map;
  }
  void OnDocCmd() { ++docCommands; }
  // Mark and text both follow checked, so a test can flip the field and see both change at the
  // next update.
  void OnUpdateChecked(ui::CommandState& s) {
    s.Enable(true);
    s.SetCheck(checked ? 1 : 0);
    s.SetText(checked ? "Checked on" : "Checked off");
  }
  int docCommands = 0;
  bool checked = true;
};

class SampleView : public ui::ScrollView {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(ScrollView::Commands(), {
        ui::On(ID_VIEW_CMD, &SampleView::OnViewCmd),
        ui::OnRange(ID_RANGE_FIRST, ID_RANGE_LAST, &SampleView::OnRangeCmd),
        ui::OnUpdate(ID_RADIO, &SampleView::OnUpdateRadio),
        ui::OnUpdate(ID_DISABLED, &SampleView::OnUpdateDisabled),
        ui::OnUpdate(ID_REBUILD, &SampleView::OnUpdateRebuild),
    });
    return map;
  }
  void OnViewCmd() { ++viewCommands; }
  // One handler serves the whole range, so it records the id to show which command came.
  void OnRangeCmd(uint32_t id) { rangeIds.push_back(id); }
  void OnUpdateRadio(ui::CommandState& s) {
    s.Enable(true);
    s.SetRadio(true);
  }
  void OnUpdateDisabled(ui::CommandState& s) { s.Enable(false); }
  void OnUpdateRebuild(ui::CommandState& s) {
    s.Enable(true);
    // Holds the result of the latest update only: true if that state came with a menu.
    sawMenu = s.Menu() != nullptr;
  }

  // Paints just the clip box and adds the scroll position to each pixel. Scrolled down by 30, the
  // view's pixel (5, 10) gets PatternAt(5, 40), which is RGB(35, 120, 45). Leaving out the origin
  // would make the picture stand still while scrolling.
  void OnDraw(plat::HDC dc) override {
    ++draws;
    const RECT clip = ClipBox();
    const POINT origin = GetScrollPosition();
    plat::CBitmap& bm = dc->Surface();
    for (int y = clip.top; y < clip.bottom; ++y)
      for (int x = clip.left; x < clip.right; ++x) bm.SetPixel(x, y, PatternAt(x + origin.x, y + origin.y));
  }
  void OnUpdate(ui::View* sender, intptr_t hint, void*) override {
    hints.push_back(hint);
    // The base still gets the sender and the hint, but a null in place of the third argument.
    View::OnUpdate(sender, hint, nullptr);
  }
  void OnLButtonDown(uint32_t, POINT pt) override {
    downs.push_back(pt);
    if (captureOnDown) SetCapture();
  }
  void OnLButtonUp(uint32_t, POINT pt) override {
    ups.push_back(pt);
    // Releases the capture only if this view holds it, so a button up without an earlier capture
    // changes nothing.
    if (GetCapture() == this) ReleaseCapture();
  }
  void OnMouseMove(uint32_t, POINT pt) override { moves.push_back(pt); }
  void OnKeyDown(uint32_t key, uint32_t, uint32_t) override { keys.push_back(key); }
  // Keeps the latest drop only, replacing the earlier list.
  void OnDropFiles(const std::vector<std::string>& files, POINT) override { dropped = files; }

  int viewCommands = 0;
  std::vector<uint32_t> rangeIds;
  bool sawMenu = false;
  int draws = 0;
  std::vector<intptr_t> hints;
  std::vector<POINT> downs, ups, moves;
  std::vector<uint32_t> keys;
  std::vector<std::string> dropped;
  bool captureOnDown = false;
};

// Two views side by side in a static splitter.
class SampleChild : public ui::MdiChild {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(MdiChild::Commands(), {ui::On(ID_CHILD_CMD, &SampleChild::OnChildCmd)});
    return map;
  }
  bool OnCreateClient(ui::Document&) override {
    auto splitter = std::make_unique<ui::Splitter>();
    // One row of two columns. On failure the client is refused before any view exists.
    if (!splitter->CreateStatic(*this, 1, 2)) return false;
    for (int c = 0; c < 2; ++c) {
      auto view = std::make_unique<SampleView>();
      view->Create(splitter.get(), RECT{0, 0, 100, 100}, ui::WS_VISIBLE, 0xE900 + static_cast<uint32_t>(c));
      // The pane is set while the local pointer still owns the view; the next line moves it into
      // AddView, and views keeps only a borrowed pointer.
      splitter->SetPane(0, c, *view);
      views[c] = &static_cast<SampleView&>(AddView(std::move(view)));
    }
    // Comes last because the loop still needs the local splitter, which is empty after the move.
    splitter_ = static_cast<ui::Splitter*>(&SetClient(std::move(splitter)));
    return true;
  }
  void OnChildCmd() { ++childCommands; }
  SampleView* views[2] = {nullptr, nullptr};
  ui::Splitter* splitter_ = nullptr;
  int childCommands = 0;
};

class SampleFrame : public ui::MdiFrame {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(MdiFrame::Commands(), {
        ui::On(ID_FRAME_CMD, &SampleFrame::OnFrameCmd),
        ui::OnUpdate(ID_INDICATOR_MODE, &SampleFrame::OnUpdateMode),
    });
    return map;
  }
  void OnFrameCmd() { ++frameCommands; }
  void OnUpdateMode(ui::CommandState& s) {
    s.Enable(true);
    s.SetText(mode);
  }
  int frameCommands = 0;
  // Read at each update, so a changed text appears in the indicator with the next one.
  std::string mode = "MODE1";
};

class SampleApp : public ui::Application {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(Application::Commands(), {ui::On(ID_APP_CMD, &SampleApp::OnAppCmd)});
    return map;
  }
  void OnAppCmd() { ++appCommands; }
  int appCommands = 0;
};

// An entry with id 0 and children is a submenu; one with id 0, no text and no children separates
// items.
inline ui::MenuTable SampleMenu() {
  return {
      {0, "&File", {{ID_VIEW_CMD, "&View command", {}}, {ID_DOC_CMD, "&Document command", {}}, {0, "", {}}, {ID_NOBODY, "Nobody", {}}}},
      {0, "&Edit",
       {{ID_CHECKED, "Checked", {}}, {ID_RADIO, "Radio", {}}, {ID_DISABLED, "Disabled", {}}, {ID_REBUILD, "Rebuild", {}},
        {0, "&More", {{ID_CHILD_CMD, "Child", {}}, {ID_FRAME_CMD, "Frame", {}}, {ID_APP_CMD, "App", {}}}}}},
  };
}

// The application, its main frame and one document type.
struct Program {
  // Declared before the frame, so it is destroyed after it; type points to an object the
  // application owns.
  SampleApp app;
  SampleFrame frame;
  ui::DocumentType* type = nullptr;

  Program() {
    frame.CreateFrame("Sample", {}, {});
    // The two factories run for each document opened. The accelerator maps Ctrl+Q to ID_APP_CMD,
    // which has its handler in SampleApp.
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [] { return std::make_unique<SampleDoc>(); }, [](ui::Document&) { return std::make_unique<SampleChild>(); },
        SampleMenu(), ui::AcceleratorTable{{ui::FVIRTKEY | ui::FCONTROL, 'Q', ID_APP_CMD}}));
    frame.MoveWindow(RECT{0, 0, 800, 600});
    frame.ShowWindow(ui::SW_SHOW);
  }
  SampleDoc* Open() { return static_cast<SampleDoc*>(type->OpenDocumentFile(frame)); }
  // The cast holds because the only document type creates SampleChild objects. The index counts
  // the frame's open children, and at() throws if it is out of range.
  SampleChild* Child(size_t i) const { return static_cast<SampleChild*>(frame.Children().at(i).get()); }
};

}  // namespace sample
