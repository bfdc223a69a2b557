#pragma once
// Shared by the file tests of this layer: a fresh temporary folder per test, removed
// with everything in it at the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform::testing {

class FileFolderTest : public ::testing::Test {
 protected:
  FileFolderTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-file-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~FileFolderTest() override { std::filesystem::remove_all(dir_); }
  std::string Name(const std::string& name) { return (dir_ / name).string(); }
  void Touch(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(Name(name), std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

}  // namespace platform::testing
