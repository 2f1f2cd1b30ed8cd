/*
 * Runs nk::Guarded with bodies that return or throw, for integer, pointer and void results.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "scanner/exports/ExportGuard.h"

// What an export answers when its body throws: never the exception itself.
TEST(ExportGuard, ThrowsBecomeResultCodes) {
  EXPECT_EQ(nk::Guarded<int32_t>([]() -> int32_t { return 16; }), 16);
  EXPECT_EQ(nk::Guarded<int32_t>([]() -> int32_t { throw std::bad_alloc(); }), NK_ERR_MEMORY);
  EXPECT_EQ(nk::Guarded<int32_t>([]() -> int32_t { throw std::length_error("vector"); }), NK_ERR_NOT_READY);
  int dummy = 0;
  EXPECT_EQ(nk::Guarded<int*>([&]() -> int* { return &dummy; }), &dummy);
  EXPECT_EQ(nk::Guarded<int*>([]() -> int* { throw std::bad_alloc(); }), nullptr);
  bool ran = false;
  // A void export has no code to answer with, so the test only checks that the body ran and that
  // the exception stayed inside.
  nk::Guarded<void>([&] {
    ran = true;
    throw std::runtime_error("lost");
  });
  EXPECT_TRUE(ran);
}
