#include "platform/ui/FormView.h"

#include <QScrollArea>
#include <QWidget>

#include "platform/ui/Document.h"

namespace ui {

// The template's dialog, made as a child of the view: what it hears goes to the view.
class FormView::Page : public Dialog {
 public:
  Page(FormView& view, const DialogTemplate& tpl) : Dialog(tpl), view_(view) {}
  // The view's initial update fills the controls.
  bool OnInitDialog() override { return true; }
  void DoDataExchange(DataExchange& dx) override { view_.DoDataExchange(dx); }
  bool OnCommand(uint32_t id, uint32_t code) override { return view_.OnFormCommand(id, code); }
  // A pane has no OK or Cancel to end it.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  FormView& view_;
};

FormView::FormView(const DialogTemplate& tpl) : page_(std::make_unique<Page>(*this, tpl)) {}

FormView::~FormView() {
  // The page's widget is a child of the view's: it goes first, while the view still stands.
  page_->DestroyWindow();
}

bool FormView::Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id) {
  if (!View::Create(parent, rect, style, id)) return false;
  // A pane smaller than the template scrolls over it, so no control is out of reach.
  scroller_ = new QScrollArea(Widget());
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setWidgetResizable(true);
  if (!page_->CreateChild(scroller_->viewport())) return false;
  page_->Widget()->setAutoFillBackground(true);
  // The face covers the view, and is never smaller than the template.
  const RECT size = DialogUnitsToPixels(RECT{0, 0, page_->Template().cx, page_->Template().cy});
  page_->Widget()->setMinimumSize(size.right, size.bottom);
  scroller_->setWidget(page_->Widget());
  scroller_->show();
  page_->Widget()->show();
  const RECT c = GetClientRect();
  OnSize(0, c.right, c.bottom);
  return true;
}

Dialog& FormView::Form() { return *page_; }
const Dialog& FormView::Form() const { return *page_; }

void FormView::DoDataExchange(DataExchange&) {}

bool FormView::UpdateData(bool save) { return page_->UpdateData(save); }

bool FormView::OnFormCommand(uint32_t id, uint32_t code) {
  if (OnCmdMsg(id, code)) return true;
  Document* doc = GetDocument();
  return doc && RouteCommand(Route{doc}, id, code);
}

void FormView::OnInitialUpdate() {
  UpdateData(false);
  View::OnInitialUpdate();
}

void FormView::OnDraw(plat::HDC) {}

void FormView::OnSize(uint32_t type, int cx, int cy) {
  View::OnSize(type, cx, cy);
  if (scroller_) scroller_->setGeometry(0, 0, cx, cy);
}

}  // namespace ui
