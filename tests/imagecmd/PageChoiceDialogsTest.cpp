// The page convert and page jump dialogs headless, reached as the page commands reach them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PageDialogs.h"
#include "imagecmd/PageChoiceDialogs.h"
#include "platform/ui/test/Harness.h"

namespace {

using namespace kelda;
using namespace kelda::imagecmd::pagedialogs;
using ui::test::DialogDriver;

class PageChoiceDialogsTest : public ::testing::Test {
 protected:
  // InstallPageDialogs connects the request classes to the real dialogs, so a test just builds a
  // request and calls DoModal.
  void SetUp() override {
    plat::RegisterProgramStrings(KeldaStrings());
    imagecmd::InstallPageDialogs();
  }
  // The runners belong to the classes and not to a request, so they would outlive the test if they
  // were not cleared here.
  void TearDown() override {
    kelda::CPageJumpDialog::SetRunner({});
    kelda::CPageConvertDialog::SetRunner({});
  }
  // Collects the type number stored with each row and not its caption, so the expected lists do
  // not depend on the wording.
  std::vector<std::string> Rows(ui::Dialog& dlg) {
    std::vector<std::string> rows;
    for (int i = 0; i < dlg.GetItemCount(kTypeList); ++i)
      rows.push_back(std::to_string(dlg.GetItemData(kTypeList, int(i))));
    return rows;
  }
  ui::test::Harness h;
};

TEST_F(PageChoiceDialogsTest, ConvertOffersTheKindsTypesOnTheirLsbTwin) {
  struct Case {
    const char* name;
    int type, kind;
    std::vector<std::string> rows;
    int selected;
  };
  // The last number is the selected row, counted from 0. Type 12 selects row 1, which holds 13.
  // Types 38 and 33 are missing from the rows of their kinds, so nothing is selected and the
  // result is -1.
  const Case cases[] = {
      {"bilevel, Group 4", 13, 0, {"11", "13", "17", "21", "25"}, 1},
      {"MSB Group 4 opens on its twin", 12, 0, {"11", "13", "17", "21", "25"}, 1},
      {"grey: the kind's types only", 17, 1, {"11", "17", "38"}, 1},
      {"palette, JPEG not offered", 38, 2, {"11", "17"}, -1},
      {"no TIFF: nothing selected", 33, 4, {"11", "17", "38"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kelda::CPageConvertDialog request(c.type, c.kind, FALSE);
    // The handler has to be registered before DoModal, which does not return until the handler has
    // closed the dialog.
    h.OnModal(kConvert, [&](DialogDriver& d) {
      EXPECT_EQ(Rows(d.Dlg()), c.rows);
      EXPECT_EQ(d.Dlg().GetItemSel(kTypeList), c.selected);
      d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(request.DoModal(), ui::IDCANCEL);
    // Cancel leaves the request as it was. Even type 12, which the list shows as 13, comes back as
    // 12.
    EXPECT_EQ(request.m_nFileType, c.type);
  }
  kelda::CPageConvertDialog request(13, 0, FALSE);
  h.OnModal(kConvert, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetItemText(kTypeList), "Group 4");
    // Row 2 of the kind 0 list holds type 17, which is the value OK must return.
    ASSERT_TRUE(d.Select(kTypeList, 2));
    EXPECT_EQ(d.Dlg().GetItemText(kTypeList), "PackBits");
    d.Click(kAllPages);
    // Asking for help leaves the dialog open. OK and Cancel map to topics of their own, while the
    // list reports its control id.
    for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), kTypeList}) d.Dlg().OnHelpInfo(id);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(request.DoModal(), ui::IDOK);
  EXPECT_EQ(request.m_nFileType, 17);
  EXPECT_EQ(request.m_bAllPages, TRUE);
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99543, 99643, kTypeList}));
}

TEST_F(PageChoiceDialogsTest, JumpChoosesAPageInRange) {
  // Twelve pages, page 5 shown: the number is chosen with 5.
  kelda::CPageJumpDialog request(5, 12);
  h.OnModal(kJump, [&](DialogDriver& d) {
    EXPECT_EQ(d.Checked(kPage), 1);
    EXPECT_EQ(d.Text(kPageNumber), "5");
    EXPECT_TRUE(d.Enabled(kPageNumber));
    // First and Last write their page into the number field. First is also seen to lock the field
    // and its spin button, since the number is then no longer typed.
    ASSERT_TRUE(d.Click(kFirst));
    EXPECT_EQ(d.Text(kPageNumber), "1");
    EXPECT_FALSE(d.Enabled(kPageNumber));
    EXPECT_FALSE(d.Enabled(kPageSpin));
    ASSERT_TRUE(d.Click(kLast));
    EXPECT_EQ(d.Text(kPageNumber), "12");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(request.DoModal(), ui::IDOK);
  EXPECT_EQ(request.m_nPage, 12);

  struct Case {
    const char* typed;
    std::string refusal;
  };
  // 13 and 0 lie just outside 1 to 12 and get the range message. Text that is no integer gets a
  // different one.
  const Case refused[] = {{"13", "1 から 12 までの整数を入力してください。"},
                          {"0", "1 から 12 までの整数を入力してください。"},
                          {"x", "整数を入力してください。"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed);
    kelda::CPageJumpDialog again(5, 12);
    h.OnModal(kJump, [&](DialogDriver& d) {
      d.SetText(kPageNumber, c.typed);
      d.Click(ui::IDOK);
      EXPECT_TRUE(d.IsOpen());
      ASSERT_EQ(h.Prompts().All().size(), 1u);
      EXPECT_EQ(h.Prompts().All()[0].text, c.refusal);
      // The prompts belong to the fixture and would pile up over the cases, so the count of one
      // would fail on the next pass if they were not cleared.
      h.Prompts().Clear();
      EXPECT_EQ(d.Focused(), kPageNumber);
      // The refused dialog is still usable: the corrected number is taken in the same session.
      d.SetText(kPageNumber, "7");
      for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL)}) d.Dlg().OnHelpInfo(id);
      d.Click(ui::IDOK);
    });
    EXPECT_EQ(again.DoModal(), ui::IDOK);
    EXPECT_EQ(again.m_nPage, 7);
  }
  // Each of the three refusal cases asks for help on OK and then Cancel, which gives three equal
  // pairs. The first dialog of the test asks for none.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99552, 99652, 99552, 99652, 99552, 99652}));
}

}  // namespace
