// The settings-set title prompt's data: the edit's limit and the empty title.

#include <gtest/gtest.h>

#include <string>

#include "scan/ScanSaveDialog.h"

using scan::CScanSaveDialogData;

TEST(ScanSaveDialog, TitleLimitAndEmptyTitle) {
  struct Case {
    std::string typed;
    std::string kept;
    int message;
  };
  const Case cases[] = {
      {"", "", 1158},
      {"Drawings", "Drawings", 0},
      {std::string(41, 'a'), std::string(40, 'a'), 0},
      {"a" + std::string("白黒白黒白黒白黒白黒白黒白黒白黒白黒白黒"), "a白黒白黒白黒白黒白黒白黒白黒白黒白黒白", 0},
  };
  for (const Case& c : cases) {
    CScanSaveDialogData data;
    EXPECT_EQ(data.SaveTitle(c.typed), c.message) << c.typed;
    EXPECT_EQ(data.m_strTitle, c.kept);
  }
  // Twenty places of ASCII leave ten double-width characters; the eleventh is cut whole.
  EXPECT_EQ(CScanSaveDialogData::LimitTitle(std::string(20, 'x') + "白黒白黒白黒白黒白黒白"),
            std::string(20, 'x') + "白黒白黒白黒白黒白黒");
}
