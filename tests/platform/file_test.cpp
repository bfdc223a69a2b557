/*
 * Runs the platform file calls against real files in a temporary folder and checks both their
 * results and the error number that GetLastOSError gives after a refusal. The sharing tests open
 * one file several times in the same process and expect the opens to conflict as if they were
 * strangers. The rest cover read-only files, directories, renames within and across file systems,
 * and reads and writes at offsets. Descriptors are closed by the tests themselves, while the
 * fixture removes the folder.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "file_folder_test.h"
#include "platform/os_error.h"

namespace platform {
namespace {

using FileTest = testing::FileFolderTest;

TEST(OSErrorTest, ErrnoValuesMapToTheOriginalNumbers) {
  // Most errno values here have a number of their own; EPROTO shows the fallback, the general
  // failure.
  const std::pair<int, std::uint32_t> cases[] = {
      {ENOENT, kOSErrorFileNotFound},  {ENOTDIR, kOSErrorPathNotFound},      {EMFILE, kOSErrorTooManyOpenFiles},
      {EACCES, kOSErrorAccessDenied},  {EWOULDBLOCK, kOSErrorSharingViolation}, {EBADF, kOSErrorInvalidHandle},
      {ENOMEM, kOSErrorNotEnoughMemory}, {EXDEV, kOSErrorNotSameDevice},    {EEXIST, kOSErrorFileExists},
      {ENAMETOOLONG, kOSErrorFileNameTooLong}, {EPROTO, kOSErrorGeneralFailure},
  };
  for (auto [error, expected] : cases) EXPECT_EQ(OSErrorFromErrno(error), expected) << error;
}

TEST_F(FileTest, ShareLocksConflictBetweenOpensOfTheSameFile) {
  Touch("s.dat");
  bool readOnly = false;
  TFileDescriptor a = FileOpen(Name("s.dat"), TShareMode::Shared, readOnly, false);
  TFileDescriptor b = FileOpen(Name("s.dat"), TShareMode::Shared, readOnly, false);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Two shared opens get along, but an exclusive one needs the file to itself, even against opens
  // of its own process.
  EXPECT_EQ(FileOpen(Name("s.dat"), TShareMode::Exclusive, readOnly, false), kNoFile);
  EXPECT_EQ(GetLastOSError(), kOSErrorSharingViolation);
  EXPECT_EQ(FileCreate(Name("s.dat"), false), kNoFile);  // and nothing was truncated
  // Touch wrote one byte, so a size of 1 proves that the refused create did not empty the file.
  EXPECT_EQ(FileSize(a), 1);
  EXPECT_FALSE(FileDelete(Name("s.dat")));
  EXPECT_EQ(GetLastOSError(), kOSErrorSharingViolation);
  // Rename and delete are refused while a and b are open and succeed once both are closed.
  EXPECT_FALSE(FileRename(Name("s.dat"), Name("t.dat")));
  FileClose(a);
  FileClose(b);
  EXPECT_TRUE(FileRename(Name("s.dat"), Name("t.dat")));
  EXPECT_TRUE(FileDelete(Name("t.dat")));
  EXPECT_FALSE(FileExistsOnDisk(Name("t.dat")));
}

TEST_F(FileTest, RangeLocksOfDifferentOpensConflictAndNeedTheExactRangeToGo) {
  Touch("l.dat");
  bool readOnly = false;
  TFileDescriptor a = FileOpen(Name("l.dat"), TShareMode::Shared, readOnly, false);
  TFileDescriptor b = FileOpen(Name("l.dat"), TShareMode::Shared, readOnly, false);
  // The lock covers bytes 10 to 14. That is why b is refused byte 14 but gets byte 15, and why the
  // whole range is free for b only after a unlocks it.
  EXPECT_TRUE(FileLockRange(a, 10, 5, true));
  EXPECT_FALSE(FileLockRange(b, 14, 1, true));
  EXPECT_EQ(GetLastOSError(), kOSErrorLockViolation);
  EXPECT_TRUE(FileLockRange(b, 15, 1, true));
  EXPECT_TRUE(FileUnlockRange(a, 10, 5));
  EXPECT_TRUE(FileLockRange(b, 10, 5, true));
  FileClose(a);
  FileClose(b);
}

TEST_F(FileTest, ReadOnlyFilesOpenForReadingOnlyAndAreNotDeleted) {
  Touch("r.dat", "abc");
  ::chmod(Name("r.dat").c_str(), 0444);
  bool readOnly = false;
  ASSERT_TRUE(FileIsReadOnly(Name("r.dat"), readOnly));
  EXPECT_TRUE(readOnly);
  // readOnly is true from the query above, so the open succeeds without write access and the write
  // below returns -1.
  TFileDescriptor fd = FileOpen(Name("r.dat"), TShareMode::Shared, readOnly, false);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FileWriteAt(fd, "z", 1, 0), -1);
  EXPECT_TRUE(FileLockRange(fd, 0, 1, false));
  FileClose(fd);
  EXPECT_FALSE(FileDelete(Name("r.dat")));
  EXPECT_EQ(GetLastOSError(), kOSErrorAccessDenied);
  EXPECT_FALSE(FileIsReadOnly(Name("none.dat"), readOnly));
  EXPECT_EQ(GetLastOSError(), kOSErrorFileNotFound);
}

TEST_F(FileTest, RenameNeverReplacesAndADirectoryIsNotOpenedAsAFile) {
  Touch("a.dat", "a");
  Touch("b.dat", "b");
  EXPECT_FALSE(FileRename(Name("a.dat"), Name("b.dat")));
  EXPECT_EQ(GetLastOSError(), kOSErrorFileExists);
  std::filesystem::create_directory(dir_ / "folder");
  bool readOnly = false;
  EXPECT_EQ(FileOpen(Name("folder"), TShareMode::Shared, readOnly, false), kNoFile);
  EXPECT_EQ(GetLastOSError(), kOSErrorAccessDenied);
  // A directory does not count as a file on disk, although the name exists.
  EXPECT_FALSE(FileExistsOnDisk(Name("folder")));
}

TEST_F(FileTest, RenameAcrossFileSystemsCopiesAndStillNeverReplaces) {
  struct stat here {}, there {};
  // Different st_dev values mean two file systems, where a plain rename fails with EXDEV and the
  // data has to be copied. Without such a pair the test would prove nothing, so it is skipped.
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  // mkdtemp writes the chosen name over the X characters, so it needs a buffer it may change.
  std::string pattern = "/dev/shm/vellum-file-XXXXXX";
  std::filesystem::path other = ::mkdtemp(pattern.data());
  Touch("m.dat", std::string(100000, 'm'));
  ::chmod(Name("m.dat").c_str(), 0640);
  std::string target = (other / "m.dat").string();
  EXPECT_TRUE(FileRename(Name("m.dat"), target));
  EXPECT_FALSE(FileExistsOnDisk(Name("m.dat")));
  EXPECT_EQ(std::filesystem::file_size(target), 100000u);
  struct stat moved {};
  ::stat(target.c_str(), &moved);
  // The copy must carry the permission bits along, not just the bytes.
  EXPECT_EQ(moved.st_mode & 0777, 0640u);
  Touch("n.dat", "n");
  EXPECT_FALSE(FileRename(Name("n.dat"), target));
  EXPECT_EQ(GetLastOSError(), kOSErrorFileExists);
  // A refused move must leave the source where it was.
  EXPECT_TRUE(FileExistsOnDisk(Name("n.dat")));
  // This folder lies outside dir_, so the fixture does not remove it.
  std::filesystem::remove_all(other);
}

TEST_F(FileTest, ReadsAndWritesAtOffsetsAndTruncates) {
  TFileDescriptor fd = FileCreate(Name("w.dat"), false);
  ASSERT_GE(fd, 0);
  // Five bytes at offset 3 make the file 3 + 5 = 8 bytes long, and the three bytes skipped read as
  // zeros.
  EXPECT_EQ(FileWriteAt(fd, "hello", 5, 3), 5);
  EXPECT_EQ(FileSize(fd), 8);
  char text[8];
  EXPECT_EQ(FileReadAt(fd, text, 8, 0), 8);
  EXPECT_EQ(std::string(text, 8), std::string("\0\0\0hello", 8));
  // Only bytes 6 and 7 exist, so a read of eight there returns 2 rather than failing.
  EXPECT_EQ(FileReadAt(fd, text, 8, 6), 2);
  EXPECT_TRUE(FileTruncate(fd, 4));
  EXPECT_TRUE(FileFlush(fd));
  EXPECT_EQ(FileSize(fd), 4);
  FileClose(fd);
}

}  // namespace
}  // namespace platform
