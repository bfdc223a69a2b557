// The list of open files on disk: names and their resolution, copies, delete and rename.
#include "support/file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "file_test_support.h"
#include "support/file_handler.h"
#include "support/memory_file.h"
#include "support/physical_file.h"

namespace vellum {
namespace {

using namespace vellum::testing;  // the file-layer test helpers

class FileListTest : public FileLayerTest {
 protected:
  // Only fills in the name and the kind of file; nothing is opened. Delete and Rename are tested
  // on such a handler, because they refuse a file that is open.
  std::unique_ptr<TFileHandler> Handler(const std::string& name, bool inMemory = false) {
    auto h = std::make_unique<TFileHandler>();
    h->FileName = name;
    h->InMemory = inMemory;
    return h;
  }
  std::unique_ptr<TFileHandler> Opened(const std::string& name, bool exclusive = false, bool inMemory = false) {
    auto h = Handler(name, inMemory);
    h->Exclusive = exclusive;
    h->Open();
    return h;
  }
  // The handler comes back open and ready for writing at the start of an empty file.
  std::unique_ptr<TFileHandler> Created(const std::string& name, bool inMemory = false) {
    auto h = Handler(name, inMemory);
    h->CreateNew();
    return h;
  }
  std::vector<std::string> DiskNames(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory iterator gives no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileListTest, ANameThatDoesNotExistAsWrittenIsFoundWithoutRegardToCase) {
  WriteDiskFile(dir_ / "t.dat", "lower");
  auto h = Opened(dir_ / "T.DAT");
  char text[5];
  EXPECT_EQ(h->Read(text, 5, false), 5);
  EXPECT_EQ(std::string(text, 5), "lower");
  h->Close();

  // Creating it again writes the same file: no second file appears.
  h = Created(dir_ / "T.DAT");
  h->Write("upper", 5);
  h->Close();
  EXPECT_EQ(DiskNames(dir_.Path()), std::vector<std::string>{"t.dat"});
  EXPECT_EQ(ReadDiskFile(dir_ / "t.dat"), "upper");

  // A new file takes the case given.
  Created(dir_ / "New.Dat");
  EXPECT_EQ(DiskNames(dir_.Path()), (std::vector<std::string>{"New.Dat", "t.dat"}));
}

TEST_F(FileListTest, DirectoriesResolveComponentByComponentWithEitherSeparator) {
  std::filesystem::create_directories(dir_.Path() / "Data" / "sub");
  WriteDiskFile(dir_ / "Data/sub/KORDAL01.dat", "k");
  // A Windows-style path over a real folder: the drive letter has to be dropped, both separators
  // accepted, and each component matched without regard to case.
  std::string windows = "C:" + dir_.Path().string() + "\\DATA\\SUB\\kordal01.DAT";
  auto h = Opened(windows);
  EXPECT_EQ(h->File()->FileName, dir_ / "Data/sub/KORDAL01.dat");  // registered under the resolved name
  EXPECT_EQ(RaisedCode([&] { Opened(dir_ / "Nowhere/x.dat"); }), kErrInvalidPath);
  // Creating a file does not create the folders above it.
  EXPECT_EQ(RaisedCode([&] { Created(dir_ / "Nowhere/x.dat"); }), kErrInvalidPath);
  EXPECT_EQ(RaisedCode([&] { Opened(dir_ / "Data/missing.dat"); }), kErrInvalidPath);
}

TEST_F(FileListTest, PhysicalFilesAreRegisteredUnderTheirResolvedName) {
  WriteDiskFile(dir_ / "t.dat", "x");
  // The link points back to its own folder, so link/./T.DAT is a third spelling of the same file.
  std::filesystem::create_directory_symlink(dir_.Path(), dir_.Path() / "link");
  auto a = Opened(dir_ / "t.dat");
  auto b = Opened(dir_ / "T.DAT");
  auto c = Opened(dir_ / "link/./T.DAT");
  EXPECT_EQ(a->File(), b->File());
  EXPECT_EQ(a->File(), c->File());
  // The third open of the one physical file gets its third handle.
  EXPECT_EQ(c->Handle, 3);
  // The list counts physical files, not the handlers that share them.
  EXPECT_EQ(GlobalFileList->Count(), 1);

  // Folders that differ only in case are different folders here.
  std::filesystem::create_directory(dir_.Path() / "A");
  std::filesystem::create_directory(dir_.Path() / "a");
  WriteDiskFile(dir_ / "A/f.dat", "upper");
  WriteDiskFile(dir_ / "a/f.dat", "lower");
  // Both opens are exclusive, so the second would be refused if the two folders were taken for
  // one.
  auto upper = Opened(dir_ / "A/f.dat", true);
  auto lower = Opened(dir_ / "a/f.dat", true);
  EXPECT_NE(upper->File(), lower->File());
}

TEST_F(FileListTest, CopyToMakesAnIdenticalFileReadingToTheFirstShortBlock) {
  // A file of exactly one block reads one full block and one empty block.
  struct TCountingFile : TMemoryFile {
    using TMemoryFile::TMemoryFile;
    std::int32_t Read(std::int32_t id, void* buffer, std::int32_t count) override {
      ++reads;
      return TMemoryFile::Read(id, buffer, count);
    }
    int reads = 0;
  } source("SOURCE");
  std::int32_t id = source.CreateNew();
  std::string bytes(65535, '\0');
  // The pattern repeats every 251 bytes, so bytes that land at a wrong offset show up in the
  // comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  source.Write(id, bytes.data(), 65535);
  // No seek comes before the copy, although the write has just ended at byte 65535; CopyToFile has
  // to go to the start itself.
  EXPECT_EQ(GlobalFileList->CopyToFile(&source, id, dir_ / "COPY.DAT", false), 0);
  // A read of 65535 bytes is a full block and does not prove the end; the second read returns 0,
  // which is short and stops the loop.
  EXPECT_EQ(source.reads, 2);
  EXPECT_EQ(ReadDiskFile(dir_ / "COPY.DAT"), bytes);
  EXPECT_EQ(GlobalFileList->Count(), 0);  // the destination is closed again

  // Copying over an existing, longer file leaves exactly the copy.
  WriteDiskFile(dir_ / "LONG.DAT", std::string(100000, 'z'));
  EXPECT_EQ(GlobalFileList->CopyToFile(&source, id, dir_ / "LONG.DAT", false), 0);
  EXPECT_EQ(ReadDiskFile(dir_ / "LONG.DAT"), bytes);
}

TEST_F(FileListTest, ACopyWhoseReadFailsReportsAReadError) {
  struct TFailingFile : TMemoryFile {
    using TMemoryFile::TMemoryFile;
    std::int32_t Read(std::int32_t, void*, std::int32_t) override { return -1; }
  } source("BROKEN");
  std::int32_t id = source.CreateNew();
  // The list reports failure as the negated error code, where the handler's methods raise an
  // exception.
  EXPECT_EQ(GlobalFileList->CopyToFile(&source, id, dir_ / "OUT.DAT", false), -kErrRead);
  EXPECT_EQ(GlobalFileList->Count(), 0);  // the destination is closed all the same
}

TEST_F(FileListTest, CopyFromReplacesTheContentsFromTheStart) {
  // One full block and ten bytes, so the copy needs a second, short read. The capital at the front
  // marks the true start.
  std::string backup(65535 + 10, 'b');
  backup[0] = 'B';
  WriteDiskFile(dir_ / "DATA.DBK", backup);
  auto data = Created(dir_ / "DATA.DAT");
  // Longer than the backup, so the old tail must be cut off as well as the start overwritten.
  std::string current(200000, 'c');
  data->Write(current.data(), static_cast<std::int32_t>(current.size()));
  // Leaves the position in the middle; the copy must begin at 0 all the same.
  data->Seek(777, kSeekFromStart);
  data->CopyFrom(dir_ / "data.dbk");
  EXPECT_EQ(data->GetFileSize(), static_cast<std::int32_t>(backup.size()));
  // The file is read back past the handler, so its bytes must reach the disk first.
  data->Flush();
  EXPECT_EQ(ReadDiskFile(dir_ / "DATA.DAT"), backup);
  EXPECT_TRUE(data->Opened);
  EXPECT_EQ(GlobalFileList->Count(), 1);  // the source is closed again

  // The same for in-memory files.
  auto memorySource = Created("MEMORY.DBK", true);
  memorySource->Write("memory", 6);
  // CopyFrom refuses a source that is open elsewhere. A closed in-memory file stays in the list,
  // so it can still be found by name.
  memorySource->Close();
  auto memoryData = Created("MEMORY.DAT", true);
  memoryData->Write(current.data(), 1000);
  memoryData->CopyFrom("MEMORY.DBK");
  EXPECT_EQ(memoryData->GetFileSize(), 6);

  // A missing source is the failure of opening it; the source open elsewhere is refused.
  EXPECT_EQ(RaisedCode([&] { data->CopyFrom(dir_ / "NONE.DBK"); }), kErrInvalidPath);
  EXPECT_EQ(RaisedCode([&] { data->CopyFrom(dir_ / "DATA.DAT"); }), kErrAccessDenied);
}

TEST_F(FileListTest, ACopyIntoAFileThatCannotBeWrittenReportsAWriteError) {
  WriteDiskFile(dir_ / "SRC.DAT", "source bytes");
  WriteDiskFile(dir_ / "RO.DAT", "fixed");
  ::chmod((dir_ / "RO.DAT").c_str(), 0444);
  auto target = Opened(dir_ / "RO.DAT");
  // An assertion, because the write error below depends on the file having been opened read-only.
  ASSERT_TRUE(target->ReadOnly);
  EXPECT_EQ(RaisedCode([&] { target->CopyFrom(dir_ / "SRC.DAT"); }), kErrWrite);
  // The message names the file that could not be written, not the source of the copy.
  EXPECT_NE(GetEngineErrorMessage(kErrWrite).find(dir_ / "RO.DAT"), std::string::npos);
  EXPECT_EQ(ReadDiskFile(dir_ / "RO.DAT"), "fixed");
}

TEST_F(FileListTest, DeleteAndRenameRefuseOpenFilesAndNeverReplace) {
  WriteDiskFile(dir_ / "A.DAT", "a");
  WriteDiskFile(dir_ / "B.DAT", "b");
  auto open = Opened(dir_ / "A.DAT");
  // The open file is recognized although the name is written in another case.
  EXPECT_EQ(RaisedCode([&] { Handler(dir_ / "a.dat")->Delete(); }), kErrAccessDenied);
  EXPECT_EQ(RaisedCode([&] { Handler(dir_ / "A.DAT")->Rename(dir_ / "C.DAT"); }), kErrAccessDenied);
  // Destroying the handler closes the file, which frees it for the rename below.
  open.reset();

  auto h = Handler(dir_ / "A.DAT");
  // The existing target is B.DAT: the check for a name already taken ignores case too.
  EXPECT_EQ(RaisedCode([&] { h->Rename(dir_ / "b.dat"); }), kErrTableExists);
  // A failed rename leaves the handler on its old name, so it can be tried again.
  EXPECT_EQ(h->FileName, dir_ / "A.DAT");
  EXPECT_EQ(ReadDiskFile(dir_ / "B.DAT"), "b");
  EXPECT_EQ(RaisedCode([&] { h->Rename(dir_ / "Nowhere/C.DAT"); }), kErrInvalidPath);
  h->Rename(dir_ / "C.DAT");
  // After a successful rename the handler follows the file, which lets Exists and Delete below
  // work on the new name.
  EXPECT_EQ(h->FileName, dir_ / "C.DAT");
  EXPECT_EQ(ReadDiskFile(dir_ / "C.DAT"), "a");
  EXPECT_TRUE(h->Exists());
  h->Delete();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "C.DAT"));
  EXPECT_EQ(RaisedCode([&] { h->Delete(); }), kErrInvalidPath);
}

TEST_F(FileListTest, OpeningAMissingFileLeavesNothingRegistered) {
  EXPECT_EQ(RaisedCode([&] { Opened(dir_ / "MISSING.DAT"); }), kErrInvalidPath);
  TAbstractFile* file = nullptr;
  bool readOnly = false;
  // The same failure one level down: the list returns a negative code and raises nothing.
  EXPECT_EQ(GlobalFileList->OpenFile(dir_ / "MISSING.DAT", false, file, readOnly, false, false), -kErrInvalidPath);
  EXPECT_EQ(GlobalFileList->Count(), 0);
  EXPECT_FALSE(FileExistsOrOpen(dir_ / "MISSING.DAT", false));
  EXPECT_FALSE(FileExistsOrOpen(dir_.Path().string(), false));  // a directory is not a file
}

// Uses no fixture and starts the library itself, so that it can look at the list before the start
// and after the stop.
TEST(SupportLibraryTest, StartCreatesTheListOfOpenFilesAndStopFreesIt) {
  EXPECT_EQ(GlobalFileList, nullptr);
  StartSupportLibrary();
  ASSERT_NE(GlobalFileList, nullptr);
  TFileHandler h;
  h.InMemory = true;
  h.FileName = "LEFT.DAT";
  h.CreateNew();
  h.Close();  // stays registered until the stop frees it
  EXPECT_EQ(GlobalFileList->Count(), 1);
  StopSupportLibrary();
  EXPECT_EQ(GlobalFileList, nullptr);
  // The handler outlives the library; opening it then raises an error instead of using the list
  // that is gone.
  EXPECT_EQ(RaisedCode([&] { h.Open(); }), kErrNotInitialized);
}

}  // namespace
}  // namespace vellum
