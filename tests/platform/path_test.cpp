/*
 * Splits and normalizes path texts that mix both separators and drive prefixes, then resolves such
 * names to the real files on a file system that heeds case. The text functions need no files; the
 * resolution tests build small trees in a temporary folder that goes away with its object.
 * Resolution goes component by component and, when it fails, the tests read the reason from
 * GetLastOSError.
 */
#include "platform/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/os_error.h"

namespace platform {
namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-path-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    // The temporary directory may be reached through a symbolic link, while the current directory
    // is reported by its real path; without this the comparisons in the last test could differ.
    path_ = std::filesystem::canonical(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Touch(const std::string& name) { std::ofstream(name) << "x"; }

struct SplitCase {
  const char* path;
  const char* normalized;
  const char* file;
  const char* directory;
};

TEST(PathTest, BothSeparatorsSplitAndADrivePrefixIsDropped) {
  const SplitCase cases[] = {
      {"C:\\data\\KORDAL01.DAT", "/data/KORDAL01.DAT", "KORDAL01.DAT", "C:\\data\\"},
      {"/data/x.dat", "/data/x.dat", "x.dat", "/data/"},
      {"d:x.dat", "x.dat", "x.dat", ""},
      {"dezuri\\sub/x.dat", "dezuri/sub/x.dat", "x.dat", "dezuri\\sub/"},
      {"x.dat", "x.dat", "x.dat", ""},
      {"dir\\", "dir/", "", "dir\\"},
  };
  // Only NormalizePath rewrites separators and drops the drive; the two parts keep the caller's
  // spelling. For d:x.dat the directory is empty, so joining the parts does not bring the drive
  // back.
  for (const SplitCase& c : cases) {
    EXPECT_EQ(NormalizePath(c.path), c.normalized) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
  }
  EXPECT_EQ(AddTrailingSeparator("dir"), "dir/");
  EXPECT_EQ(AddTrailingSeparator("dir\\"), "dir\\");
  // An empty path stays empty, as a separator would turn it into the root.
  EXPECT_EQ(AddTrailingSeparator(""), "");
}

TEST(PathTest, ResolutionFindsEachComponentWithoutRegardToCase) {
  TempFolder dir;
  std::filesystem::create_directories(dir.Path() / "Dezuri" / "tabulky");
  Touch(dir / "Dezuri/tabulky/kordal01.dat");
  // A longer name that starts the same way must not be taken for a match.
  Touch(dir / "Dezuri/tabulky/KORDAL01.DAT.bak");
  std::string resolved;
  ASSERT_TRUE(ResolveFileName(dir / "DEZURI\\Tabulky\\KORDAL01.DAT", resolved));
  EXPECT_EQ(resolved, dir / "Dezuri/tabulky/kordal01.dat");
  ASSERT_TRUE(ResolveFileName(dir / "dezuri/TABULKY/New.Dat", resolved));
  EXPECT_EQ(resolved, dir / "Dezuri/tabulky/New.Dat");  // a new file keeps its case
  // The .. does not cancel x on paper: x has to exist before it can be left again.
  EXPECT_FALSE(ResolveFileName(dir / "dezuri/./x/../tabulky/kordal01.dat", resolved));
  EXPECT_EQ(GetLastOSError(), kOSErrorPathNotFound);  // x does not exist
  ASSERT_TRUE(ResolveFileName(dir / "dezuri/tabulky/../TABULKY/./Kordal01.dat", resolved));
  EXPECT_EQ(resolved, dir / "Dezuri/tabulky/kordal01.dat");
  EXPECT_FALSE(ResolveFileName(dir / "missing/x.dat", resolved));
  EXPECT_EQ(GetLastOSError(), kOSErrorPathNotFound);
  EXPECT_FALSE(ResolveFileName("", resolved));
}

TEST(PathTest, AnExactNameWinsAndAmongCaseVariantsTheChoiceIsStable) {
  TempFolder dir;
  Touch(dir / "b.DAT");
  Touch(dir / "B.dat");
  Touch(dir / "B.DAT");
  std::string resolved;
  ASSERT_TRUE(ResolveFileName(dir / "B.DAT", resolved));
  EXPECT_EQ(resolved, dir / "B.DAT");
  // No file has exactly this name, so all three match by case alone. Capitals sort before small
  // letters, which makes B.DAT the smallest.
  ASSERT_TRUE(ResolveFileName(dir / "b.dat", resolved));
  EXPECT_EQ(resolved, dir / "B.DAT");  // the smallest of the names that match
}

TEST(PathTest, RelativeNamesResolveAgainstTheCurrentDirectory) {
  TempFolder dir;
  Touch(dir / "rel.dat");
  std::string before = GetCurrentDirectory();
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  std::string resolved;
  // The results are gathered first and tested after the change back, so that a failed ASSERT
  // cannot leave the process in a folder about to be removed.
  bool ok = ResolveFileName("REL.DAT", resolved);
  std::string current = GetCurrentDirectory();
  std::string real = GetRealPath(".\\");
  ASSERT_EQ(::chdir(before.c_str()), 0);
  ASSERT_TRUE(ok);
  EXPECT_EQ(resolved, dir / "rel.dat");
  EXPECT_EQ(current, dir.Path().string() + "/");
  EXPECT_EQ(real, dir.Path().string() + "/");
}

}  // namespace
}  // namespace platform
