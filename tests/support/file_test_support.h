#pragma once
// Shared by the file-layer tests: a fresh temporary directory and the support library
// running around each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/engine_errors.h"
#include "support/support_library.h"
#include "temp_directory.h"

namespace vellum::testing {

inline void WriteDiskFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadDiskFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The engine code of the error a statement raises; 0 when it raises none.
template <class F>
std::int32_t RaisedCode(F&& f) {
  try {
    f();
  } catch (const EVellumEngineError& e) {
    return e.ErrorCode();
  }
  return 0;
}

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSupportLibrary(); }
  void TearDown() override { StopSupportLibrary(); }
  TTempDirectory dir_;
};

}  // namespace vellum::testing
