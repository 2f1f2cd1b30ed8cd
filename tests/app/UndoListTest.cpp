/*
 * Checks how the undo list keeps its position, contents and ownership in step as operations are
 * added, removed, replaced and drawn. Indexes 0 to m_nPos are the applied operations, later ones
 * form the redo tail, and -1 means none is applied. The tests set m_nPos directly instead of
 * undoing, on short lists whose rectangles tell the operations apart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/UndoList.h"
#include "tests/app/AppTestSupport.h"

using apptest::FillRectEdit;
using kelda::CUndoList;

namespace {

struct Filled {
  CUndoList list;
  std::vector<FillRectEdit*> edits;
  explicit Filled(int n, int pos) {
    for (int i = 0; i < n; ++i) {
      // Operation i has left edge i, so a bounding rectangle read back later identifies it.
      edits.push_back(new FillRectEdit({i, i, i + 2, i + 2}, i));
      EXPECT_TRUE(list.AddEdit(edits.back()));
    }
    // Set only after filling, since AddEdit moves the position and drops whatever lies beyond it.
    list.m_nPos = pos;
  }
};

TEST(UndoListTest, AddEditDropsTheRedoTail) {
  // The counter is shared by all instances, so it restarts before the list is filled.
  FillRectEdit::live = 0;
  Filled f(4, 1);
  auto* e = new FillRectEdit({0, 0, 1, 1}, 9);
  // Operations 2 and 3 are deleted and the new one lands at index 2, leaving three alive.
  ASSERT_TRUE(f.list.AddEdit(e));
  EXPECT_EQ(f.list.GetCount(), 3);
  EXPECT_EQ(f.list.m_nPos, 2);
  EXPECT_EQ(f.list.GetAt(2), e);
  EXPECT_EQ(FillRectEdit::live, 3);
  f.list.m_nPos = -1;
  f.list.TruncateRedo();
  EXPECT_EQ(f.list.GetCount(), 0);
  EXPECT_EQ(FillRectEdit::live, 0);
}

// Removing keeps the applied operations applied and the undone ones undone.
TEST(UndoListTest, RemoveEditBeforeAtAndAfterThePosition) {
  struct Case {
    int removed, posAfter;
    std::vector<int> applied;  // values of the applied operations afterwards
  } cases[] = {
      {0, 1, {1, 2}},     // before the position
      {2, 1, {0, 1}},     // at it: the one before becomes the last applied
      {3, 2, {0, 1, 2}},  // in the redo tail
  };
  for (const Case& c : cases) {
    Filled f(4, 2);
    FillRectEdit* removed = f.edits[c.removed];
    ASSERT_TRUE(f.list.RemoveEdit(removed));
    EXPECT_EQ(f.list.m_nPos, c.posAfter) << c.removed;
    std::vector<int> applied;
    for (int i = 0; i <= f.list.m_nPos; ++i) {
      auto* edit = static_cast<FillRectEdit*>(f.list.GetAt(i));
      RECT r;
      edit->GetBoundingRect(&r);
      applied.push_back(r.left);
    }
    EXPECT_EQ(applied, c.applied) << c.removed;
  }
  Filled f(2, 1);
  FillRectEdit stranger({0, 0, 1, 1}, 0);
  EXPECT_FALSE(f.list.RemoveEdit(&stranger));
  EXPECT_EQ(f.list.m_nPos, 1);
  // Removing the only applied operation leaves none applied.
  Filled one(1, 0);
  ASSERT_TRUE(one.list.RemoveEdit(one.edits[0]));
  EXPECT_EQ(one.list.m_nPos, -1);
}

TEST(UndoListTest, ReplaceAndAppliedBounds) {
  Filled f(3, 1);
  RECT r;
  // Operations 0 and 1 span 0 to 2 and 1 to 3, so their union ends at 3; undone operation 2 would
  // stretch it to 4.
  f.list.GetAppliedRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 3);
  auto* wide = new FillRectEdit({10, 20, 30, 40}, 5);
  ASSERT_TRUE(f.list.ReplaceEdit(f.edits[1], wide));
  f.list.GetAppliedRect(&r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 40);
  FillRectEdit stranger({0, 0, 1, 1}, 0);
  auto* unused = new FillRectEdit({0, 0, 1, 1}, 0);
  EXPECT_FALSE(f.list.ReplaceEdit(&stranger, unused));
  // A failed replacement leaves the new operation with the caller.
  delete unused;
  f.list.m_nPos = -1;
  f.list.GetAppliedRect(&r);
  EXPECT_EQ(r.right - r.left, 0);
  f.list.m_nPos = 1;
  f.list.DrawEdits(nullptr, nullptr, nullptr);
  EXPECT_EQ(f.edits[0]->draws, 1);
  EXPECT_EQ(wide->draws, 1);
  EXPECT_EQ(static_cast<FillRectEdit*>(f.list.GetAt(2))->draws, 0);
}

}  // namespace
