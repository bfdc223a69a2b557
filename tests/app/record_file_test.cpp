// The file a record names: found below the program's folder without regard to case
// and with either separator, and refused when it leaves the folder, may be executed
// or is a desktop entry.
#include "app/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_directory.h"

namespace kordal {
namespace {

namespace fs = std::filesystem;

TEST(RecordFileTest, TheFolderAndCcdGiveTheFileOrAVerdict) {
  vellum::testing::TTempDirectory root;
  const fs::path program = root.Path() / "program";
  fs::create_directories(program / "dezuri/prilohy");
  for (const char* name : {"dezuri/prilohy/zaloha.txt", "dezuri/prilohy/spust.sh", "dezuri/prilohy/odkaz.Desktop"})
    std::ofstream(program / name) << "x";
  std::ofstream(root.Path() / "venku.txt") << "x";
  fs::permissions(program / "dezuri/prilohy/spust.sh", fs::perms::group_exec, fs::perm_options::add);
  fs::create_symlink(root.Path() / "venku.txt", program / "dezuri/odkaz.txt");
  const std::string zaloha = fs::canonical(program / "dezuri/prilohy/zaloha.txt").string();
  const struct {
    const char* ccd;
    TRecordFile::TVerdict verdict;
  } cases[] = {
      {"\\dezuri\\prilohy\\zaloha.txt", TRecordFile::Openable},
      {"//DEZURI/Prilohy\\ZALOHA.TXT", TRecordFile::Openable},
      {"dezuri/prilohy/./zaloha.txt", TRecordFile::Openable},
      {"\\dezuri\\prilohy\\chybi.txt", TRecordFile::Missing},
      {"\\dezuri\\prilohy", TRecordFile::Missing},
      {"\\nikde\\zaloha.txt", TRecordFile::Missing},
      {"\\..\\venku.txt", TRecordFile::Refused},
      {"\\dezuri\\odkaz.txt", TRecordFile::Refused},
      {"\\dezuri\\prilohy\\spust.sh", TRecordFile::Refused},
      {"\\dezuri\\prilohy\\odkaz.desktop", TRecordFile::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ccd);
    TRecordFile file = FindRecordFile(program.string(), c.ccd);
    EXPECT_EQ(file.Verdict, c.verdict);
    EXPECT_EQ(file.Path, c.verdict == TRecordFile::Openable ? zaloha : "");
  }
}

TEST(RecordFileTest, ALongPathIsNotCutToAnotherFile) {
  vellum::testing::TTempDirectory root;
  std::ofstream(root.Path() / "a") << "x";
  // 300 bytes: a buffer of 256 would have cut it to a shorter name.
  std::string ccd = "/a" + std::string(298, 'b');
  EXPECT_EQ(FindRecordFile(root.Path().string(), ccd).Verdict, TRecordFile::Missing);
}

}  // namespace
}  // namespace kordal
