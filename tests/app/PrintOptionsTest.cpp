#include <gtest/gtest.h>

#include "app/PrintOptions.h"
#include "platform/print/test/FakePrintSystem.h"

namespace kelda {
namespace {

using plat::test::FakePrintSystem;

TEST(PrintOptions, TheKeptPrinterFollowsTheDefaultOnlyWhileItIsTheDefault) {
  FakePrintSystem fake;
  fake.destinations = {FakePrintSystem::Make("a", true), FakePrintSystem::Make("b", false)};
  PrintOptions o;
  o.RefreshPrinterDefaults(FALSE);
  ASSERT_TRUE(o.m_hDevNames && o.m_hDevMode);
  EXPECT_EQ(o.m_hDevNames->device, "a");
  EXPECT_TRUE(o.m_hDevNames->isDefault);
  EXPECT_EQ(o.m_hDevMode->deviceName, "a");

  // The default moves: a kept default follows it.
  fake.destinations[0].names.isDefault = false;
  fake.destinations[1].names.isDefault = true;
  o.RefreshPrinterDefaults(FALSE);
  EXPECT_EQ(o.m_hDevNames->device, "b");

  // The same default again keeps the kept mode as the dialogs changed it.
  o.m_hDevMode->copies = 4;
  o.RefreshPrinterDefaults(FALSE);
  EXPECT_EQ(o.m_hDevMode->copies, 4);

  // A printer chosen apart from the default stays after the default changes.
  o.m_hDevNames = std::make_unique<plat::PrintNames>(fake.destinations[0].names);
  o.m_hDevMode = std::make_unique<plat::PrintMode>(fake.destinations[0].defaultMode);
  fake.destinations[1].names.isDefault = false;
  fake.destinations[0].names.isDefault = true;
  fake.destinations.push_back(FakePrintSystem::Make("c", false));
  fake.destinations[0].names.isDefault = false;
  fake.destinations[2].names.isDefault = true;
  o.RefreshPrinterDefaults(FALSE);
  EXPECT_EQ(o.m_hDevNames->device, "a");
  // Forced, the default replaces it.
  o.RefreshPrinterDefaults(TRUE);
  EXPECT_EQ(o.m_hDevNames->device, "c");
}

TEST(PrintOptions, ADeletedDefaultPrinterLeavesNoneKept) {
  FakePrintSystem fake;
  fake.destinations = {FakePrintSystem::Make("a", true)};
  PrintOptions o;
  o.RefreshPrinterDefaults(FALSE);
  ASSERT_TRUE(o.m_hDevNames);
  fake.destinations.clear();
  o.RefreshPrinterDefaults(FALSE);
  EXPECT_FALSE(o.m_hDevNames);
  EXPECT_FALSE(o.m_hDevMode);
  o.RefreshPrinterDefaults(TRUE);
  EXPECT_FALSE(o.m_hDevNames);
}

}  // namespace
}  // namespace kelda
