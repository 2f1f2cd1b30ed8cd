#pragma once
// Frames: the main window (single-document Frame or MdiFrame over QMdiArea), the child frames of
// an MDI frame and static splitters. A frame routes commands: the active view, its document, its
// child frame, the main frame, the application. Its bars, panes and indicators take their states
// from the update handlers on idle; its menus before they open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Command.h"
#include "platform/ui/Window.h"

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QRect;
class QSplitter;

namespace plat {
class Profile;
}

namespace ui {

class Document;
class DocumentType;
class View;
class ToolBar;
class StatusBar;
class Pane;
class MdiChild;

class FrameWindow : public Window, public CommandTarget {
 public:
  FrameWindow();
  ~FrameWindow() override;

  // The top-level window with its menu bar; the first frame made becomes the main frame.
  bool CreateFrame(const std::string& title, const MenuTable& menu = {}, const AcceleratorTable& accelerators = {});
  QMainWindow* MainWindow() const;
  // A frame owned by another window (a tool frame beside a dialog): it stays above its owner,
  // never becomes the main frame and has no menu; rect in screen coordinates.
  bool CreateOwnedFrame(const std::string& title, Window& owner, const RECT& rect);

  // The route of a command of this frame's menus, bars and panes.
  virtual Route CommandRoute();
  virtual View* GetActiveView() const { return nullptr; }
  virtual Document* GetActiveDocument() const;
  // Routes a command now; false when nobody took it or it was refused.
  bool Command(uint32_t id);

  void SetMenu(const MenuTable& menu);
  void SetAccelerators(const AcceleratorTable& accelerators);
  QMenu* MenuPopup(const std::vector<std::string>& path) const;

  // Bars and panes the frame owns.
  StatusBar& CreateStatusBar(const std::vector<uint32_t>& indicators);
  StatusBar* GetStatusBar() const { return status_.get(); }
  ToolBar& AddToolBar(std::unique_ptr<ToolBar> bar);
  Pane& AddPane(std::unique_ptr<Pane> pane);
  const std::vector<std::unique_ptr<ToolBar>>& ToolBars() const { return bars_; }
  const std::vector<std::unique_ptr<Pane>>& Panes() const { return panes_; }

  // The idle updates of this frame's bars, panes and indicators.
  virtual void OnIdleUpdate();

  // The View menu's bar items: 0xE800 shows or hides the tool bar of that id, 0xE801 the status
  // bar, each item checked while its bar shows.
  static constexpr uint32_t kToolBarId = 0xE800;
  static constexpr uint32_t kStatusBarId = 0xE801;
  const CommandMap& Commands() const override;

  // The main frame refuses to close while a document is busy.
  bool OnClose() override;
  // The accelerators of the frame (keys reaching the frame or any window inside it).
  bool PreTranslateMessage(Message& msg) override;

  // Bar layout (which bars and panes show, where they dock) as one binary profile value.
  bool SaveBarState(plat::Profile& profile, const std::string& section, const std::string& name = "BarState") const;
  bool LoadBarState(const plat::Profile& profile, const std::string& section, const std::string& name = "BarState");

 protected:
  // Derived frames may build their central widget here.
  virtual void OnCreateFrame() {}

 private:
  Window* ControlBar(uint32_t id) const;
  void OnBarCheck(uint32_t id);
  void OnUpdateControlBarMenu(CommandState& state);

  std::unique_ptr<StatusBar> status_;
  std::vector<std::unique_ptr<ToolBar>> bars_;
  std::vector<std::unique_ptr<Pane>> panes_;
  AcceleratorTable accelerators_;
};

// The main frame (null before one is made).
FrameWindow* MainFrame();
void SetMainFrame(FrameWindow* frame);

// A single-document frame: one document and its view (or a splitter of views) as client.
class Frame : public FrameWindow {
 public:
  // The frame shows `client` (owned) over the document.
  void SetClient(std::unique_ptr<Window> client);
  void SetDocument(Document* doc) { doc_ = doc; }
  void SetActiveView(View* view);
  View* GetActiveView() const override { return activeView_; }
  Document* GetActiveDocument() const override { return doc_; }
  Route CommandRoute() override;

 private:
  std::unique_ptr<Window> client_;
  Document* doc_ = nullptr;
  View* activeView_ = nullptr;
};

class MdiFrame : public FrameWindow {
 public:
  MdiFrame();
  ~MdiFrame() override;

  QMdiArea* MdiArea() const { return area_; }
  // Takes the child and shows it in the area (made active).
  MdiChild& AddChild(std::unique_ptr<MdiChild> child);
  // Asks the child (its document's checks) and closes it; false when refused.
  bool CloseChild(MdiChild& child);
  // Closes every child (the frame's close asks them first); false when one refused.
  bool CloseAllChildren();
  // Asks the document once whether to save (a busy one beeps and stays), then closes all its
  // children; false when refused.
  bool CloseDocument(Document& doc);
  // Cascade keeps every window at a usable size; both restore a maximised child first.
  void MDICascade();
  void MDITile();
  // Where a new child goes: three quarters of the workspace, a step below the last, inside it.
  QRect NewChildPlace() const;
  MdiChild* MDIGetActive() const;
  void MDIActivate(MdiChild& child);
  // The child fills the area (its sub-window maximised); it keeps that when shown later.
  void MDIMaximize(MdiChild& child);
  const std::vector<std::unique_ptr<MdiChild>>& Children() const { return children_; }

  View* GetActiveView() const override;
  Document* GetActiveDocument() const override;
  Route CommandRoute() override;
  bool OnClose() override;

  // The frame's own menu, shown while no child is active.
  void SetDefaultMenu(const MenuTable& menu, const AcceleratorTable& accelerators = {});

 protected:
  void OnCreateFrame() override;

 private:
  void ActiveChanged();
  void DestroyChild(MdiChild& child);
  MdiChild* active_ = nullptr;

  QMdiArea* area_ = nullptr;
  std::vector<std::unique_ptr<MdiChild>> children_;
  MenuTable defaultMenu_;
  AcceleratorTable defaultAccelerators_;
  const DocumentType* shownType_ = nullptr;
  bool menuShown_ = false;
};

class MdiChild : public Window, public CommandTarget {
 public:
  MdiChild();
  ~MdiChild() override;

  // Makes the child's widget for a document; OnCreateClient then makes its views.
  bool Create(MdiFrame& frame, Document& doc);
  virtual bool OnCreateClient(Document& doc);

  Document* GetDocument() const { return doc_; }
  MdiFrame* GetMdiFrame() const { return frame_; }
  QMdiSubWindow* SubWindow() const { return sub_; }
  // Whether the child is shown minimised in the area.
  bool IsIconic() const;
  // Whether the child is maximised in the area.
  bool IsZoomed() const;
  // The sub-window carries the icon.
  void SetIcon(const QIcon& icon) override;

  // The child owns its client (a splitter, say) and fills its area with it.
  Window& SetClient(std::unique_ptr<Window> client);
  // A client owned elsewhere (a view the child keeps through AddView).
  void SetClient(Window& client);
  Window* GetClient() const { return clientRef_; }
  // The sub-window's caption: the document's title.
  virtual void OnUpdateFrameTitle();
  // The caption itself (the MDI window list follows it).
  std::string GetFrameTitle() const;
  void SetFrameTitle(const std::string& title);
  // A view of the child's document, owned by the child (for clients that are not views).
  View& AddView(std::unique_ptr<View> view);

  View* GetActiveView() const { return activeView_; }
  void SetActiveView(View* view);
  // Called with the first update: views' OnInitialUpdate, then shows the child.
  virtual void InitialUpdateFrame();

  Route CommandRoute();
  bool OnClose() override;
  void OnSize(uint32_t type, int cx, int cy) override;

 private:
  friend class MdiFrame;
  MdiFrame* frame_ = nullptr;
  Document* doc_ = nullptr;
  QMdiSubWindow* sub_ = nullptr;
  std::unique_ptr<Window> client_;
  Window* clientRef_ = nullptr;
  std::vector<std::unique_ptr<View>> views_;
  View* activeView_ = nullptr;
};

// A static grid of panes over nested QSplitters (rows of columns). A pane is created as a child
// of the splitter and placed with SetPane; its owner (the child frame) keeps it.
class Splitter : public Window {
 public:
  Splitter();
  ~Splitter() override;
  bool CreateStatic(Window& parent, int rows, int cols, uint32_t id = 0xE900);
  void OnSize(uint32_t type, int cx, int cy) override;
  void SetPane(int row, int col, Window& pane);
  Window* GetPane(int row, int col) const;
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  // Ideal and minimum sizes in pixels; RecalcLayout applies them, and so does every resize of the
  // splitter: each row and column but the last gets the larger of the two (0 hides it) as far as
  // it fits, the last takes what remains. Dragging a bar sets the ideal sizes.
  void SetRowInfo(int row, int ideal, int minimum);
  void SetColumnInfo(int col, int ideal, int minimum);
  // When the ideal sizes of all rows (or columns), the last's included, do not fit, the others
  // keep theirs as long as the last is left a third of the room (its ideal, when less), and
  // share what it leaves them in proportion to their ideals beyond that: a form keeps the size it
  // is drawn for in a small window, and the last is not squeezed out.
  void SetShareWhenShort(bool share) { shareWhenShort_ = share; }
  void GetRowInfo(int row, int* current, int* minimum) const;
  void GetColumnInfo(int col, int* current, int* minimum) const;
  void RecalcLayout();
 private:
  void Apply(int cx, int cy);
  void TakeDraggedSizes();
  bool applying_ = false;
  bool shareWhenShort_ = false;
  struct Info {
    int ideal = 0;
    int minimum = 0;
  };
  int rows_ = 0;
  int cols_ = 0;
  QSplitter* outer_ = nullptr;
  std::vector<QSplitter*> rowSplitters_;
  std::vector<Window*> panes_;
  std::vector<Info> rowInfo_;
  std::vector<Info> colInfo_;
};

}  // namespace ui
