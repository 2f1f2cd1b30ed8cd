// Keys of the numeric keypad reach the windows with codes of their own, so that the keypad's +,
// - and digits differ from the main keyboard's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/test/Harness.h"
#include "tests/platform/ui/Sample.h"

namespace {

TEST(Keypad, KeypadKeysHaveTheirOwnCodes) {
  ui::test::Harness h;
  sample::SampleView view;
  ASSERT_TRUE(view.Create(nullptr, RECT{0, 0, 100, 80}, ui::WS_VISIBLE, 1));
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    uint32_t vk;
  };
  const Case cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, ui::VK_ADD},
      {Qt::Key_Minus, Qt::KeypadModifier, ui::VK_SUBTRACT},
      {Qt::Key_1, Qt::KeypadModifier, ui::VK_NUMPAD0 + 1},
      {Qt::Key_1, Qt::NoModifier, uint32_t('1')},
      {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, ui::VK_NUMPAD0 + 1},
  };
  for (const Case& c : cases) {
    view.keys.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QCoreApplication::sendEvent(view.Widget(), &press);
    ASSERT_EQ(view.keys.size(), 1u) << c.key;
    EXPECT_EQ(view.keys[0], c.vk) << c.key;
  }
}

}  // namespace
