// A view whose face is a dialog template: the controls by id and their exchange with members,
// the notifications to the view's map (also while its document is busy) and then the document's,
// and the date picker control kind.

#include <gtest/gtest.h>

#include <QDateEdit>

#include "platform/ui/Document.h"
#include "platform/ui/FormView.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"
#include "platform/ui/test/Harness.h"

namespace {

enum : uint32_t { kName = 100, kGo = 101, kDate = 102, kDocOnly = 103 };

const ui::DialogTemplate& Template() {
  static const ui::DialogTemplate tpl{500,
                                      "",
                                      120,
                                      60,
                                      {
                                          {kName, ui::ControlKind::Edit, "", {4, 4, 80, 12}},
                                          {kGo, ui::ControlKind::Push, "Go", {88, 4, 28, 14}},
                                          {kDate, ui::ControlKind::DateTime, "", {4, 22, 70, 12}},
                                          {kDocOnly, ui::ControlKind::Push, "Doc", {88, 22, 28, 14}},
                                      }};
  return tpl;
}

class Face : public ui::FormView {
 public:
  Face() : ui::FormView(Template()) {}
  void DoDataExchange(ui::DataExchange& dx) override { dx.Text(kName, name); }
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(ui::View::Commands(), {
        ui::On<Face>(kGo, &Face::OnGo),
        ui::OnNotify<Face>(kDate, ui::DTN_DATETIMECHANGE, &Face::OnDate),
    });
    return map;
  }
  void OnGo() { ++goes; }
  void OnDate() { ++dates; }
  std::string name = "first";
  int goes = 0;
  int dates = 0;
};

class Doc : public ui::Document {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(ui::Document::Commands(), {ui::On<Doc>(kDocOnly, &Doc::OnDocOnly)});
    return map;
  }
  void OnDocOnly() { ++heard; }
  int heard = 0;
};

TEST(FormViewTest, ControlsExchangeAndNotifyTheViewThenTheDocument) {
  ui::test::Harness h;
  ui::Frame frame;
  frame.CreateFrame("Form");
  auto owned = std::make_unique<Face>();
  Face& form = *owned;
  ASSERT_TRUE(form.Create(&frame, RECT{0, 0, 300, 200}, ui::WS_VISIBLE, 0xE900));
  frame.SetClient(std::move(owned));
  Doc doc;
  form.SetDocument(&doc);
  form.OnInitialUpdate();
  ui::test::DialogDriver d(form.Form());
  EXPECT_EQ(d.Text(kName), "first");
  d.SetText(kName, "typed");
  EXPECT_TRUE(form.UpdateData(true));
  EXPECT_EQ(form.name, "typed");

  d.Click(kGo);
  d.Click(kDocOnly);
  EXPECT_EQ(form.goes, 1);
  EXPECT_EQ(doc.heard, 1);
  {
    // A busy document refuses its own commands; the form's still answer (its Stop button).
    ui::BusyGuard busy(doc);
    d.Click(kGo);
    d.Click(kDocOnly);
  }
  EXPECT_EQ(form.goes, 2);
  EXPECT_EQ(doc.heard, 1);

  // Dates set by the program do not notify; the user's change does.
  EXPECT_TRUE(form.Form().SetItemDate(kDate, 2024, 2, 29));
  EXPECT_FALSE(form.Form().SetItemDate(kDate, 2023, 2, 29));
  EXPECT_FALSE(form.Form().SetItemDate(kName, 2024, 1, 1));
  int y = 0, m = 0, day = 0;
  ASSERT_TRUE(form.Form().GetItemDate(kDate, y, m, day));
  EXPECT_EQ((std::vector<int>{y, m, day}), (std::vector<int>{2024, 2, 29}));
  EXPECT_EQ(form.dates, 0);
  form.Form().ItemAs<QDateEdit>(kDate)->setDate(QDate(2024, 3, 1));
  EXPECT_EQ(form.dates, 1);
  EXPECT_FALSE(form.Form().GetItemDate(kName, y, m, day));
  form.SetDocument(nullptr);
}

}  // namespace
