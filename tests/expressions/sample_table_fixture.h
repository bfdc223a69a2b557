#pragma once
// An engine test with the sample table and a filter harness on it, made fresh for each
// test; the harness goes before the node pool is checked.
#include <memory>

#include "engine_fixture.h"
#include "filter_harness.h"
#include "sample_table.h"

namespace vellum {

class SampleTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    table = std::make_unique<TFakeTable>(SampleTable());
    harness = std::make_unique<TFilterHarness>(*table);
  }
  void TearDown() override {
    harness.reset();
    EngineTest::TearDown();
  }

  std::unique_ptr<TFakeTable> table;
  std::unique_ptr<TFilterHarness> harness;
};

}  // namespace vellum
