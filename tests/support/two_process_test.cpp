// What a second process sees of this process's files, and the other way round.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "file_peer_client.h"
#include "file_test_support.h"
#include "support/file_handler.h"

namespace vellum {
namespace {

using testing::FileLayerTest;
using testing::RaisedCode;
using testing::TFilePeer;
using testing::ReadDiskFile;
using testing::WriteDiskFile;

// Runs a helper process beside the test, so that sharing and locking are tried across a real
// process boundary. Commands go to the peer as text, where the number after the verb picks one of
// its file handles, and the reply is compared as text.
class TwoProcessTest : public FileLayerTest {
 protected:
  // The file stays open until the returned handler is reset or leaves its scope. When Open raises,
  // the handler is freed on the way out, so a refused open leaves none behind.
  std::unique_ptr<TFileHandler> Opened(const std::string& name, bool exclusive) {
    auto h = std::make_unique<TFileHandler>();
    h->FileName = name;
    h->Exclusive = exclusive;
    h->Open();
    return h;
  }
  // Builds the reply the peer gives for an engine error, so that both processes can be checked
  // against the same codes.
  std::string Code(std::int32_t code) { return "error " + std::to_string(code); }
  TFilePeer peer_;
};

TEST_F(TwoProcessTest, ShareModesBetweenProcesses) {
  std::string name = dir_ / "SHARE.DAT";
  WriteDiskFile(name, "data");
  ASSERT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");

  auto shared = Opened(name, false);  // shared and shared go together
  // Closed before the exclusive attempt, so that the refusal can come just from the peer's handle
  // and not from this process's own.
  shared.reset();

  EXPECT_EQ(RaisedCode([&] { Opened(name, true); }), kErrAccessDenied);
  EXPECT_NE(GetEngineErrorMessage(kErrAccessDenied).find(name), std::string::npos);  // names the file

  ASSERT_EQ(peer_.Ask("close 0"), "ok");
  auto exclusive = Opened(name, true);
  EXPECT_EQ(peer_.Ask("open 1 " + name + " shared"), Code(kErrAccessDenied));
  EXPECT_EQ(peer_.Ask("open 1 " + name + " exclusive"), Code(kErrAccessDenied));
  EXPECT_EQ(peer_.Ask("create 1 " + name), Code(kErrAccessDenied));
  // Releasing the exclusive handle is what makes the same request from the peer succeed.
  exclusive.reset();
  EXPECT_EQ(peer_.Ask("open 1 " + name + " exclusive"), "ok readwrite");
}

TEST_F(TwoProcessTest, AByteLockOfOneProcessIsRefusedToTheOtherAndToASecondHandle) {
  std::string name = dir_ / "LOCK.DAT";
  WriteDiskFile(name, std::string(200, 'l'));
  ASSERT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");
  ASSERT_EQ(peer_.Ask("open 1 " + name + " shared"), "ok readwrite");
  auto mine = Opened(name, false);

  ASSERT_EQ(peer_.Ask("lock 0 100 10"), "ok");
  EXPECT_EQ(peer_.Ask("lock 1 105 1"), "refused");  // second handle of the holder
  EXPECT_EQ(peer_.Ask("lock 0 100 10"), "refused");  // the very same handle
  EXPECT_FALSE(mine->LockRange(109, 1, true));
  // Bytes 95 to 100 meet the peer's range 100 to 109 in one byte, which is enough to refuse. Byte
  // 110 lies just outside and can be locked.
  EXPECT_FALSE(mine->LockRange(95, 6, true));
  EXPECT_TRUE(mine->LockRange(110, 1, true));
  EXPECT_EQ(peer_.Ask("lock 0 110 1"), "refused");

  // Only an exact match unlocks, and then the range is free for others.
  EXPECT_EQ(peer_.Ask("unlock 0 100 5"), "refused");
  // The failed partial unlock must have left the whole range held.
  EXPECT_FALSE(mine->LockRange(100, 10, true));
  // Handle 0 took this lock and handle 1 releases it: within a process, the exact range decides
  // and not the handle.
  EXPECT_EQ(peer_.Ask("unlock 1 100 10"), "ok");
  EXPECT_TRUE(mine->LockRange(100, 10, true));
  EXPECT_EQ(peer_.Ask("lock 0 100 1"), "refused");
  EXPECT_TRUE(mine->LockRange(100, 10, false));
  EXPECT_EQ(peer_.Ask("lock 0 100 1"), "ok");
}

TEST_F(TwoProcessTest, LocksOfAKilledHolderAreReleased) {
  std::string name = dir_ / "KILL.DAT";
  WriteDiskFile(name, "k");
  // The holder is a peer of its own because it gets killed, while peer_ is still needed
  // afterwards.
  auto holder = std::make_unique<TFilePeer>();
  ASSERT_EQ(holder->Ask("open 0 " + name + " exclusive"), "ok readwrite");
  ASSERT_EQ(holder->Ask("lock 0 7 3"), "ok");
  // Shows that the holder's exclusive open is in force before the kill. Without this, the success
  // afterwards would prove nothing.
  EXPECT_EQ(RaisedCode([&] { Opened(name, false); }), kErrAccessDenied);
  holder->Kill();

  auto mine = Opened(name, false);
  // The file has one byte, so bytes 7 to 9 lie past its end. Locks do not need the bytes to exist.
  EXPECT_TRUE(mine->LockRange(7, 3, true));
  EXPECT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");
  EXPECT_EQ(peer_.Ask("lock 0 8 1"), "refused");
}

TEST_F(TwoProcessTest, LocksStayWhileAnotherHandleOfTheHolderCloses) {
  std::string name = dir_ / "STAY.DAT";
  WriteDiskFile(name, "s");
  ASSERT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");
  ASSERT_EQ(peer_.Ask("open 1 " + name + " shared"), "ok readwrite");
  ASSERT_EQ(peer_.Ask("lock 0 0 1"), "ok");
  ASSERT_EQ(peer_.Ask("close 1"), "ok");  // classic POSIX locks would vanish here
  auto mine = Opened(name, false);
  // Byte 0 was locked through handle 0, which is still open, so closing handle 1 must not have
  // freed it.
  EXPECT_FALSE(mine->LockRange(0, 1, true));
}

TEST_F(TwoProcessTest, DeleteAndRenameAreRefusedWhileAnotherProcessHasTheFileOpen) {
  std::string name = dir_ / "HELD.DAT";
  WriteDiskFile(name, "held");
  ASSERT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");
  // Delete and Rename work from the name alone, so this handler is not opened.
  TFileHandler h;
  h.FileName = name;
  EXPECT_EQ(RaisedCode([&] { h.Delete(); }), kErrAccessDenied);
  EXPECT_EQ(RaisedCode([&] { h.Rename(dir_ / "MOVED.DAT"); }), kErrAccessDenied);
  // A refused rename must leave the handler naming the old file, or later calls would go to a file
  // that does not exist.
  EXPECT_EQ(h.FileName, name);
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MOVED.DAT"));

  // And this process's open files are refused to the peer.
  ASSERT_EQ(peer_.Ask("close 0"), "ok");
  auto mine = Opened(name, false);
  EXPECT_EQ(peer_.Ask("delete " + name), Code(kErrAccessDenied));
  EXPECT_EQ(peer_.Ask("rename " + name + " " + (dir_ / "MOVED.DAT")), Code(kErrAccessDenied));
  // With the last open handle gone, the same rename from the peer now goes through.
  mine.reset();
  EXPECT_EQ(peer_.Ask("rename " + name + " " + (dir_ / "MOVED.DAT")), "ok");
  EXPECT_EQ(peer_.Ask("delete " + (dir_ / "moved.dat")), "ok");  // found without regard to case
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MOVED.DAT"));
}

TEST_F(TwoProcessTest, WritesOfOneProcessAreReadByTheOther) {
  std::string name = dir_ / "RW.DAT";
  WriteDiskFile(name, "..........");
  ASSERT_EQ(peer_.Ask("open 0 " + name + " shared"), "ok readwrite");
  auto mine = Opened(name, false);
  ASSERT_EQ(peer_.Ask("write 0 3 abc"), "ok");
  char text[3];
  mine->Seek(3, kSeekFromStart);
  ASSERT_EQ(mine->Read(text, 3, false), 3);
  EXPECT_EQ(std::string(text, 3), "abc");
  mine->Seek(8, kSeekFromStart);
  // There is no flush or close before the peer reads, so the write has to be visible to other
  // processes at once.
  mine->Write("XY", 2);
  // The file is now "...abc..XY". Five bytes are asked for at position 7 and three exist, so the
  // reply is short and not an error.
  EXPECT_EQ(peer_.Ask("read 0 7 5"), "ok .XY");
}

TEST_F(TwoProcessTest, APeerArmedToBlockStopsInsideTheChosenWriteAndCanBeKilledThere) {
  std::string name = dir_ / "KILLED.DAT";
  ASSERT_EQ(peer_.Ask("create 0 " + name), "ok");
  ASSERT_EQ(peer_.Ask("write 0 0 first"), "ok");
  // Counting starts when the fault is armed: "first" is already written, "second" is write 1 and
  // "third" is write 2, where the peer stops.
  ASSERT_EQ(peer_.Ask("fault write 2 block"), "ok");
  ASSERT_EQ(peer_.Ask("write 0 5 second"), "ok");
  // The second counted write tells the test where it stands and never happens.
  ASSERT_EQ(peer_.Ask("write 0 11 third"), "blocked write 2");
  peer_.Kill();
  std::string bytes = ReadDiskFile(name);
  EXPECT_EQ(bytes, "firstsecond");
}

TEST_F(TwoProcessTest, APeerArmedToFailReportsTheEngineErrorOfTheOperatingSystemsFailure) {
  std::string name = dir_ / "FULL.DAT";
  ASSERT_EQ(peer_.Ask("create 0 " + name), "ok");
  ASSERT_EQ(peer_.Ask("fault write 1 fail 28"), "ok");
  EXPECT_EQ(peer_.Ask("write 0 0 lost"), Code(kErrWrite));
  // The armed failure strikes once, so the same write at the same place now succeeds.
  EXPECT_EQ(peer_.Ask("write 0 0 kept"), "ok");
  EXPECT_EQ(peer_.Ask("fault lock 1 fail"), "ok");
  // A failing lock call looks like a range held by someone else: the reply is "refused" and not an
  // error code.
  EXPECT_EQ(peer_.Ask("lock 0 10 1"), "refused");
  EXPECT_EQ(peer_.Ask("lock 0 10 1"), "ok");
  // The peer answers the arming command itself with an error, so no seek is tried here.
  EXPECT_EQ(peer_.Ask("fault seek 1 fail"), "error 0");
}

}  // namespace
}  // namespace vellum
