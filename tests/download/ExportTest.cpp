// The deliverable as a program loads it: only UpdateFirmware is there, and its prompts go through
// the library's own prompter, which honours the unattended prompt log.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/ui/test/Harness.h"
#include "tests/platform/TestFolder.h"

namespace {

TEST(DownloadExportTest, OnlyUpdateFirmwareAndItsPromptsReachTheLog) {
  ui::test::Harness h;  // the calling program's Qt application
  TestFolder folder;
  const std::string log = (folder.path() / "prompts.log").string();
  ScopedEnv logVariable("KELDA_TEST_PROMPT_LOG", log.c_str());
  ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().c_str());

  void* library = ::dlopen(DOWNLOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  auto update = reinterpret_cast<void (*)(int, int)>(::dlsym(library, "UpdateFirmware"));
  ASSERT_NE(update, nullptr);
  // Its own code and its copy of the window framework stay inside.
  for (const char* hidden : {"_ZN2dl17RunUpdateFirmwareEii", "_ZN2ui13SetPrompterEPNS_8PrompterE"})
    EXPECT_EQ(::dlsym(library, hidden), nullptr) << hidden;

  update(17, 0);
  update(61, 7);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "48\t内部エラー（製造元にご連絡ください）\n48\t内部エラー（製造元にご連絡ください）\n");
  EXPECT_TRUE(h.Prompts().empty());  // the library's prompts never reach the program's prompter
}

}  // namespace
