#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

namespace {

const plat::StringEntry kStrings[] = {
    {1244, "作業用のメモリ、またはディスク領域が確保できません。"},
    {61507, "ページ %u"},
    {7, "first"},
    {7, "second"},
    {100, "%d 個のファイルを %s に保存しました。"},
    {8, nullptr},
    {0, ""},
};

}  // namespace

TEST(StringTable, LooksUpIdsAndGivesEmptyForMissing) {
  plat::StringTable table(kStrings);
  EXPECT_EQ(table.Get(1244), "作業用のメモリ、またはディスク領域が確保できません。");
  EXPECT_EQ(table.Get(7), "first") << "the first of two entries counts";
  EXPECT_TRUE(table.Get(99).empty());
  EXPECT_FALSE(table.Contains(99));
  EXPECT_FALSE(table.Contains(8)) << "an entry without text is no entry";
  EXPECT_TRUE(table.Contains(0));
  EXPECT_TRUE(table.Get(0).empty());
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.Format(61507, 3), "ページ 3");
  EXPECT_EQ(table.Format(100, 2, "/home/user/書類"), "2 個のファイルを /home/user/書類 に保存しました。");
  EXPECT_EQ(table.Format(4242, 1), "");
  EXPECT_TRUE(plat::StringTable().Get(1).empty());
}

TEST(StringTable, TheProgramTable) {
  plat::RegisterProgramStrings(kStrings);
  EXPECT_EQ(plat::LoadText(1244).size(), std::string_view(kStrings[0].text).size());
  EXPECT_EQ(plat::FormatText(61507, 12u), "ページ 12");
  EXPECT_TRUE(plat::LoadText(31337).empty());
  plat::RegisterProgramStrings({});
  EXPECT_TRUE(plat::LoadText(1244).empty());
}
