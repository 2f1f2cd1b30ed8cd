/*
 * Drives the base class of editing operations through a small fill-rectangle operation. Failure
 * texts are read back from a recording prompter, state queries are compared with flags set
 * directly on the shape, and values with what the setters stored. Expectations build on the state
 * left by earlier statements, so their order matters.
 */
#include <gtest/gtest.h>

#include "edit/VEdit.h"
#include "tests/app/AppTestSupport.h"

using apptest::FillRectEdit;

namespace {

class VEditTest : public apptest::AppTest {};

TEST_F(VEditTest, ShowFailureUsesTheOperationsOwnMessage) {
  FillRectEdit edit({0, 0, 1, 1}, 0);
  edit.ShowFailure(0);
  EXPECT_TRUE(prompter_.shown.empty());
  edit.failureMessageId = 1183;
  edit.ShowFailure(0);
  // A nonzero argument wins over the operation's own id: 1522 yields the second text although 1183
  // is still set.
  edit.ShowFailure(1522);
  ASSERT_EQ(prompter_.shown.size(), 2u);
  EXPECT_EQ(prompter_.shown[0].text, "イメージの更新に失敗しました。");
  EXPECT_EQ(prompter_.shown[0].style, ui::MB_OK);
  EXPECT_EQ(prompter_.shown[1].text, "回転しています");
}

TEST_F(VEditTest, StateComesFromTheShape) {
  FillRectEdit edit({2, 3, 7, 9}, 0);
  EXPECT_FALSE(edit.IsStarted());
  EXPECT_TRUE(edit.IsDrawn());
  edit.shape->SetDrawing(TRUE);
  EXPECT_TRUE(edit.IsStarted());
  EXPECT_FALSE(edit.HasShape());
  edit.shape->SetComplete(TRUE);
  edit.shape->SetMoving(TRUE);
  EXPECT_TRUE(edit.HasShape());
  EXPECT_TRUE(edit.IsMoving());
  edit.shape->Deactivate();
  EXPECT_FALSE(edit.HasShape());
  EXPECT_FALSE(edit.IsMoving());
  RECT r;
  EXPECT_EQ(edit.GetBoundingRect(&r), &r);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 9);
  EXPECT_EQ(edit.StepBack(), -1);
  delete edit.shape;
  // Cleared because the operation deletes its shape on destruction. Without a shape the rectangle
  // is still written: right goes from 7 to 0.
  edit.shape = nullptr;
  EXPECT_FALSE(edit.IsDrawn());
  edit.GetBoundingRect(&r);
  EXPECT_EQ(r.right, 0);
}

TEST_F(VEditTest, ValuesAndTransparency) {
  FillRectEdit edit({0, 0, 1, 1}, 0);
  edit.ChangeForeground(5);
  edit.ChangeBackground(6);
  edit.ChangeFrameColor(7);
  EXPECT_EQ(edit.foreValue, 5);
  EXPECT_EQ(edit.backValue, 6);
  EXPECT_EQ(edit.frameValue, 7);
  edit.SetTransparent(TRUE, 2);  // translucency is not the base's
  EXPECT_FALSE(edit.IsTransparent());
  EXPECT_EQ(edit.fillMode, 1);
  edit.SetTransparent(TRUE, 1);
  EXPECT_TRUE(edit.IsTransparent());
  EXPECT_EQ(edit.fillMode, 1);
  EXPECT_EQ(edit.livePreview, 1);
  // Deleting through the base deletes the operation and its shape.
  FillRectEdit::live = 0;
  // The counter was zeroed while edit already existed, so it counts just this new operation.
  kelda::CVEdit* next = edit.CreateNext(nullptr);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(FillRectEdit::live, 1);
  delete next;
  EXPECT_EQ(FillRectEdit::live, 0);
}

}  // namespace
