/*
 * Checks ownership in the two clipboards: the edit clipboard deletes its operation when another
 * replaces it or when it is destroyed itself, and the page clipboard keeps a record until emptied.
 */
#include <gtest/gtest.h>

#include "frame/PageClipboard.h"
#include "tests/app/AppTestSupport.h"

using apptest::FillRectEdit;

namespace {

TEST(ClipboardTest, EditClipboardOwnsItsOperation) {
  FillRectEdit::live = 0;
  {
    kelda::CEditClipboard clipboard;
    auto* first = new FillRectEdit({0, 0, 1, 1}, 1);
    clipboard.SetClipboardEdit(first);
    // Deleting the held operation without comparing pointers first would leave the clipboard with
    // a dangling one.
    clipboard.SetClipboardEdit(first);  // the same one stays
    EXPECT_EQ(FillRectEdit::live, 1);
    clipboard.SetClipboardEdit(new FillRectEdit({0, 0, 1, 1}, 2));
    EXPECT_EQ(FillRectEdit::live, 1);
    EXPECT_NE(clipboard.GetClipboardEdit(), nullptr);
  }
  EXPECT_EQ(FillRectEdit::live, 0);
}

TEST(ClipboardTest, PageClipboardEmptiesItsRecords) {
  kelda::CPageClipboard clipboard;
  EXPECT_TRUE(clipboard.IsEmpty());
  kelda::CPageInfo record;
  record.m_pDib = apptest::Grey(2, 2, 1);
  record.m_nFileType = 15;
  clipboard.Add(std::move(record));
  EXPECT_EQ(clipboard.GetSize(), 1);
  EXPECT_EQ(clipboard.GetAt(0).m_nFileType, 15);
  clipboard.Empty();
  EXPECT_TRUE(clipboard.IsEmpty());
}

}  // namespace
