// The fuzz inputs of the table files and of whole tables, run over seeded random edits
// for a bounded time, and the seeds themselves, which must open, check and take changes
// without an error.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/file_lock_retry.h"
#include "fuzz/table_files_input.h"
#include "fuzz/table_input.h"
#include "support/file_test_support.h"

namespace vellum {
namespace {

using Clock = std::chrono::steady_clock;

// One edit of the fuzz inputs: its kind byte, a 32-bit offset and a value.
void AppendEdit(std::vector<std::uint8_t>& input, std::uint8_t kind, std::uint32_t offset, std::uint8_t value) {
  const std::uint8_t edit[6] = {kind,
                                static_cast<std::uint8_t>(offset),
                                static_cast<std::uint8_t>(offset >> 8),
                                static_cast<std::uint8_t>(offset >> 16),
                                static_cast<std::uint8_t>(offset >> 24),
                                value};
  input.insert(input.end(), edit, edit + 6);
}

class TableFilesFuzzTest : public testing::FileLayerTest {};

TEST_F(TableFilesFuzzTest, SeedsOpenCheckAndTakeChanges) {
  for (const fuzz::TSeedTable& seed : fuzz::Seeds()) {
    fuzz::WriteMemoryFile(fuzz::kDataName, seed.Data);
    fuzz::WriteMemoryFile(fuzz::kBlobName, seed.Blob);
    testing::TFakeTable table;
    table.Encrypted = seed.Encrypted;
    {
      TDataFile data(&table);
      data.InMemory = true;
      data.FileName = fuzz::kDataName;
      TBlobFile blob(&table);
      blob.InMemory = true;
      blob.FileName = fuzz::kBlobName;
      data.Open();
      data.CheckHeader();
      EXPECT_EQ(data.PhysicalRecordCount(), 6);
      EXPECT_EQ(data.DeletedChainHead(), 3);
      blob.SetBlockSize(data.BlobBlockSize());
      blob.Open();
      blob.CheckHeader();
      EXPECT_NE(blob.Header().FreeBlockHead, 0);
      fuzz::UseTable(table, data, blob, true);
      EXPECT_EQ(data.DeletedChainHead(), 0);  // 2 and 3 reused, then an append
    }
    fuzz::DeleteMemoryFiles();
  }
}

TEST_F(TableFilesFuzzTest, RandomEditsRaiseEngineErrorsOnly) {
  std::mt19937 random(0x7AB1E5);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  std::vector<std::uint8_t> input;
  int runs = 0;
  for (; runs < 5000 && Clock::now() < deadline; ++runs) {
    input.assign(1, static_cast<std::uint8_t>(random()));
    const int edits = 1 + static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      std::uint32_t offset = random();
      // Most edits hit the headers and the definitions, where the checks are.
      if (random() % 4 != 0) offset %= 2048;
      const auto kind = static_cast<std::uint8_t>(random());
      AppendEdit(input, kind, offset, static_cast<std::uint8_t>(random()));
    }
    fuzz::OpenEditedTableFiles(input.data(), input.size());
  }
  EXPECT_GT(runs, 100);
  RecordProperty("runs", runs);
}

// Random edits of the three files of a table that a cursor opens and uses. The index
// file gets its share: most edits hit the headers and the index descriptors.
class TableFuzzTest : public ::testing::Test {
 protected:
  static void NoSleep(std::uint32_t) {}
  void SetUp() override {
    previous_ = SetFileLockSleep(&NoSleep);
    StartEngine();
    CurrentEngineSession()->LockRetryCount = 0;
  }
  void TearDown() override {
    StopEngine();
    SetFileLockSleep(previous_);
  }
  TFileLockSleep previous_ = nullptr;
};

TEST_F(TableFuzzTest, TheSeedOpensAndServesEveryStep) {
  const fuzz::TTableSeed& seed = fuzz::TableSeed();
  ASSERT_GE(seed.Files[1].size(), 3u * 4096u);
  for (int i = 0; i < 3; ++i) fuzz::WriteMemoryFile(fuzz::kTableFiles[i], seed.Files[i]);
  TDataDirectory* memory = fuzz::MemoryDirectory();
  {
    TDataCursor c(memory);
    c.SetTableName(fuzz::kTableName);
    c.SetInMemory(true);
    c.Open();
    EXPECT_EQ(c.GetRecordCount(), 6);
    fuzz::UseCursor(c);
    EXPECT_EQ(c.GetRecordCount(), 6);  // one inserted, one deleted
  }
  static_cast<void>(CurrentEngineSession()->CloseDirectory(memory));
  fuzz::DeleteTableFiles();
}

TEST_F(TableFuzzTest, RandomEditsOfATableRaiseEngineErrorsOnly) {
  std::mt19937 random(0x1D5EED);
  const auto deadline = Clock::now() + std::chrono::seconds(4);
  std::vector<std::uint8_t> input;
  int runs = 0;
  for (; runs < 3000 && Clock::now() < deadline; ++runs) {
    input.assign(1, static_cast<std::uint8_t>(random()));
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      std::uint32_t offset = random();
      // The index file's header and descriptors (file 1 of 3) come first.
      std::uint8_t file = static_cast<std::uint8_t>(random() % 3);
      if (random() % 2 == 0) file = 1;
      if (random() % 4 != 0) offset %= file == 1 ? 4096 : 1024;
      const auto kind = static_cast<std::uint8_t>(file + 3 * (random() % 5));
      AppendEdit(input, kind, offset, static_cast<std::uint8_t>(random()));
    }
    fuzz::OpenEditedTable(input.data(), input.size());
  }
  EXPECT_GT(runs, 50);
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace vellum
