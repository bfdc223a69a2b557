#pragma once
// Shared by the engine tests: a fresh temporary directory, the engine running around
// each test with short lock waits, and the directory opened in the engine's session.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_lock_retry.h"
#include "engine/raw_records.h"
#include "support/file_test_support.h"

namespace vellum::testing {

// Records the waits of the lock retries instead of sleeping.
inline std::vector<std::uint32_t>& RecordedWaits() {
  static std::vector<std::uint32_t> waits;
  return waits;
}
inline void RecordWait(std::uint32_t milliseconds) { RecordedWaits().push_back(milliseconds); }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordedWaits().clear();
    previousSleep_ = SetFileLockSleep(&RecordWait);
    StartEngine();
    session_ = CurrentEngineSession();
    session_->LockRetryCount = 2;
    session_->LockWaitTime = 1;
    directory_ = session_->OpenDirectory("TEST", dir_.Path().string());
  }
  void TearDown() override {
    StopEngine();
    SetFileLockSleep(previousSleep_);
  }

  std::string FileName(const std::string& name) const { return dir_ / name; }

  TTempDirectory dir_;
  TDataSession* session_ = nullptr;
  TDataDirectory* directory_ = nullptr;

 private:
  TFileLockSleep previousSleep_ = nullptr;
};

}  // namespace vellum::testing
