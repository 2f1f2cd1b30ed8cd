#pragma once
// Shared pieces of the main-frame tests: the program's strings, an application at the end of the
// route that counts the commands it receives, and a frame whose settings steps are observable.

#include <gtest/gtest.h>

#include <map>

#include "app/CommandIds.h"
#include "app/KeldaStrings.h"
#include "edit/VEdit.h"
#include "frame/MainFrame.h"
#include "platform/ui/Application.h"
#include "platform/ui/test/Harness.h"

namespace kelda::test {

// Takes the page jump (the main view's command) so that its arrivals can be counted.
class CountingApp : public ui::Application {
 public:
  const ui::CommandMap& Commands() const override {
    static const ui::CommandMap map(ui::Application::Commands(),
                                    {ui::OnRange<CountingApp>(ID_PAGE_JUMP, ID_PAGE_JUMP, &CountingApp::Count)});
    return map;
  }
  void Count(uint32_t id) { ++received[id]; }
  std::map<uint32_t, int> received;
};

class TestFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  void LoadSettings() override {
    ++loads;
    if (onLoad) onLoad(*this);
  }
  void SaveSettings() override { ++saves; }
  void WriteFramePlacement() override { ++placements; }
  std::function<void(TestFrame&)> onLoad;
  int loads = 0, saves = 0, placements = 0;
};

// An editing operation that does nothing; tests override what they look at.
class StubEdit : public CVEdit {
 public:
  CVEdit* CreateNext(CQUILLARNView*) override { return nullptr; }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC, const RECT*, CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }
};

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() { RegisterKeldaStrings(); }
  ui::test::Harness h;
  CountingApp app;
};

}  // namespace kelda::test
