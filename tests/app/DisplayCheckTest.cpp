/*
 * Checks MissingDisplayMessage against made-up environments passed in through a lookup callback,
 * so the result does not depend on the display of the machine running the tests.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/DisplayCheck.h"

namespace {

TEST(DisplayCheckTest, OneLineNamingXvfbWhenNoDisplayIsThere) {
  const struct Case {
    std::map<std::string, std::string> env;
    bool missing;
  } kCases[] = {
      {{}, true},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
      {{{"DISPLAY", ":99"}}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
  };
  for (const Case& c : kCases) {
    const auto message = kelda::MissingDisplayMessage([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // Null stands for an unset variable; a variable set to an empty string must count as no
      // display too.
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    ASSERT_EQ(message.has_value(), c.missing);
    if (message) {
      EXPECT_EQ(message->find('\n'), std::string::npos);
      EXPECT_NE(message->find("xvfb-run"), std::string::npos);
    }
  }
}

}  // namespace
