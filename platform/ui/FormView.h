#pragma once
// A view whose face is a dialog template: the template's controls as a pane of a child frame (a
// splitter's pane, say), reached by id and exchanging their values through DataExchange as a
// dialog's do. The controls' notifications go to the view's map, then to its document's.

#include <cstdint>
#include <memory>

#include "platform/ui/Dialog.h"
#include "platform/ui/View.h"

class QScrollArea;

namespace ui {

class FormView : public View {
 public:
  explicit FormView(const DialogTemplate& tpl);
  ~FormView() override;

  // The view, then the template's controls on it.
  bool Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id);

  // The controls, by id, as a dialog's.
  Dialog& Form();
  const Dialog& Form() const;

  virtual void DoDataExchange(DataExchange& dx);
  bool UpdateData(bool save = true);

  // A control's notification (BN_CLICKED comes as a command): the view's map, then the
  // document's. The view's own entries answer even while the document is busy, so a form can
  // stop the work that keeps it busy. True when handled.
  virtual bool OnFormCommand(uint32_t id, uint32_t code);

  // The members into the controls, then the view's first update.
  void OnInitialUpdate() override;
  void OnDraw(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;

 private:
  class Page;
  std::unique_ptr<Page> page_;
  QScrollArea* scroller_ = nullptr;  // a child of the view's widget
};

}  // namespace ui
