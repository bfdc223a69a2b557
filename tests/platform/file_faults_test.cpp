/*
 * Arms fault plans against the platform file calls and checks which call is struck, what error it
 * leaves and whether the file is untouched. A plan names operations as bits, a countdown, an
 * action, an error number and whether it repeats; ArmFileFault puts it in force for the calls that
 * follow and DisarmFileFault ends it. The fixture supplies one open file for those calls, and its
 * destructor disarms before it closes. The last test needs no file: it turns command text into
 * plans and compares their fields.
 */
#include "platform/file_faults.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "file_folder_test.h"
#include "platform/file.h"
#include "platform/os_error.h"

namespace platform {
namespace {

class FileFaultsTest : public testing::FileFolderTest {
 protected:
  // The base class has already made the temporary folder, so Name is usable here. A failed create
  // leaves a negative descriptor, which the first test asserts against.
  FileFaultsTest() { fd_ = FileCreate(Name("a.dat"), false); }
  ~FileFaultsTest() override {
    // The plan is not bound to this descriptor or fixture, so a test that returns early from an
    // ASSERT would otherwise leave it armed for the close below and for later tests.
    DisarmFileFault();
    FileClose(fd_);
  }
  bool Write(std::int64_t at) { return FileWriteAt(fd_, "x", 1, at) == 1; }

  TFileDescriptor fd_ = kNoFile;
};

TEST_F(FileFaultsTest, EachOperationFailsWithItsUsualErrorAndTheNextCallSucceeds) {
  ASSERT_GE(fd_, 0);
  struct Case {
    TFileOperation Op;
    std::function<bool()> Call;
    std::uint32_t Error;
  };
  // These two files are for the delete and rename checks after the loop.
  Touch("b.dat", "b");
  Touch("c.dat", "c");
  const Case cases[] = {
      {TFileOperation::Create, [&] { TFileDescriptor fd = FileCreate(Name("new.dat"), false);
                                     FileClose(fd);
                                     return fd >= 0; }, kOSErrorIoDevice},
      {TFileOperation::Write, [&] { return Write(0); }, kOSErrorDiskFull},
      {TFileOperation::Write, [&] { return FileTruncate(fd_, 0); }, kOSErrorDiskFull},
      {TFileOperation::Flush, [&] { return FileFlush(fd_); }, kOSErrorIoDevice},
      {TFileOperation::Lock, [&] { return FileLockRange(fd_, 100, 1, true) && FileUnlockRange(fd_, 100, 1); },
       kOSErrorLockViolation},
      {TFileOperation::Unlock, [&] { FileLockRange(fd_, 200, 1, true);
                                     // The lock is taken first so that the unlock has a range to
                                     // release; only the unlock is named by the plan, so only it
                                     // is struck.
                                     return FileUnlockRange(fd_, 200, 1); }, kOSErrorGeneralFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileOperationName(c.Op)));
    TFaultPlan plan;
    // A plan of one bit leaves the other calls in a lambda alone. In the Lock case the struck lock
    // returns false and && skips the unlock.
    plan.Operations = FileOperationBit(c.Op);
    ArmFileFault(plan);
    EXPECT_FALSE(c.Call());
    EXPECT_EQ(GetLastOSError(), c.Error);
    EXPECT_EQ(FileFaultsStruck(), 1);
    // The first call locked the range and was refused its unlock. The one-shot plan is spent by
    // now, so this unlock goes through and the second call can lock the range again.
    if (c.Op == TFileOperation::Unlock) FileUnlockRange(fd_, 200, 1);
    EXPECT_TRUE(c.Call()) << "one-shot plans strike once";
  }
  // Delete and rename refuse and leave the file as it was.
  TFaultPlan plan;
  plan.Operations = FileOperationBit(TFileOperation::Delete) | FileOperationBit(TFileOperation::Rename);
  // An error number in the plan replaces the usual error of the operation; EACCES is then reported
  // as kOSErrorAccessDenied.
  plan.ErrorNumber = EACCES;
  // One plan has to refuse two calls, the delete and then the rename, so it must not end at the
  // first.
  plan.Repeat = true;
  ArmFileFault(plan);
  EXPECT_FALSE(FileDelete(Name("b.dat")));
  EXPECT_EQ(GetLastOSError(), kOSErrorAccessDenied);
  EXPECT_FALSE(FileRename(Name("c.dat"), Name("d.dat")));
  EXPECT_TRUE(FileExistsOnDisk(Name("b.dat")));
  EXPECT_TRUE(FileExistsOnDisk(Name("c.dat")));
  DisarmFileFault();
  EXPECT_TRUE(FileDelete(Name("b.dat")));
  EXPECT_TRUE(FileRename(Name("c.dat"), Name("d.dat")));
}

TEST_F(FileFaultsTest, TheCountdownStrikesTheNthCountedCallOnly) {
  TFaultPlan plan;
  plan.Operations = FileOperationBit(TFileOperation::Write);
  // The writes at 0 and 1 use up two counts, the write at 2 is the third and fails, and the write
  // at 3 passes because the plan does not repeat.
  plan.Countdown = 3;
  ArmFileFault(plan);
  EXPECT_TRUE(FileFlush(fd_)) << "flushes are not counted";
  EXPECT_TRUE(Write(0));
  EXPECT_TRUE(Write(1));
  EXPECT_FALSE(Write(2));
  EXPECT_TRUE(Write(3));
  char bytes[4] = {};
  // The write at 3 makes the file four bytes long, and the hole left at 2 reads as zero.
  ASSERT_EQ(FileReadAt(fd_, bytes, 4, 0), 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("xx\0x", 4)) << "the struck write wrote nothing";
}

TEST_F(FileFaultsTest, ARepeatingPlanFailsEveryCallFromTheStruckOne) {
  TFaultPlan plan;
  plan.Operations = FileOperationBit(TFileOperation::Write);
  plan.Countdown = 2;
  plan.Repeat = true;
  ArmFileFault(plan);
  EXPECT_TRUE(Write(0));
  EXPECT_FALSE(Write(1));
  EXPECT_FALSE(Write(1));
  EXPECT_EQ(FileFaultsStruck(), 2);
  DisarmFileFault();
  EXPECT_TRUE(Write(1));
}

TEST(FileFaultPlanTest, HelperCommandsReadAsPlans) {
  struct Case {
    // Rows for refused texts give only the text and false; their other fields are not compared.
    const char* Text = "";
    bool Valid = false;
    TFileOperations Operations = 0;
    std::int32_t Countdown = 0;
    TFaultAction Action = TFaultAction::Fail;
    int Error = 0;
    bool Repeat = false;
  };
  const TFileOperations writeFlush = FileOperationBit(TFileOperation::Write) | FileOperationBit(TFileOperation::Flush);
  const Case cases[] = {
      {"write 3 fail", true, FileOperationBit(TFileOperation::Write), 3, TFaultAction::Fail, 0, false},
      {"write,flush 2 block", true, writeFlush, 2, TFaultAction::Block, 0, false},
      {" all 1 fail 28 repeat", true, kAllFileOperations, 1, TFaultAction::Fail, 28, true},
      {"unlock 1 fail 37", true, FileOperationBit(TFileOperation::Unlock), 1, TFaultAction::Fail, 37, false},
      {"write 0 fail", false},
      {"seek 1 fail", false},
      {"write 1 stop", false},
      {"write 1 block now", false},
      {"write x fail", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TFaultPlan plan;
    // An ASSERT, because the fields of a plan mean nothing once the parser's answer is not the
    // expected one.
    ASSERT_EQ(ParseFaultPlan(c.Text, plan), c.Valid);
    if (!c.Valid) continue;
    EXPECT_EQ(plan.Operations, c.Operations);
    EXPECT_EQ(plan.Countdown, c.Countdown);
    EXPECT_EQ(plan.Action, c.Action);
    EXPECT_EQ(plan.ErrorNumber, c.Error);
    EXPECT_EQ(plan.Repeat, c.Repeat);
  }
}

}  // namespace
}  // namespace platform
