#pragma once
// Starts the support library with the expression engine's node pool for each test,
// and checks that every node taken was given back.
#include <gtest/gtest.h>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_engine.h"
#include "support/support_library.h"

namespace vellum {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterExpressionEngine();
    StartSupportLibrary();
  }
  void TearDown() override {
    EXPECT_EQ(ExpTokenPool()->InUseCount(), 0) << "expression nodes not given back to the pool";
    StopSupportLibrary();
  }
  static std::int32_t InUse() { return ExpTokenPool()->InUseCount(); }
};

}  // namespace vellum
