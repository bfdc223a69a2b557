#include "platform/file_mapping.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_folder_test.h"
#include "platform/file_faults.h"

namespace platform {
namespace {

using FileMappingTest = testing::FileFolderTest;

std::string Bytes(std::size_t n, char seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

class TOpenFile {
 public:
  explicit TOpenFile(const std::string& path) {
    bool readOnly = false;
    fd = FileOpen(path, TShareMode::Exclusive, readOnly, false);
  }
  ~TOpenFile() {
    view.Drop();
    FileClose(fd);
  }
  // What the view gives, or "none" when the caller would have to read the file.
  std::string Read(std::int64_t offset, std::int64_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    return view.ReadAt(fd, out.data(), count, offset) ? out : "none";
  }
  TFileDescriptor fd = kNoFile;
  TFileMapping view;
};

TEST_F(FileMappingTest, ReadsWhatTheFileHoldsAndNothingPastItsEnd) {
  const std::string content = Bytes(10000, 'a');
  Touch("f.dat", content);
  TOpenFile f(Name("f.dat"));
  ASSERT_GE(f.fd, 0);
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 1}, {0, 10000}, {4095, 2}, {9999, 1}, {5000, 4096}};
  for (auto [offset, count] : cases)
    EXPECT_EQ(f.Read(offset, count), content.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)))
        << offset << " " << count;
  EXPECT_EQ(f.view.Length(), 10000);
  // Past the end, partly or wholly, and a negative offset: read through the descriptor.
  EXPECT_EQ(f.Read(9999, 2), "none");
  EXPECT_EQ(f.Read(10000, 1), "none");
  EXPECT_EQ(f.Read(-1, 1), "none");
}

TEST_F(FileMappingTest, SeesWritesAndViewsAGrownFileAfterReadsPastItsEnd) {
  Touch("g.dat", Bytes(100, 'a'));
  TOpenFile f(Name("g.dat"));
  ASSERT_EQ(f.Read(0, 4), Bytes(4, 'a'));
  // A write through the descriptor is seen at once.
  ASSERT_EQ(FileWriteAt(f.fd, "WXYZ", 4, 10), 4);
  EXPECT_EQ(f.Read(10, 4), "WXYZ");
  // The file grows; bytes past the old view come from the descriptor until enough reads
  // there make the view anew.
  const std::string tail = Bytes(8000, 'k');
  ASSERT_EQ(FileWriteAt(f.fd, tail.data(), 8000, 100), 8000);
  int outside = 0;
  while (f.Read(100, 8000) == "none" && outside < 1000) ++outside;
  EXPECT_GT(outside, 0);
  EXPECT_LT(outside, 1000);
  EXPECT_EQ(f.Read(100, 8000), tail);
  EXPECT_EQ(f.view.Length(), 8100);
}

TEST_F(FileMappingTest, AnEmptyFileIsReadThroughItsDescriptor) {
  Touch("e.dat", "");
  TOpenFile f(Name("e.dat"));
  EXPECT_EQ(f.Read(0, 1), "none");
  EXPECT_EQ(f.view.Length(), 0);
}

// Another program cuts the file under the view: the read does not end the process, the
// caller is told to read the file itself, and the next view has the new size.
TEST_F(FileMappingTest, AFileCutUnderTheViewIsReadThroughItsDescriptor) {
  const std::string content = Bytes(3 * 4096, 'c');
  Touch("c.dat", content);
  TOpenFile f(Name("c.dat"));
  ASSERT_EQ(f.Read(0, 8), content.substr(0, 8));
  ASSERT_EQ(::truncate(Name("c.dat").c_str(), 4096), 0);
  EXPECT_EQ(f.Read(2 * 4096 + 10, 100), "none");
  std::vector<char> buffer(100);
  EXPECT_EQ(FileReadAt(f.fd, buffer.data(), 100, 2 * 4096 + 10), 0);
  EXPECT_EQ(f.Read(100, 8), content.substr(100, 8));
  EXPECT_EQ(f.view.Length(), 4096);
}

// Writes through the view land in the file as pwrite's do; one the view cannot take
// (past it, into a page that faulted, or while file faults are armed) is left to the
// descriptor.
TEST_F(FileMappingTest, WritesReachTheFileAndThoseItCannotTakeAreLeftToTheDescriptor) {
  const std::string content = Bytes(3 * 4096, 'w');
  Touch("w.dat", content);
  TOpenFile f(Name("w.dat"));
  f.view.SetWritable(true);
  ASSERT_TRUE(f.view.WriteAt(f.fd, "ABCD", 4, 5000));
  std::vector<char> back(4);
  ASSERT_EQ(FileReadAt(f.fd, back.data(), 4, 5000), 4);
  EXPECT_EQ(std::string(back.data(), 4), "ABCD");
  EXPECT_FALSE(f.view.WriteAt(f.fd, "EFGH", 4, 3 * 4096 - 2));  // partly past the view
  // Another program cuts the file: the write into the vanished page faults and is left
  // to the descriptor, which writes it where it belongs.
  ASSERT_EQ(::truncate(Name("w.dat").c_str(), 4096), 0);
  EXPECT_FALSE(f.view.WriteAt(f.fd, "IJKL", 4, 2 * 4096 + 8));
  ASSERT_EQ(FileWriteAt(f.fd, "IJKL", 4, 2 * 4096 + 8), 4);
  ASSERT_EQ(FileReadAt(f.fd, back.data(), 4, 2 * 4096 + 8), 4);
  EXPECT_EQ(std::string(back.data(), 4), "IJKL");
  TFaultPlan plan;
  plan.Countdown = 1000;
  ArmFileFault(plan);
  EXPECT_FALSE(f.view.WriteAt(f.fd, "MNOP", 4, 10));
  DisarmFileFault();
  EXPECT_TRUE(f.view.WriteAt(f.fd, "MNOP", 4, 10));
}

// A view made for reading only takes no writes.
TEST_F(FileMappingTest, AReadOnlyViewTakesNoWrites) {
  Touch("r.dat", Bytes(100, 'r'));
  TOpenFile f(Name("r.dat"));
  ASSERT_EQ(f.Read(0, 1), "r");
  EXPECT_FALSE(f.view.WriteAt(f.fd, "x", 1, 0));
}

// A bus error outside any view still ends the process.
TEST_F(FileMappingTest, OtherBusErrorsStillEndTheProcess) {
  Touch("o.dat", Bytes(2 * 4096, 'o'));
  {
    TOpenFile f(Name("o.dat"));
    ASSERT_EQ(f.Read(0, 1), "o");  // the handler is installed
  }
  EXPECT_DEATH(
      {
        int fd = ::open(Name("o.dat").c_str(), O_RDWR);
        auto* p = static_cast<volatile char*>(::mmap(nullptr, 2 * 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(fd, 0) != 0) ::_exit(0);
        char c = p[4096 + 1];
        (void)c;
        ::_exit(0);
      },
      "");
}

}  // namespace
}  // namespace platform
