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

namespace vellum::testing {

class TTempDirectory {
 public:
  TTempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  // The full name of a file in the directory.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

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
