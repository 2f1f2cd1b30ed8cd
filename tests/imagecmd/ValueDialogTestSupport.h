#pragma once
// What the value dialog tests share: the harness, the frame's options back at their defaults,
// and a dialog run with one script.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/FrameOptions.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/ui/test/Harness.h"

namespace valuetest {

using ui::test::DialogDriver;

class ValueDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }
  void TearDown() override { kelda::GetFrameOptions() = kelda::FrameOptions{}; }

  // Runs the dialog with the script; its DoModal result.
  int Run(ui::Dialog& dlg, const std::function<void(DialogDriver&)>& script) {
    h.OnModal(dlg.TemplateId(), script);
    return dlg.DoModal();
  }
  // The texts of the boxes shown since the last call.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& p : h.Prompts().All()) out.push_back(p.text);
    h.Prompts().Clear();
    return out;
  }
  static std::string Text(uint32_t id) { return kelda::ImageCmdText(id); }

  ui::test::Harness h;
};

}  // namespace valuetest
