/*
 * Checks how temporary file names are picked and how several spellings of one folder come down to
 * one path. The naming tests take a name, on disk or in memory, and expect the number after the
 * prefix to rise by one. The folder test builds a directory and a symlink to it in the fixture's
 * temporary directory and compares what each spelling gives.
 */
#include "support/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "file_test_support.h"
#include "platform/process.h"
#include "support/file_handler.h"

namespace vellum {
namespace {

using testing::FileLayerTest;
using testing::RaisedCode;
using testing::WriteDiskFile;

class FileNamesTest : public FileLayerTest {
 protected:
  // Works out the expected prefix for the calling thread, so it must run on the thread that asks
  // for the name. An identifier 1234567 gives 12345; a shorter one is kept whole.
  static std::string Prefix() { return std::to_string(platform::GetCurrentThreadId()).substr(0, 5); }
};

TEST_F(FileNamesTest, TemporaryNamesSkipNamesOnDiskAndOpenInMemory) {
  std::string first = dir_ / (Prefix() + "0.TMP");
  EXPECT_EQ(MakeTemporaryFileName(dir_.Path().string(), ".TMP", false), first);
  EXPECT_EQ(MakeTemporaryFileName(dir_.Path().string() + "/", ".TMP", false), first);
  WriteDiskFile(first, "");
  EXPECT_EQ(MakeTemporaryFileName(dir_.Path().string(), ".TMP", false), dir_ / (Prefix() + "1.TMP"));

  // In memory the directory may be empty, and it stays empty.
  EXPECT_EQ(MakeTemporaryFileName("", ".DAT", true), Prefix() + "0.DAT");
  TFileHandler h;
  h.InMemory = true;
  h.FileName = Prefix() + "0.DAT";
  h.CreateNew();
  EXPECT_EQ(MakeTemporaryFileName("", ".DAT", true), Prefix() + "1.DAT");
}

TEST_F(FileNamesTest, ACallerWhoseCreationFindsTheNameTakenMovesOnToTheNextName) {
  std::uint16_t counter = 0;
  std::string name = MakeTemporaryFileName(dir_.Path().string(), ".DAT", false, counter);
  EXPECT_EQ(counter, 0);
  // Another process takes the name between the choice and the creation.
  WriteDiskFile(name, "theirs");
  TFileHandler h;
  h.FileName = name;
  h.Temporary = true;
  EXPECT_EQ(RaisedCode([&] { h.CreateNew(); }), kErrTableExists);
  // The refused number was 0; stepping on by hand gives 1, and the call below leaves it there
  // because that name is free.
  ++counter;
  h.FileName = MakeTemporaryFileName(dir_.Path().string(), ".DAT", false, counter);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(RaisedCode([&] { h.CreateNew(); }), 0);
  EXPECT_EQ(testing::ReadDiskFile(name), "theirs");
}

TEST_F(FileNamesTest, ThePrefixIsTheFirstFiveDigitsOfTheThreadIdentifier) {
  std::string name, prefix;
  // A new thread has its own identifier, and the join makes both strings readable here.
  std::thread([&] {
    prefix = std::to_string(platform::GetCurrentThreadId()).substr(0, 5);
    name = MakeTemporaryFileName("", ".TMP", true);
  }).join();
  EXPECT_EQ(name, prefix + "0.TMP");
}

TEST_F(FileNamesTest, UniversalNamesRecogniseOneFolderUnderDifferentPaths) {
  std::filesystem::create_directory(dir_.Path() / "Tables");
  std::filesystem::create_directory_symlink(dir_.Path() / "Tables", dir_.Path() / "alias");
  std::string real = std::filesystem::canonical(dir_.Path() / "Tables").string();
  EXPECT_EQ(GetUniversalName(dir_ / "Tables"), real);
  EXPECT_EQ(GetUniversalName(dir_ / "alias"), real);
  // Other letter case and backslashes still find the folder, and a trailing separator comes back
  // as one slash.
  EXPECT_EQ(GetUniversalName(dir_.Path().string() + "\\TABLES\\"), real + "/");
  EXPECT_EQ(GetUniversalName(dir_ / "alias/../Tables/"), real + "/");
  EXPECT_EQ(GetUniversalName(dir_ / "missing"), "");
  EXPECT_EQ(GetUniversalName(""), "");
}

}  // namespace
}  // namespace vellum
