// The depth conversion, deskew, despeckle, crop size and join dialogs driven headless.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "image/DibMono.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ConvDepthDialog.h"
#include "imagecmd/DockingDialog.h"
#include "imagecmd/PageValueDialogs.h"
#include "platform/ui/Window.h"
#include "tests/imagecmd/ImageCmdTestSupport.h"
#include "tests/imagecmd/ValueDialogTestSupport.h"

namespace {

using namespace kelda;
using valuetest::DialogDriver;

// Adds to the shared fixture the cleanup of the two global hooks these tests install, and helpers
// that read a file-type list by type code, since a row number says nothing about the type in it.
class ValueDialogsTest : public valuetest::ValueDialogTest {
 protected:
  void TearDown() override {
    // Both hooks hold callbacks that capture a test's locals or the fixture, so they are emptied
    // before those objects are gone.
    SetSelectColorRunner({});
    docking::SetImageDocuments({});
    valuetest::ValueDialogTest::TearDown();
  }
  // The type codes of a file-type list's rows, and the code of its selected row (-1: none).
  static std::vector<int> Types(DialogDriver& d, uint32_t list) {
    std::vector<int> out;
    for (int i = 0; i < d.Dlg().GetItemCount(list); ++i) out.push_back(int(d.Dlg().GetItemData(list, i)));
    return out;
  }
  static int SelectedType(DialogDriver& d, uint32_t list) {
    // With no row selected the index is negative and must not be used to fetch row data.
    const int row = d.Dlg().GetItemSel(list);
    return row < 0 ? -1 : int(d.Dlg().GetItemData(list, row));
  }
};

// ---- depth conversion ----

TEST_F(ValueDialogsTest, DepthMultiPageTypesOfOneByteOrder) {
  // Each code here is one above its twin in the other set: 4 and 3, 11 and 10, 38 and 37.
  const std::set<int> lsb{4, 6, 11, 13, 15, 17, 19, 21, 23, 25, 36, 38};
  const std::set<int> msb{3, 5, 10, 12, 14, 16, 18, 20, 22, 24, 35, 37};
  std::vector<int> lsbListed;
  for (int order : {1, 0}) {
    SCOPED_TRACE(order);
    CConvDepthDialog dlg;
    dlg.m_nConvertKind = 10;
    dlg.m_bMultiPage = 1;
    dlg.m_bLsbOrder = order;
    dlg.m_nFileType = 33;  // a JPEG type: no multi-page twin
    EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
                const auto types = Types(d, convdepth::kList);
                EXPECT_FALSE(types.empty());
                // Checks that nothing of the other byte order is listed; the list may hold fewer
                // types than the set.
                for (int t : types) EXPECT_TRUE((order ? lsb : msb).count(t)) << t;
                if (order) lsbListed = types;
                d.Click(ui::IDOK);
              }),
              ui::IDOK);
    // Type 33 has no twin to move to, so the dialog falls back to 4 or 3, the lowest code of the
    // byte order, without a row being picked.
    EXPECT_EQ(dlg.m_nFileType, order ? 4 : 3);
  }
  // A TIFF type of the other order becomes its twin (one code lower) and is selected.
  ASSERT_FALSE(lsbListed.empty());
  // Taken from the list just seen, so the type is known to be offered under the same settings;
  // wanted - 1 is its twin in the other order.
  const int wanted = lsbListed.back();
  CConvDepthDialog twin;
  twin.m_nConvertKind = 10;
  twin.m_bMultiPage = 1;
  twin.m_bLsbOrder = 1;
  twin.m_nFileType = wanted - 1;
  Run(twin, [&](DialogDriver& d) {
    EXPECT_EQ(SelectedType(d, convdepth::kList), wanted);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(twin.m_nFileType, wanted);
}

TEST_F(ValueDialogsTest, DepthTypeNotOfferedIsKeptUnlessPicked) {
  RegisterKeldaStrings();
  CConvDepthDialog dlg;
  dlg.m_nConvertKind = 8;
  dlg.m_nFileType = 7;  // a bilevel-only type
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              EXPECT_EQ(d.Dlg().GetWindowText(), Text(844));
              EXPECT_EQ(d.Dlg().GetItemSel(convdepth::kList), -1);
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  // OK with no row selected must leave the type alone, not store a row's type or -1.
  EXPECT_EQ(dlg.m_nFileType, 7);
  int picked = -1;
  Run(dlg, [&](DialogDriver& d) {
    ASSERT_GE(d.Dlg().GetItemCount(convdepth::kList), 2);
    EXPECT_FALSE(d.Dlg().GetItemText(convdepth::kList).empty() && Types(d, convdepth::kList).empty());
    // Read from the list, so the test does not depend on which codes are offered for this kind.
    picked = Types(d, convdepth::kList)[1];
    d.Select(convdepth::kList, 1);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.m_nFileType, picked);
}

TEST_F(ValueDialogsTest, DepthGreyColoursComeFromTheGreyPalette) {
  int calls = 0;
  // Stands in for the modal chooser: it checks what the dialog offers, then answers with a grey
  // and OK.
  SetSelectColorRunner([&](CSelectColorDialog& chooser) {
    ++calls;
    EXPECT_EQ(chooser.m_nColors, 256);
    EXPECT_EQ(chooser.m_nDisplayMode, 1);
    // Steps of 51 sample six entries, 0, 51, 102, 153, 204 and 255, so both ends of the ramp are
    // covered.
    for (int i = 0; i < 256; i += 51) {
      const RGBQUAD q = chooser.m_palette[size_t(i)];
      EXPECT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i) << i;
    }
    EXPECT_EQ(chooser.m_crColor, RGB(10, 20, 30));  // not a grey: offered unchanged
    chooser.m_crColor = RGB(128, 128, 128);
    return int(ui::IDOK);
  });
  CConvDepthColorBtnDialog dlg;
  dlg.m_nMode = convdepth::kGrey;
  dlg.m_crFore = RGB(10, 20, 30);
  dlg.m_crBack = RGB(255, 255, 255);
  dlg.m_nFileType = 15;
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetWindowText(), Text(147));
    EXPECT_TRUE(d.Enabled(convdepth::kForeSwatch));
    EXPECT_EQ(SelectedType(d, convdepth::kColorList), 15);
    d.Click(convdepth::kForeButton);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dlg.m_crFore, RGB(128, 128, 128));
  EXPECT_EQ(dlg.m_crBack, RGB(255, 255, 255));
}

TEST_F(ValueDialogsTest, DepthColoursKeepTheCustomColoursBetweenChoices) {
  std::vector<std::array<COLORREF, 16>> seen;
  int answer = 0;
  h.chooseColor = [&](ui::ColorRequest& r) {
    // Records the custom colours as they arrive, before this call changes one, so the next record
    // shows whether the change was carried over.
    seen.push_back(r.custom);
    r.custom[size_t(answer)] = RGB(1, 2, 3 + answer);
    // The comparison uses the value before the increment and the colour below the value after it.
    // The first two calls return RGB(200, 0, 1) and RGB(200, 0, 2); the third is cancelled.
    if (answer++ == 2) return false;  // cancelled: the colour stays
    r.color = RGB(200, 0, answer);
    return true;
  };
  CConvDepthColorBtnDialog dlg;
  dlg.m_nMode = convdepth::kColor;
  dlg.m_crBack = RGB(9, 9, 9);
  Run(dlg, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetWindowText(), Text(844));
    d.Click(convdepth::kForeButton);
    d.Click(convdepth::kBackButton);
    d.Click(convdepth::kBackButton);
    d.Click(ui::IDOK);
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1][0], RGB(1, 2, 3));
  EXPECT_EQ(seen[2][1], RGB(1, 2, 4));
  // Slot 2 was changed in the cancelled call, so custom colours are kept even when the chosen
  // colour is not.
  EXPECT_EQ(dlg.m_acrCustom[2], RGB(1, 2, 5));
  EXPECT_EQ(dlg.m_crFore, RGB(200, 0, 1));
  EXPECT_EQ(dlg.m_crBack, RGB(200, 0, 2));
}

TEST_F(ValueDialogsTest, DepthHelpContextsByTarget) {
  using namespace convdepth;
  const uint32_t ids[] = {ui::IDOK, ui::IDCANCEL, kForeSwatch, kBackSwatch, kForeButton, kBackButton, kColorList, 2370};
  // One row for each mode, with columns in the order of ids. The last id, 2370, has no topic of
  // its own and comes through unchanged.
  const std::vector<uint32_t> expected[] = {
      {99548, 99648, 20105, 20107, 20106, 20108, 20109, 2370},
      {99553, 99653, 20100, 20102, 20101, 20103, 20104, 2370},
      {99554, 99654, 20110, 20112, 20111, 20113, 20114, 2370},
  };
  for (int mode = 0; mode < 3; ++mode) {
    h.helpTopics.clear();
    CConvDepthColorBtnDialog dlg;
    dlg.m_nMode = mode;
    Run(dlg, [&](DialogDriver& d) {
      for (uint32_t id : ids) d.Dlg().OnHelpInfo(id);
      d.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(h.helpTopics, expected[mode]) << mode;
  }
  // Pairs a conversion kind with the row of expected it shares; kinds 7 and 10 both use the first
  // row.
  const std::pair<int, int> kinds[] = {{7, 0}, {10, 0}, {3, 1}, {8, 2}};
  for (auto [kind, column] : kinds) {
    h.helpTopics.clear();
    CConvDepthDialog dlg;
    dlg.m_nConvertKind = kind;
    Run(dlg, [&](DialogDriver& d) {
      for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), kList, 2373u}) d.Dlg().OnHelpInfo(id);
      d.Click(ui::IDCANCEL);
    });
    const auto& e = expected[column];
    // Entry 6 is the topic of the file-type list, which this dialog shares with the colour dialog
    // of the same row.
    EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{e[0], e[1], e[6], 2373})) << kind;
  }
}

// ---- deskew ----

TEST_F(ValueDialogsTest, DeskewAngleText) {
  // Values are thousandths of a degree, but two decimals count: "7.101" gives 7100 and "7.11"
  // gives 7110. What follows the second decimal is ignored, so "1.23abc" is valid, while the x in
  // "1.2x" stands where a decimal is expected and makes the text invalid. A lone sign counts as 0,
  // but empty or blank text is refused.
  struct Case {
    const char* text;
    int valid;
    int value;
  } cases[] = {
      {"7.1", 1, 7100},     {"-7.100", 1, -7100}, {"7.101", 1, 7100}, {"7.11", 1, 7110}, {"1.23abc", 1, 1230},
      {" \t+2.5", 1, 2500}, {"-", 1, 0},          {"3.", 1, 3000},    {"1.2x", 0, 0},    {"1..2", 0, 0},
      {"", 0, 0},           {"  ", 0, 0},         {"x", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v = -1;
    EXPECT_EQ(CDeskewDialog::ParseAngleText(c.text, &v), c.valid);
    if (c.valid) EXPECT_EQ(v, c.value);
  }
  // However long the number, it is no valid angle.
  int v = 0;
  // Twenty nines overflow even 64 bits. The parser may refuse them or return something beyond the
  // limit, but must not wrap round to an angle in range.
  if (CDeskewDialog::ParseAngleText(std::string(20, '9'), &v)) EXPECT_GT(v, pagevalues::kMaxAngle);
}

TEST_F(ValueDialogsTest, DeskewOkTakesAnglesWithinTheRange) {
  using namespace pagevalues;
  CDeskewDialog dlg(nullptr, nullptr);
  dlg.m_nAngle = 1500;
  dlg.m_bCanRead = 0;
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              EXPECT_EQ(d.Text(kAngleEdit), "1.50");
              EXPECT_EQ(d.Selected(kAngleEdit), "1.50");
              EXPECT_EQ(d.Focused(), kAngleEdit);
              EXPECT_FALSE(d.Visible(kReadAngle));
              EXPECT_FALSE(d.Enabled(kReadAngle));
              // "7.11" parses well, but 7110 is out of range, while -7.100 below is accepted. The
              // other texts fail in the parser or are far too large.
              for (const char* text : {"7.11", "1.2x", "1..2", "99999999999999999999"}) {
                SCOPED_TRACE(text);
                d.SetText(kAngleEdit, text);
                d.Click(ui::IDOK);
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(Shown(), std::vector<std::string>{Text(1161)});
                // A refused OK still overwrites the angle, here 1500, with 0, while the typed text
                // stays in the edit to be corrected.
                EXPECT_EQ(dlg.m_nAngle, 0);
                EXPECT_EQ(d.Text(kAngleEdit), text);
              }
              d.SetText(kAngleEdit, "-7.100");
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(dlg.m_nAngle, -7100);

  // Without m_bCanRead cleared the read button is shown. The set button closes the dialog with its
  // own id as the result, so the caller can tell it from OK.
  CDeskewDialog set(nullptr, nullptr);
  EXPECT_EQ(Run(set, [&](DialogDriver& d) {
              EXPECT_TRUE(d.Visible(pagevalues::kReadAngle));
              d.Click(kSetAngle);
            }),
            int(kSetAngle));
}

// A 1-bit page of dark bars that fall by one row every 40 columns.
std::unique_ptr<img::CDib> SkewedPage() {
  auto dib = std::make_unique<img::CDibMono>();
  const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (!dib->Create(640, 400, palette, 0, 0, 0, 0, 0, 0)) return nullptr;
  const int fore = dib->GetForeValue();
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4, 0);
  for (int y = 0; y < 400; ++y) {
    // Starts the row as background: zero bits when ink is 1, ones when ink is 0.
    std::fill(row.begin(), row.end(), fore ? 0x00 : 0xFF);
    for (int x = 0; x < 640; ++x) {
      // The shift grows by one row every 40 columns, reaching 15 at column 639, a slope of 1/40 or
      // about 1.43 degrees.
      const int shifted = y - x / 40;
      // Bars are 6 rows high in every 24, and each fifth group of 8 columns is left blank, which
      // breaks them up like words. The test for shifted >= 0 keeps negative remainders from
      // drawing ink at the top.
      const bool ink = shifted >= 0 && shifted % 24 < 6 && (x / 8) % 5 != 4;
      // The bit is 1 for ink when ink is 1 and for background when ink is 0. The leftmost pixel is
      // the highest bit, so x = 10 is 0x20 in byte 1.
      if (ink == bool(fore)) row[size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
      else row[size_t(x / 8)] &= BYTE(~(0x80 >> (x % 8)));
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

TEST_F(ValueDialogsTest, DeskewReadsTheAngleOfThePage) {
  using namespace pagevalues;
  CQUILLARNDoc doc;
  auto page = SkewedPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(doc.InsertPage(0, std::move(page), 6, 400));
  // The page was moved into the document, so from here on it is reached through the document.
  ASSERT_NE(doc.GetPage(0).m_pDib, nullptr);
  double degrees = 0;
  // The detector is run directly first; the dialog has to agree with it, so no fixed angle is
  // written into the test.
  const int found = doc.GetPage(0).m_pDib->DetectSkew(&degrees, nullptr);
  CDeskewDialog dlg(nullptr, &doc);
  dlg.m_nAngle = 100;
  Run(dlg, [&](DialogDriver& d) {
    d.Click(kReadAngle);
    if (found) {
      EXPECT_TRUE(Shown().empty());
      // Thousandths are cut towards zero, not rounded: 1.4329 degrees would become 1432, and the
      // edit would show "1.43".
      EXPECT_EQ(dlg.m_nAngle, int(std::trunc(degrees * 1000)));
      EXPECT_NE(dlg.m_nAngle, 0);
    } else {
      EXPECT_EQ(Shown(), std::vector<std::string>{Text(1161)});
      EXPECT_EQ(dlg.m_nAngle, 100);
    }
    EXPECT_EQ(d.Text(kAngleEdit), plat::Format("%.2f", dlg.m_nAngle / 1000.0));
    EXPECT_EQ(d.Focused(), kAngleEdit);
    d.Click(ui::IDCANCEL);
  });
  // Either branch above can pass, so this makes sure the page really has a skew and the successful
  // reading was the one tested.
  EXPECT_TRUE(found) << "the fixture page shows no skew";
}

// ---- despeckle ----

TEST_F(ValueDialogsTest, DespeckleSizeFromOneToThirty) {
  using namespace pagevalues;
  CDespeckleDialog dlg;
  dlg.m_nSpeckSize = 4;
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              EXPECT_EQ(d.Selected(kSpeckSize), "4");
              EXPECT_EQ(d.Focused(), kSpeckSize);
              // 0 and 31 lie just outside the limits and get the range message; 2.5 is no whole
              // number and gets another one.
              const std::pair<const char*, std::string> refused[] = {
                  {"0", ui::FormatPositional(ui::FrameworkText(61714), {"1", "30"})},
                  {"31", ui::FormatPositional(ui::FrameworkText(61714), {"1", "30"})},
                  {"2.5", ui::FrameworkText(61712)},
              };
              for (const auto& [text, message] : refused) {
                SCOPED_TRACE(text);
                d.SetText(kSpeckSize, text);
                d.Click(ui::IDOK);
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(Shown(), std::vector<std::string>{message});
              }
              d.SetText(kSpeckSize, "30");
              d.Click(kSaltNoise);
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(dlg.m_nSpeckSize, 30);
  EXPECT_EQ(dlg.m_bSaltNoise, 1);
}

// ---- crop size ----

TEST_F(ValueDialogsTest, CropSizeInMillimetres) {
  using namespace pagevalues;
  const std::string range = plat::Format(Text(1297), 50.0, 16000.0);
  CCropSizeDialog dlg;
  dlg.m_dWidth = 100;
  dlg.m_dHeight = 200;
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              EXPECT_EQ(d.Text(kCropWidth), "100.00");
              EXPECT_EQ(d.Text(kWidthUnit), "mm");
              EXPECT_EQ(d.Selected(kCropWidth), "100.00");
              // Text with a readable number gets the range message, even "12abc", which reads as
              // 12. "nan" has to be refused as well, although comparing it with either limit is
              // false. Text without a number gets message 1119.
              const std::pair<const char*, std::string> refused[] = {
                  {"49.99", range}, {"16000.01", range}, {"12abc", range}, {"0", range},
                  {"nan", range},   {"inf", range},      {"abc", Text(1119)}, {"", Text(1119)},
              };
              for (const auto& [text, message] : refused) {
                SCOPED_TRACE(text);
                d.SetText(kCropWidth, text);
                d.Click(ui::IDOK);
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(Shown(), std::vector<std::string>{message});
                EXPECT_EQ(d.Focused(), kCropWidth);
              }
              // Exactly 50 is accepted, so the refusal and the focus move on to the height; 16000
              // is likewise accepted below, even after a leading blank.
              d.SetText(kCropWidth, "50");
              d.SetText(kCropHeight, "16000.01");
              d.Click(ui::IDOK);
              EXPECT_EQ(d.Focused(), kCropHeight);
              EXPECT_EQ(Shown(), std::vector<std::string>{range});
              d.SetText(kCropHeight, " 16000");
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_DOUBLE_EQ(dlg.m_dWidth, 50);
  EXPECT_DOUBLE_EQ(dlg.m_dHeight, 16000);
}

TEST_F(ValueDialogsTest, CropSizeInInches) {
  using namespace pagevalues;
  // The frame options are shared by the whole program; the base fixture puts the default unit back
  // afterwards.
  GetFrameOptions().paperUnit = 1;
  CCropSizeDialog dlg;
  dlg.m_dWidth = 100;
  dlg.m_dHeight = 100;
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              // 100 / 25.4 is 3.937, and the text is cut to 3.93, not rounded to 3.94.
              EXPECT_EQ(d.Text(kCropWidth), "3.93");
              EXPECT_EQ(d.Text(kHeightUnit), "inch");
              d.SetText(kCropWidth, "1.965");
              d.Click(ui::IDOK);
              // 1.965 is above the printed limit of 1.96 but is only 49.911 mm, so the check must
              // be made in millimetres and not against the cut limit.
              EXPECT_EQ(Shown(), std::vector<std::string>{plat::Format(Text(1297), 1.96, 629.92)});
              d.SetText(kCropWidth, "2");
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_DOUBLE_EQ(dlg.m_dWidth, 50.8);
  // The height was not touched, yet it comes back from the shown text: 3.93 * 25.4 is 99.822, not
  // the 100 it started with.
  EXPECT_NEAR(dlg.m_dHeight, 3.93 * 25.4, 1e-9);
}

TEST_F(ValueDialogsTest, SmallDialogsHelpContexts) {
  CDeskewDialog deskew(nullptr, nullptr);
  CDespeckleDialog despeckle;
  CCropSizeDialog crop;
  for (ui::Dialog* dlg : std::initializer_list<ui::Dialog*>{&deskew, &despeckle, &crop}) {
    Run(*dlg, [&](DialogDriver& d) {
      for (uint32_t id : {uint32_t(ui::IDOK), uint32_t(ui::IDCANCEL), 7106u}) d.Dlg().OnHelpInfo(id);
      d.Click(ui::IDCANCEL);
    });
  }
  // The topics are not cleared between runs, so they line up in the order of the three dialogs;
  // 7106 passes through unchanged.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99537, 99637, 7106, 99538, 99638, 7106, 99541, 99641, 7106}));
}

// ---- join ----

class DockingDialogTest : public ValueDialogsTest {
 protected:
  void SetUp() override {
    ValueDialogsTest::SetUp();
    const char* names[] = {"a.tif", "b.tif", "c.tif"};
    for (int i = 0; i < 3; ++i) {
      docs_[i].SetTitle(names[i]);
      list_.push_back(&docs_[i]);
    }
    // The hook reads list_ through this when called; the inherited TearDown empties it before the
    // documents are destroyed.
    docking::SetImageDocuments([this] { return list_; });
  }
  CQUILLARNDoc docs_[3];
  std::vector<CQUILLARNDoc*> list_;
};

TEST_F(DockingDialogTest, ListsTheOtherImagesInOrder) {
  using namespace docking;
  CDockingDialog dlg;
  // The current document is left out, so the rows are a and c. The resulting index counts these
  // rows: c is 1 here, although it is 2 in list_.
  dlg.m_pCurrentDoc = &docs_[1];
  dlg.m_nPosition = 2;
  EXPECT_EQ(Run(dlg, [&](DialogDriver& d) {
              ASSERT_EQ(d.Dlg().GetItemCount(kImageList), 2);
              EXPECT_EQ(d.Dlg().GetItemSel(kImageList), 0);
              d.Select(kImageList, 1);
              // Position 2 is the bottom side; the click on the left side below gives 3, and a
              // later test shows 0 as the top.
              EXPECT_EQ(d.Checked(kBottom), 1);
              d.Click(kLeft);
              d.Click(ui::IDOK);
            }),
            ui::IDOK);
  EXPECT_EQ(dlg.m_nImageIndex, 1);  // the second of the others: c
  EXPECT_EQ(dlg.m_nPosition, 3);
}

TEST_F(DockingDialogTest, OverlapOffKeepsTheSavedChoices) {
  using namespace docking;
  CDockingDialog dlg;
  dlg.m_pCurrentDoc = &docs_[0];
  dlg.m_nPosition = 7;  // no side
  dlg.m_bSavedCorrect = 1;
  dlg.m_bSavedSizeMatch = 1;
  dlg.m_bSavedCutOverlap = 1;
  Run(dlg, [&](DialogDriver& d) {
    for (uint32_t id : {kTop, kRight, kBottom, kLeft}) EXPECT_EQ(d.Checked(id), 0);
    for (uint32_t id : {kCorrect, kSizeMatch, kCutOverlap}) {
      EXPECT_FALSE(d.Enabled(id)) << id;
      EXPECT_EQ(d.Checked(id), 0) << id;
    }
    d.Click(ui::IDOK);
  });
  // 7 matched no side, so no button was checked and OK stores -1 instead of keeping the 7.
  EXPECT_EQ(dlg.m_nPosition, -1);
  // The values in effect are 0 while overlap is off; the saved choices below stay 1, so they can
  // return when it is turned on.
  EXPECT_EQ(dlg.m_bCorrect + dlg.m_bSizeMatch + dlg.m_bCutOverlap, 0);
  EXPECT_EQ(dlg.m_bSavedCorrect, 1);
  EXPECT_EQ(dlg.m_bSavedSizeMatch, 1);
  EXPECT_EQ(dlg.m_bSavedCutOverlap, 1);
}

TEST_F(DockingDialogTest, DependentOptionsComeBackWithTheirParent) {
  using namespace docking;
  CDockingDialog dlg;
  dlg.m_pCurrentDoc = &docs_[0];
  dlg.m_nPosition = 0;
  // Overlap governs the correct and cut options, and correct in turn governs size match. A
  // disabled option shows unchecked, while its saved choice waits for the parent to come back.
  dlg.m_bOverlap = 1;
  dlg.m_bSavedCorrect = 0;
  dlg.m_bSavedSizeMatch = 1;
  dlg.m_bSavedCutOverlap = 1;
  Run(dlg, [&](DialogDriver& d) {
    // Correct off: size match off and disabled although its choice is 1.
    EXPECT_TRUE(d.Enabled(kCorrect));
    EXPECT_FALSE(d.Enabled(kSizeMatch));
    EXPECT_EQ(d.Checked(kSizeMatch), 0);
    EXPECT_EQ(d.Checked(kCutOverlap), 1);
    d.Click(kCorrect);
    EXPECT_TRUE(d.Enabled(kSizeMatch));
    EXPECT_EQ(d.Checked(kSizeMatch), 1);
    // Changed before the parent goes off, so that its return as 0 further down tells the latest
    // choice from the 1 saved at the start.
    d.Click(kCutOverlap);  // off
    d.Click(kOverlap);     // off: everything below goes
    for (uint32_t id : {kCorrect, kSizeMatch, kCutOverlap}) {
      EXPECT_FALSE(d.Enabled(id)) << id;
      EXPECT_EQ(d.Checked(id), 0) << id;
    }
    d.Click(kOverlap);  // on: the choices come back
    EXPECT_EQ(d.Checked(kCorrect), 1);
    EXPECT_EQ(d.Checked(kSizeMatch), 1);
    EXPECT_EQ(d.Checked(kCutOverlap), 0);
    EXPECT_EQ(d.Checked(kTop), 1);
    d.Dlg().OnHelpInfo(ui::IDOK);
    d.Dlg().OnHelpInfo(ui::IDCANCEL);
    d.Dlg().OnHelpInfo(kOverlap);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(dlg.m_bOverlap, 1);
  EXPECT_EQ(dlg.m_bCorrect, 1);
  EXPECT_EQ(dlg.m_bSizeMatch, 1);
  EXPECT_EQ(dlg.m_bCutOverlap, 0);
  // OK also writes the choices back: correct went from 0 to 1 and cut from 1 to 0.
  EXPECT_EQ(dlg.m_bSavedCorrect, 1);
  EXPECT_EQ(dlg.m_bSavedCutOverlap, 0);
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99545, 99645, kOverlap}));
}

}  // namespace
