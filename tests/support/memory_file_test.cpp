/*
 * Checks files that live in memory, mostly through handlers that create, open, read, write and
 * lock them, and at the end through the file list itself. Handlers that open one name in the
 * process share one file object with its bytes and locks, while positions belong to handle ids. A
 * file outlives its last handler unless it is temporary, so later steps can reopen what earlier
 * ones closed. Handlers raise errors; the list returns the codes negated.
 */
#include "support/memory_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "support/file_handler.h"
#include "support/file_list.h"

namespace vellum {
namespace {

using testing::FileLayerTest;
using testing::RaisedCode;

class MemoryFileTest : public FileLayerTest {
 protected:
  // A handler on an in-memory file, created or opened.
  static TFileHandler* Make(const std::string& name, bool create, bool exclusive = false, bool temporary = false) {
    // The caller owns the handler and deletes it to close the file. When creating or opening
    // fails, it is deleted here and the error passes on, so callers have nothing to free.
    auto* h = new TFileHandler;
    h->InMemory = true;
    h->FileName = name;
    h->Exclusive = exclusive;
    h->Temporary = temporary;
    try {
      if (create)
        h->CreateNew();
      else
        h->Open();
    } catch (...) {
      delete h;
      throw;
    }
    return h;
  }
};

TEST_F(MemoryFileTest, GrowsInBlocksReadsShortAtTheEndAndCutsOnEmptyWrite) {
  TFileHandler* h = Make("MEMORY\\T.DAT", true);
  std::vector<std::uint8_t> bytes(70000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(h->Write(bytes.data(), 70000), 70000);
  auto* file = static_cast<TMemoryFile*>(h->File());
  // Two blocks of 65535 bytes, as one is too small for 70000.
  EXPECT_EQ(file->Capacity(), 131070);
  EXPECT_EQ(h->GetFileSize(), 70000);

  std::uint8_t buffer[100] = {};
  h->Seek(69950, kSeekFromStart);
  // Only 50 bytes lie between 69950 and 70000; the last argument allows a short read, and without
  // it the next read raises an error.
  EXPECT_EQ(h->Read(buffer, 100, true), 50);
  EXPECT_EQ(std::memcmp(buffer, bytes.data() + 69950, 50), 0);
  EXPECT_EQ(RaisedCode([&] { h->Read(buffer, 100, false); }), kErrRead);  // at the end: 0 of 100

  h->Seek(10, kSeekFromStart);
  // Writing no bytes cuts the file at the current position, here 10.
  EXPECT_EQ(h->Write(nullptr, 0), 0);
  EXPECT_EQ(h->GetFileSize(), 10);
  EXPECT_EQ(file->Capacity(), 131070);  // never shrinks while the file has bytes
  h->Seek(0, kSeekFromStart);
  EXPECT_EQ(h->Write(nullptr, 0), 0);
  EXPECT_EQ(file->Capacity(), 0);  // a cut at 0 frees it
  delete h;
}

TEST_F(MemoryFileTest, KeepsItsContentsAfterTheLastCloseUnlessTemporary) {
  TFileHandler* h = Make("KEPT.DAT", true);
  h->Write("abcdef", 6);
  delete h;
  EXPECT_TRUE(FileExistsOrOpen("KEPT.DAT", true));
  EXPECT_FALSE(FileExistsOrOpen("KEPT.DAT", false));  // only in memory
  h = Make("kept.dat", false);
  char text[6];
  EXPECT_EQ(h->Read(text, 6, false), 6);
  EXPECT_EQ(std::string(text, 6), "abcdef");
  delete h;

  TFileHandler* t = Make("GONE.TMP", true, true, true);
  delete t;
  EXPECT_FALSE(FileExistsOrOpen("GONE.TMP", true));
  EXPECT_EQ(RaisedCode([] { delete Make("GONE.TMP", false); }), kErrInvalidPath);
}

TEST_F(MemoryFileTest, AGapOpenedPastTheEndReadsAsZerosAfterACut) {
  TFileHandler* h = Make("GAP.DAT", true);
  std::string full(100, 'x');
  h->Write(full.data(), 100);
  h->Seek(10, kSeekFromStart);
  h->Write(nullptr, 0);
  // Bytes 10 to 49 held x before the cut, so the write at 50 has to leave zeros there, not the old
  // bytes.
  h->Seek(50, kSeekFromStart);
  h->Write("y", 1);
  std::string back(51, '?');
  h->Seek(0, kSeekFromStart);
  ASSERT_EQ(h->Read(back.data(), 51, false), 51);
  EXPECT_EQ(back, std::string(10, 'x') + std::string(40, '\0') + "y");
  delete h;
}

TEST_F(MemoryFileTest, NothingIsWrittenBeforeTheStart) {
  TFileHandler* h = Make("NEG.DAT", true);
  h->Write("abc", 3);
  // From position 3, going back 5 gives -2. The seek accepts it; the write then raises an error
  // and the read returns 0 bytes.
  EXPECT_EQ(h->Seek(-5, kSeekFromCurrent), -2);
  EXPECT_EQ(RaisedCode([&] { h->Write("zz", 2); }), kErrWrite);
  char c;
  EXPECT_EQ(h->Read(&c, 1, true), 0);
  EXPECT_EQ(h->GetFileSize(), 3);
  delete h;
}

struct LockStep {
  bool lock;
  std::int32_t start, length;
  bool expected;
};

TEST_F(MemoryFileTest, LockTableRefusesAnyOverlapAndUnlocksOnlyAnExactMatch) {
  TFileHandler* a = Make("LOCKS.DAT", true);
  // The steps build on each other. The first lock covers 100 to 109, so 109 clashes and 110 does
  // not; 95 with length 6 reaches 100, with length 5 it stops at 99. Unlocking needs the same
  // start and length, and a second unlock finds nothing. Then 105 is free again.
  const LockStep steps[] = {
      {true, 100, 10, true},  {true, 109, 1, false},  {true, 110, 5, true},   {true, 95, 6, false},
      {true, 95, 5, true},    {true, 90, 30, false},  {false, 100, 5, false}, {false, 101, 10, false},
      {false, 100, 10, true}, {false, 100, 10, false}, {true, 105, 2, true},
  };
  for (const LockStep& s : steps)
    EXPECT_EQ(a->LockRange(s.start, s.length, s.lock), s.expected)
        << (s.lock ? "lock " : "unlock ") << s.start << "," << s.length;
  delete a;
}

TEST_F(MemoryFileTest, HandlersOfOneNameShareOneObjectWithinTheProcess) {
  TFileHandler* a = Make("SHARED.DAT", true);
  // Creating opens the file exclusively, so it is closed and opened again before a second handler
  // can join.
  delete a;
  a = Make("SHARED.DAT", false);
  TFileHandler* b = Make("  shared.DAT ", false);
  EXPECT_EQ(a->File(), b->File());
  EXPECT_EQ(a->Handle, 1);
  EXPECT_EQ(b->Handle, 2);
  EXPECT_EQ(RaisedCode([] { delete Make("SHARED.DAT", false, true); }), kErrAccessDenied);

  // Positions are per handle id; bytes and locks are shared.
  a->Write("hello", 5);
  char text[5];
  // The write moved only the position of a; b still stands at 0.
  EXPECT_EQ(b->Read(text, 5, false), 5);
  EXPECT_EQ(std::string(text, 5), "hello");
  EXPECT_TRUE(a->LockRange(0, 1, true));
  EXPECT_FALSE(b->LockRange(0, 1, true));
  // A lock is not tied to the handler that took it: b releases what a locked.
  EXPECT_TRUE(b->LockRange(0, 1, false));

  // After handle 1 of 2 closes, the next open gets id 2 again.
  delete a;
  TFileHandler* c = Make("SHARED.DAT", false);
  EXPECT_EQ(c->Handle, 2);
  delete b;
  delete c;

  TFileHandler* x = Make("SOLO.DAT", true);
  EXPECT_EQ(RaisedCode([] { delete Make("solo.dat", false); }), kErrAccessDenied);  // created exclusively
  delete x;
}

TEST_F(MemoryFileTest, ListOperationsOnNamesAndTheirFailures) {
  TFileList& list = *GlobalFileList;
  TAbstractFile* file = nullptr;
  EXPECT_EQ(list.CreateNewFile(".DAT", true, false, file), -kErrInvalidPath);
  EXPECT_EQ(list.CreateNewFile("DIR\\  .DAT", true, false, file), -kErrInvalidPath);
  bool readOnly = true;
  EXPECT_EQ(list.OpenFile("MISSING.DAT", true, file, readOnly, false, false), -kErrInvalidPath);
  EXPECT_EQ(list.RenameFile("MISSING.DAT", true, "X.DAT"), -kErrInvalidPath);
  EXPECT_EQ(list.DeleteFile("MISSING.DAT", true), -kErrInvalidPath);

  std::int32_t id = list.CreateNewFile("A.DAT", true, false, file);
  ASSERT_EQ(id, 1);
  TAbstractFile* refused = nullptr;
  EXPECT_EQ(list.CreateNewFile("a.dat", true, false, refused), -kErrAccessDenied);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(list.RenameFile("A.DAT", true, "B.DAT"), -kErrAccessDenied);
  EXPECT_EQ(list.DeleteFile("A.DAT", true), -kErrAccessDenied);
  EXPECT_EQ(list.CloseFile(file, false, id), -kErrInvalidPath);  // wrong kind
  // The file stays in the list under its name after this close, which lets the rename below find
  // it.
  EXPECT_EQ(list.CloseFile(file, true, id), 0);
  EXPECT_EQ(list.CloseFile(file, true, id), -kErrInvalidPath);  // no longer open

  TAbstractFile* other = nullptr;
  EXPECT_EQ(list.CloseFile(other, true, list.CreateNewFile("C.DAT", true, false, other)), 0);
  EXPECT_EQ(list.RenameFile("A.DAT", true, "c.dat"), -kErrTableExists);  // never two files of one name
  EXPECT_EQ(list.RenameFile("A.DAT", true, "B.DAT"), 0);
  EXPECT_FALSE(list.FileExists("A.DAT", true));
  EXPECT_TRUE(list.FileExists("b.dat", true));
  EXPECT_EQ(list.DeleteFile("B.DAT", true), 0);
  EXPECT_FALSE(list.FileExists("B.DAT", true));
}

}  // namespace
}  // namespace vellum
