#include "support/physical_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "support/file_handler.h"
#include "support/file_list.h"

namespace vellum {
namespace {

using namespace vellum::testing;  // the file-layer test helpers

class PhysicalFileTest : public FileLayerTest {
 protected:
  std::unique_ptr<TFileHandler> Handler(const std::string& name, bool exclusive = false, bool temporary = false) {
    auto h = std::make_unique<TFileHandler>();
    h->FileName = name;
    h->Exclusive = exclusive;
    h->Temporary = temporary;
    return h;
  }
  std::unique_ptr<TFileHandler> Opened(const std::string& name, bool exclusive = false) {
    auto h = Handler(name, exclusive);
    h->Open();
    return h;
  }
  std::unique_ptr<TFileHandler> Created(const std::string& name, bool temporary = false) {
    auto h = Handler(name, false, temporary);
    h->CreateNew();
    return h;
  }
  std::size_t FilesInDirectory() const {
    std::size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir_.Path())) n += entry.is_regular_file();
    return n;
  }
};

TEST_F(PhysicalFileTest, WritesAndReadsAtPositionsAndCutsTheFile) {
  auto h = Created(dir_ / "T.DAT");
  EXPECT_TRUE(h->Opened);
  EXPECT_EQ(h->Handle, 1);
  EXPECT_EQ(h->Write("0123456789", 10), 10);
  EXPECT_EQ(h->Seek(4, kSeekFromStart), 4);
  EXPECT_EQ(h->Write("ab", 2), 2);
  EXPECT_EQ(h->Seek(0, kSeekFromCurrent), 6);
  EXPECT_EQ(h->GetFileSize(), 10);
  EXPECT_EQ(h->Seek(0, kSeekFromCurrent), 6);  // the size leaves the position alone
  h->Flush();
  EXPECT_EQ(ReadDiskFile(dir_ / "T.DAT"), "0123ab6789");

  char text[8] = {};
  h->Seek(7, kSeekFromStart);
  EXPECT_EQ(h->Read(text, 8, true), 3);
  EXPECT_EQ(std::string(text, 3), "789");
  h->Seek(7, kSeekFromStart);
  EXPECT_EQ(RaisedCode([&] { h->Read(text, 8, false); }), kErrRead);

  h->Seek(3, kSeekFromStart);
  EXPECT_EQ(h->Write(nullptr, 0), 0);
  EXPECT_EQ(h->GetFileSize(), 3);
  EXPECT_EQ(h->Seek(-4, kSeekFromCurrent), -1);  // before the start: refused, position kept
  EXPECT_EQ(h->Seek(0, kSeekFromCurrent), 3);
  h->Close();
  EXPECT_FALSE(h->Opened);
  EXPECT_EQ(GlobalFileList->Count(), 0);  // a physical object goes with its last close
  EXPECT_EQ(ReadDiskFile(dir_ / "T.DAT"), "012");
}

TEST_F(PhysicalFileTest, SharedOpensShareOneObjectAndExclusiveIsRefused) {
  WriteDiskFile(dir_ / "S.DAT", "shared");
  auto a = Opened(dir_ / "S.DAT");
  auto b = Opened(dir_ / "S.DAT");
  EXPECT_EQ(a->Handle, 1);
  EXPECT_EQ(b->Handle, 2);
  EXPECT_EQ(a->File(), b->File());
  EXPECT_FALSE(a->ReadOnly);
  EXPECT_EQ(RaisedCode([&] { Opened(dir_ / "S.DAT", true); }), kErrAccessDenied);
  EXPECT_NE(GetEngineErrorMessage(kErrAccessDenied).find(dir_ / "S.DAT"), std::string::npos);

  // One descriptor and one position for all handles of the process.
  char c;
  a->Seek(2, kSeekFromStart);
  b->Read(&c, 1, false);
  EXPECT_EQ(c, 'a');

  a.reset();
  b.reset();
  auto x = Opened(dir_ / "S.DAT", true);
  EXPECT_EQ(RaisedCode([&] { Opened(dir_ / "S.DAT"); }), kErrAccessDenied);
}

// An exclusive file is read through a view of it in memory: what it reads must stay what
// the file holds through writes, growth, its own cut and one by another program, and the
// view must not keep the file (and its share lock) after the close.
TEST_F(PhysicalFileTest, AnExclusiveFileReadsWhatItHoldsThroughWritesAndCuts) {
  WriteDiskFile(dir_ / "X.DAT", std::string(10000, 'x'));
  auto h = Opened(dir_ / "X.DAT", true);
  char text[16] = {};
  auto readAt = [&](std::int32_t at, std::int32_t count) {
    h->Seek(at, kSeekFromStart);
    std::int32_t n = h->Read(text, count, true);
    return std::string(text, static_cast<std::size_t>(n));
  };
  EXPECT_EQ(readAt(9990, 4), "xxxx");
  h->Seek(9990, kSeekFromStart);
  h->Write("abcd", 4);
  EXPECT_EQ(readAt(9990, 4), "abcd");
  EXPECT_EQ(h->Seek(0, kSeekFromCurrent), 9994);  // the position moves as with a read
  h->Seek(10000, kSeekFromStart);
  h->Write("tail", 4);  // past the view
  EXPECT_EQ(readAt(9998, 6), "xxtail");
  h->Seek(5000, kSeekFromStart);
  h->Write(nullptr, 0);  // its own cut
  EXPECT_EQ(readAt(4998, 6), "xx");
  // Another program's cut. (The rest of the last page past the new end reads as zeros,
  // as if that program had overwritten it; the pages past it are gone.)
  ASSERT_EQ(::truncate((dir_ / "X.DAT").c_str(), 100), 0);
  EXPECT_EQ(readAt(4500, 4), "");
  EXPECT_EQ(RaisedCode([&] { h->Read(text, 4, false); }), kErrRead);
  EXPECT_EQ(readAt(96, 8), "xxxx");
  h->Close();
  auto shared = Opened(dir_ / "X.DAT");  // the share lock went with the close
  EXPECT_TRUE(shared->Opened);
}

TEST_F(PhysicalFileTest, AFileWithoutWritePermissionOpensReadOnly) {
  WriteDiskFile(dir_ / "RO.DAT", "fixed");
  ::chmod((dir_ / "RO.DAT").c_str(), 0444);
  auto h = Opened(dir_ / "RO.DAT");
  EXPECT_TRUE(h->ReadOnly);
  EXPECT_TRUE(h->File()->ReadOnly);
  char text[5];
  EXPECT_EQ(h->Read(text, 5, false), 5);
  EXPECT_EQ(RaisedCode([&] { h->Write("x", 1); }), kErrWrite);
  EXPECT_TRUE(h->LockRange(0, 1, true));  // locks work on read-only files too
  EXPECT_TRUE(h->LockRange(0, 1, false));
  h.reset();
  EXPECT_EQ(RaisedCode([&] { Handler(dir_ / "RO.DAT")->Delete(); }), kErrAccessDenied);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "RO.DAT"));
}

TEST_F(PhysicalFileTest, ByteLocksRefuseOverlapEvenThroughTheSameHandle) {
  auto a = Created(dir_ / "L.DAT");
  a->Close();
  a = Opened(dir_ / "L.DAT");
  auto b = Opened(dir_ / "L.DAT");
  EXPECT_TRUE(a->LockRange(100, 10, true));
  EXPECT_FALSE(a->LockRange(100, 10, true));  // the same range, the same handle
  EXPECT_FALSE(a->LockRange(109, 1, true));
  EXPECT_FALSE(b->LockRange(105, 1, true));
  EXPECT_TRUE(b->LockRange(110, 5, true));
  EXPECT_FALSE(a->LockRange(100, 5, false));  // only an exact match unlocks
  EXPECT_TRUE(b->LockRange(100, 10, false));  // whoever locked it
  EXPECT_TRUE(a->LockRange(104, 2, true));
  EXPECT_FALSE(a->LockRange(200, 0, true));  // a zero length would lock to the end of the file
  EXPECT_FALSE(a->LockRange(-1, 2, true));
  EXPECT_FALSE(a->LockRange(INT32_MAX, 2, true));
}

TEST_F(PhysicalFileTest, AFullNameTooLongIsAnInvalidPathNotCut) {
  std::string longName = dir_ / (std::string(300 - dir_.Path().string().size(), 'n') + ".DAT");
  EXPECT_EQ(RaisedCode([&] { Created(longName); }), kErrInvalidPath);
  EXPECT_EQ(RaisedCode([&] { Opened(longName); }), kErrInvalidPath);
  EXPECT_EQ(FilesInDirectory(), 0u);
  // Exactly 255 characters are still fine.
  std::string longest = dir_ / std::string(255 - dir_.Path().string().size() - 1, 'm');
  ASSERT_EQ(longest.size(), 255u);
  EXPECT_EQ(RaisedCode([&] { Created(longest); }), 0);
}

TEST_F(PhysicalFileTest, TemporaryFilesAreCreatedExclusivelyAndDeletedAtTheirLastClose) {
  WriteDiskFile(dir_ / "12345.TMP", "taken");
  EXPECT_EQ(RaisedCode([&] { Created(dir_ / "12345.TMP", true); }), kErrTableExists);
  EXPECT_EQ(ReadDiskFile(dir_ / "12345.TMP"), "taken");

  auto t = Created(dir_ / "12346.TMP", true);
  t->Write("run", 3);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "12346.TMP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  t->Close();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "12346.TMP"));  // survives until opened again

  auto again = Handler(dir_ / "12346.TMP", true, true);
  again->Open();
  auto second = Handler(dir_ / "12346.TMP", false, true);
  EXPECT_EQ(RaisedCode([&] { second->Open(); }), kErrAccessDenied);
  again->Close();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "12346.TMP"));

  // A symbolic link in place of a temporary name is never followed.
  std::filesystem::create_symlink(dir_ / "target", dir_ / "12347.TMP");
  EXPECT_NE(RaisedCode([&] { Created(dir_ / "12347.TMP", true); }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "target"));
}

}  // namespace
}  // namespace vellum
