/*
 * Checks the file that stores BLOB values as linked blocks behind a 512-byte header: its exact
 * bytes, the free-block chain, the block cache, damage detection and the locks between users.
 * Tests work through TBlobFile objects over a fake table: a block obtained from GetBlock or
 * TakeFreeBlock is held until ReleaseBlock, and changes reach the disk only when blocks are
 * flushed and the header is written. A second TBlobFile on the same file plays another user. With
 * the default size of 512 a block has 18 header and 494 data bytes, from which most offsets in the
 * tests follow.
 */
#include "engine/blob_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine_settings.h"
#include "engine/file_integers.h"
#include "engine/file_lock_retry.h"
#include "engine/scramble.h"
#include "support/engine_errors.h"
#include "support/file_test_support.h"
#include "table_file_fakes.h"

namespace vellum {
namespace {

using testing::RaisedCode;
using testing::ReadDiskFile;
using testing::WriteDiskFile;
using Bytes = std::vector<std::uint8_t>;

int sleeps = 0;
// Stands in for the real wait between lock attempts, so a lock that fails after thousands of tries
// takes no time and its tries can be counted.
void CountSleep(std::uint32_t) { ++sleeps; }

// Makes no range check, so callers first make sure that the file is long enough.
Bytes Slice(const std::string& file, std::size_t offset, std::size_t count) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
               file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

class BlobFileTest : public testing::FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    // The replaced function is kept and put back in TearDown, because the setting is global and
    // would otherwise reach later tests.
    previousSleep_ = SetFileLockSleep(CountSleep);
    sleeps = 0;
  }
  void TearDown() override {
    file_.reset();
    SetFileLockSleep(previousSleep_);
    FileLayerTest::TearDown();
  }

  std::string Name() const { return dir_ / "TEST.BLB"; }

  // A block size of 0 selects the default of 512.
  void Create(std::uint32_t blockSize = 0) {
    file_ = std::make_unique<TBlobFile>(&table_);
    file_->FileName = Name();
    file_->SetBlockSize(blockSize);
    file_->CreateNew();
  }

  // Returns an object with a cache and header copy of its own, so it can act as a second user
  // beside file_.
  std::unique_ptr<TBlobFile> OpenExisting(std::uint32_t blockSize = 0) {
    auto file = std::make_unique<TBlobFile>(&table_);
    file->FileName = Name();
    file->SetBlockSize(blockSize);
    file->Open();
    return file;
  }

  void Reopen(std::uint32_t blockSize = 0) {
    // Released before the new object is made; a plain assignment would open the second one while
    // the first was still there.
    file_.reset();
    file_ = OpenExisting(blockSize);
  }

  // Writes a value as a new chain, as the cursor's BLOB code does; the first offset.
  std::int32_t WriteBlob(std::int32_t blobId, const Bytes& value) {
    // Blocks are taken one at a time and linked as they come. Two stay held at most besides the
    // new one: the first, whose offset is the result, and the previous, which still needs its next
    // link. The loop body runs once even for an empty value, so that also takes a block.
    const std::int32_t per = file_->BlockDataSize();
    TBlock* first = nullptr;
    TBlock* previous = nullptr;
    std::size_t written = 0;
    do {
      TBlock* block = nullptr;
      EXPECT_TRUE(file_->TakeFreeBlock(nullptr, block));
      // A full block, or what is left in the last: 600 bytes give 494 and then 106.
      std::int32_t c = static_cast<std::int32_t>(std::min<std::size_t>(per, value.size() - written));
      block->WriteData(0, c, value.data() + written);
      block->SetBlobId(blobId);
      written += c;
      if (!first) {
        first = block;
        // Only the first block records the length of the whole value.
        block->SetTotalLength(static_cast<std::int32_t>(value.size()));
      }
      if (previous) {
        previous->SetNext(block->Offset());
        block->SetPrior(previous->Offset());
        // Linked on both sides, the previous block is done and can be released, unless it's the
        // first, which is held to the end.
        if (previous != first) file_->ReleaseBlock(previous);
      }
      previous = block;
    } while (written < value.size());
    // The loop leaves the last block held. In a chain of one block it's the first, which must be
    // released only once.
    if (previous != first) file_->ReleaseBlock(previous);
    std::int32_t offset = first->Offset();
    file_->ReleaseBlock(first);
    return offset;
  }

  void WriteBack() {
    file_->FlushBlocks();
    file_->WriteHeader(false);
  }

  // The returned block is held; tests that forget to release it would keep it from being flushed
  // or trimmed.
  TBlock* Get(std::int32_t offset) {
    TBlock* block = nullptr;
    EXPECT_TRUE(file_->GetBlock(nullptr, offset, false, 1, block));
    return block;
  }
  void SetNextOf(std::int32_t offset, std::int32_t next) {
    TBlock* block = Get(offset);
    block->SetNext(next);
    file_->ReleaseBlock(block);
  }
  std::int32_t NextOf(std::int32_t offset) {
    TBlock* block = Get(offset);
    std::int32_t next = block->Next();
    file_->ReleaseBlock(block);
    return next;
  }

  // Neighbouring bytes differ and the pattern repeats only every 256 bytes, so data shifted by a
  // block header or written to the wrong block is noticed.
  static Bytes Value(std::size_t length) {
    Bytes value(length);
    for (std::size_t i = 0; i < length; ++i) value[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return value;
  }

  testing::TFakeTable table_;
  std::unique_ptr<TBlobFile> file_;
  TFileLockSleep previousSleep_ = nullptr;
};

// Golden bytes worked out by hand: B = 512 gives 494 data bytes per block, so a BLOB of
// 600 bytes takes blocks at 512 and 1024.
TEST_F(BlobFileTest, GoldenBytesOfATwoBlockBlobAndItsFreedChain) {
  Create();
  const Bytes value = Value(600);
  EXPECT_EQ(WriteBlob(1, value), 512);
  WriteBack();
  std::string disk = ReadDiskFile(Name());
  ASSERT_EQ(disk.size(), 1536u);
  // The numbers are little-endian and packed without gaps: the end of file 0x0600 begins at byte
  // 13. No free block is stored as 0.
  EXPECT_EQ(Slice(disk, 0, 18), (Bytes{0x01, 0, 0, 0,     // change counter
                                      0, 0, 0, 0,         // reserved
                                      0x04,               // version
                                      0, 0, 0, 0,         // free-block head
                                      0x00, 0x06, 0, 0,   // end of file 1536
                                      0x01}));            // header changed at the write
  EXPECT_EQ(Slice(disk, 18, 494), Bytes(494, 0));
  EXPECT_EQ(Slice(disk, 512, 18), (Bytes{0, 0, 0, 0,           // no previous block
                                        0x00, 0x04, 0, 0,     // next: 1024
                                        0xEE, 0x01,           // 494 bytes used
                                        0x01, 0, 0, 0,        // BLOB id 1
                                        0x58, 0x02, 0, 0}));  // total length 600
  EXPECT_EQ(Slice(disk, 530, 494), Bytes(value.begin(), value.begin() + 494));
  EXPECT_EQ(Slice(disk, 1024, 18), (Bytes{0x00, 0x02, 0, 0,  // previous: 512
                                         0, 0, 0, 0,        // the last block
                                         0x6A, 0x00,        // 106 bytes used
                                         0x01, 0, 0, 0,     // BLOB id 1
                                         0, 0, 0, 0}));     // total length only in the first
  EXPECT_EQ(Slice(disk, 1042, 106), Bytes(value.begin() + 494, value.end()));
  EXPECT_EQ(Slice(disk, 1148, 512 - 18 - 106), Bytes(512 - 18 - 106, 0));

  // Freeing puts the chain on the free-block chain in reverse order.
  std::int32_t first = 512;
  // Each block freed becomes the new head: first 512, then 1024. The caller's reference is set to
  // 0, so it can't be used for the freed chain again.
  ASSERT_TRUE(file_->FreeBlobChain(nullptr, 1, first));
  EXPECT_EQ(first, 0);
  WriteBack();
  disk = ReadDiskFile(Name());
  // The second write raised the change counter to 2; the end of file stays, since freeing never
  // shortens the file here.
  EXPECT_EQ(Slice(disk, 0, 18),
            (Bytes{0x02, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00, 0x04, 0, 0, 0x00, 0x06, 0, 0, 0x01}));  // head 1024
  // Only the next link is rewritten. This block's previous link was 512 already, so both fields
  // now read 0x0200.
  EXPECT_EQ(Slice(disk, 1024, 8), (Bytes{0x00, 0x02, 0, 0, 0x00, 0x02, 0, 0}));  // next free: 512
  EXPECT_EQ(Slice(disk, 512, 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));              // end of the free chain
  // The freed blocks keep their other contents.
  EXPECT_EQ(Slice(disk, 512 + 8, 10), (Bytes{0xEE, 0x01, 0x01, 0, 0, 0, 0x58, 0x02, 0, 0}));

  Reopen();
  file_->CheckHeader();
  EXPECT_EQ(file_->FreeBlockHead(), 1024);
  EXPECT_EQ(file_->EndOfFile(), 1536);
}

TEST_F(BlobFileTest, BlockCountsByLength) {
  Create();
  EXPECT_EQ(file_->BlockDataSize(), 494);
  // 494 bytes fit one block exactly; one more byte needs a second. The two chains therefore start
  // at 512 and 1024 and end at 2048.
  EXPECT_EQ(file_->BlockCount(494), 1);
  EXPECT_EQ(file_->BlockCount(495), 2);
  EXPECT_EQ(WriteBlob(1, Value(494)), 512);
  EXPECT_EQ(file_->EndOfFile(), 1024);
  EXPECT_EQ(WriteBlob(2, Value(495)), 1024);
  EXPECT_EQ(file_->EndOfFile(), 2048);
}

TEST_F(BlobFileTest, NewFileIsTheHeaderAfterItsFirstWriteBack) {
  Create();
  WriteBack();
  EXPECT_EQ(ReadDiskFile(Name()).size(), 512u);
  TBlock* block = nullptr;
  // With no free block the file grows: the new block lies at the old end, and the end of file
  // moves on by one block at once in memory.
  ASSERT_TRUE(file_->TakeFreeBlock(nullptr, block));
  EXPECT_EQ(block->Offset(), 512);
  EXPECT_EQ(file_->EndOfFile(), 512 + 512);
  file_->ReleaseBlock(block);
}

TEST_F(BlobFileTest, EncryptedBlocksAreTwoRunsAndTheHeaderOne) {
  // Set before the file is created, so header and blocks are both written scrambled.
  table_.Encrypted = true;
  Create();
  // Zero bytes, so that the first data byte can be compared with the first byte of the block
  // header, which is zero as well.
  Bytes value(10, 0);
  WriteBlob(1, value);
  WriteBack();
  const std::string disk = ReadDiskFile(Name());
  const TScrambleSeeds seeds = DefaultEngineSettings().DataSeeds;
  Bytes header = Slice(disk, 0, 512);
  // The header is unscrambled as one run of 512 bytes. For a block the 18 header bytes are a run
  // of their own; taking header and data as one run would garble the data.
  UnscrambleBuffer(header.data(), 512, seeds);
  EXPECT_EQ(Slice(std::string(header.begin(), header.end()), 0, 18),
            (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x00, 0x04, 0, 0, 0x01}));
  // The data area starts the stream anew: its first byte is scrambled like the first
  // byte of the block header (both plain 0 here).
  EXPECT_EQ(static_cast<std::uint8_t>(disk[512]), 0x46);
  EXPECT_EQ(static_cast<std::uint8_t>(disk[512 + 18]), 0x46);
  Bytes blockHeader = Slice(disk, 512, 18);
  UnscrambleBuffer(blockHeader.data(), 18, seeds);
  EXPECT_EQ(blockHeader, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0x01, 0, 0, 0, 0x0A, 0, 0, 0}));

  Reopen();
  file_->CheckHeader();
  TBlock* block = Get(512);
  EXPECT_EQ(block->TotalLength(), 10);
  std::uint8_t read[494];
  // Asking for the whole data area is allowed; the result is cut to the 10 bytes in use.
  EXPECT_EQ(block->ReadData(0, 494, read), 10);
  file_->ReleaseBlock(block);
}

TEST_F(BlobFileTest, FreeingThreeBlocksLinksThemInReverseBehindTheOldHead) {
  Create();
  std::int32_t d = WriteBlob(1, Value(100));
  // 494 + 494 + 12 bytes, at 1024, 1536 and 2048, behind the single block d at 512.
  std::int32_t a = WriteBlob(2, Value(1000));  // 3 blocks: a, b, c
  const std::int32_t b = a + 512;
  const std::int32_t c = a + 1024;
  ASSERT_TRUE(file_->FreeBlobChain(nullptr, 1, d));
  EXPECT_EQ(file_->FreeBlockHead(), 512);
  std::int32_t first = a;
  // d was freed before and is the old head. The chain becomes c, b, a, 512: the later blocks come
  // in front, and the old head follows the last link.
  ASSERT_TRUE(file_->FreeBlobChain(nullptr, 2, first));
  EXPECT_EQ(file_->FreeBlockHead(), c);
  EXPECT_EQ(NextOf(c), b);
  EXPECT_EQ(NextOf(b), a);
  EXPECT_EQ(NextOf(a), 512);
  // The free blocks are taken again newest first.
  TBlock* block = nullptr;
  ASSERT_TRUE(file_->TakeFreeBlock(nullptr, block));
  EXPECT_EQ(block->Offset(), c);
  // A block taken from the free chain starts empty, although freeing had left its old byte count
  // in place.
  EXPECT_EQ(block->Used(), 0);
  EXPECT_EQ(file_->FreeBlockHead(), b);
  file_->ReleaseBlock(block);
}

TEST_F(BlobFileTest, AWrongBlobIdInTheChainIsTakenOverAndFreed) {
  Create();
  std::int32_t first = WriteBlob(5, Value(1000));
  TBlock* second = Get(first + 512);
  // The middle block now claims another owner. Freeing is expected to go on past it.
  second->SetBlobId(77);
  file_->ReleaseBlock(second);
  ASSERT_TRUE(file_->FreeBlobChain(nullptr, 5, first));
  TBlock* block = Get(1536);
  EXPECT_EQ(block->BlobId(), 5);
  file_->ReleaseBlock(block);
  // The head is the third block, so the walk didn't stop at the foreign id.
  EXPECT_EQ(file_->FreeBlockHead(), 1536);
}

TEST_F(BlobFileTest, FreeingStopsAfterTheChainsBlockCount) {
  Create();
  std::int32_t first = WriteBlob(1, Value(1000));  // 3 blocks
  TBlock* head = Get(first);
  // The length in the first block decides how many blocks are freed. Its next link still leads to
  // 1024, but that block must not be touched.
  head->SetTotalLength(494);  // claims one block
  file_->ReleaseBlock(head);
  ASSERT_TRUE(file_->FreeBlobChain(nullptr, 1, first));
  EXPECT_EQ(file_->FreeBlockHead(), 512);
  // The block's old link to 1024 is replaced by the end of the free chain.
  EXPECT_EQ(NextOf(512), 0);
}

// Chains that loop, whatever their length, and links that leave the blocks of the file.
struct TBadChain {
  const char* what;
  // The links of the three blocks at 512, 1024 and 1536 of a 1000-byte BLOB (3 blocks)
  // whose total length claims five blocks.
  std::int32_t links[3];
  // Lets googletest show the description instead of the raw bytes of the structure when a case
  // fails.
  friend void PrintTo(const TBadChain& c, std::ostream* out) { *out << c.what; }
};

// The file ends at 2048, so the blocks begin at 512, 1024 and 1536 only. 2048 is the first offset
// outside, and 1500 is inside but not 512 plus a multiple of 512. The loops consist of valid
// offsets, so checking each link alone wouldn't find them.
const TBadChain kBadChains[] = {
    {"loop to itself", {512, 1024, 0}},
    {"loop of two", {1024, 512, 0}},
    {"loop of three", {1024, 1536, 512}},
    {"link below 512", {1024, 100, 0}},
    {"link to the end of file", {1024, 2048, 0}},
    {"link past the end of file", {1024, 4096, 0}},
    {"link off a block boundary", {1024, 1500, 0}},
    {"negative link", {-512, 0, 0}},
};

class BlobBadChainTest : public BlobFileTest, public ::testing::WithParamInterface<TBadChain> {};

TEST_P(BlobBadChainTest, IsCorruption) {
  Create();
  std::int32_t first = WriteBlob(1, Value(1000));
  ASSERT_EQ(first, 512);
  TBlock* head = Get(512);
  // Five blocks are claimed while the chain has three. With the true length the walk would end
  // after three blocks, before it came back to 512 in the loop of three.
  head->SetTotalLength(5 * 494);
  file_->ReleaseBlock(head);
  for (int i = 0; i < 3; ++i) SetNextOf(512 + 512 * i, GetParam().links[i]);
  EXPECT_EQ(RaisedCode([&] { file_->FreeBlobChain(nullptr, 1, first); }), kErrBlobCorrupt) << GetParam().what;
  // The error names the table's file, TEST.DAT, not the BLOB file in which the damage lies.
  EXPECT_EQ(GetEngineErrorText(1), "TEST.DAT");
  // No block is held afterwards.
  for (std::int32_t i = 0; i < file_->CachedCount(); ++i) EXPECT_EQ(file_->CachedAt(i)->UseCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlobBadChainTest, ::testing::ValuesIn(kBadChains),
                         [](const auto& info) { return testing::CaseName(info.param.what); });

TEST_F(BlobFileTest, NewBlockPastTwoGigabytesIsTableFull) {
  TBlobFileHeader header;
  header.Version = 4;
  // 2000000512 - 512 is a multiple of 512, so the header itself is valid. With no free block the
  // file would have to grow, and that is what gets refused.
  header.EndOfFile = 2000000512;  // on a block boundary, above the limit
  // Only the 512 header bytes exist on disk. The end of file is taken from the header, so the test
  // needs no file of two gigabytes.
  std::string bytes(512, '\0');
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  WriteDiskFile(Name(), bytes);
  file_ = OpenExisting();
  file_->CheckHeader();
  TBlock* block = nullptr;
  EXPECT_EQ(RaisedCode([&] { file_->TakeFreeBlock(nullptr, block); }), kErrTableFull);
}

TEST_F(BlobFileTest, BlockOffsetsOutsideTheBlocksAreCorruption) {
  Create();
  WriteBlob(1, Value(1000));
  TBlock* block = nullptr;
  // The blocks lie from 512 to 2047. Tried are offsets in the header, one off a block boundary,
  // one past the end and a negative one.
  for (std::int32_t offset : {0, 100, 511, 700, 2048 + 512, -512})
    EXPECT_EQ(RaisedCode([&] { file_->GetBlock(nullptr, offset, false, 1, block); }), kErrBlobCorrupt) << offset;
}

TEST_F(BlobFileTest, DataRangesMustLieInsideTheBlock) {
  Create();
  TBlock* block = nullptr;
  ASSERT_TRUE(file_->TakeFreeBlock(nullptr, block));
  Bytes data(600, 1);
  EXPECT_EQ(RaisedCode([&] { block->WriteData(0, 495, data.data()); }), kErrBlobLength);
  // Offset and count are each within the block, but 10 + 490 = 500 passes the 494 data bytes.
  EXPECT_EQ(RaisedCode([&] { block->WriteData(10, 490, data.data()); }), kErrBlobLength);
  // The limit for reading is the block's data size, not the bytes in use: past it the call raises,
  // while a range inside the block is cut to what is used.
  EXPECT_EQ(RaisedCode([&] { block->ReadData(0, 495, data.data()); }), kErrBlobLength);
  EXPECT_EQ(RaisedCode([&] { block->ReadData(494, 1, data.data()); }), kErrBlobLength);
  EXPECT_EQ(block->WriteData(4, 490, data.data()), 490);
  // The bytes in use reach up to the end of the furthest write: 4 + 490 = 494.
  EXPECT_EQ(block->Used(), 494);
  EXPECT_TRUE(block->Modified());
  EXPECT_EQ(block->ReadData(0, 494, data.data()), 494);
  file_->ReleaseBlock(block);
}

TEST_F(BlobFileTest, BlockSizeIsCheckedWhenTheFileIsOpened) {
  Create();
  WriteBack();
  file_.reset();
  struct Case {
    std::uint32_t size;
    std::int32_t code;
  };
  // Accepted are 64 to 65535, and 0 for the default. 63 and 65536 lie just outside, and 18 would
  // leave no room for data behind the block header. RaisedCode gives 0 when nothing is raised.
  for (Case c : {Case{18, kErrHeaderCorrupt}, Case{1, kErrHeaderCorrupt}, Case{63, kErrHeaderCorrupt},
                 Case{65536, kErrHeaderCorrupt}, Case{64, 0}, Case{0, 0}, Case{65535, 0}}) {
    EXPECT_EQ(RaisedCode([&] { OpenExisting(c.size); }), c.code) << c.size;
  }
  // Creating a file with such a size is refused too.
  file_ = std::make_unique<TBlobFile>(&table_);
  file_->FileName = dir_ / "OTHER.BLB";
  file_->SetBlockSize(18);
  // The same size gives another code here: when opening, it counts as a corrupt header, when
  // creating, as a bad definition.
  EXPECT_EQ(RaisedCode([&] { file_->CreateNew(); }), kErrBlobDefinition);
}

struct THeaderCase {
  const char* what;
  std::uint8_t version;
  std::int32_t freeHead;
  std::int32_t endOfFile;
  std::int32_t code;
  friend void PrintTo(const THeaderCase& c, std::ostream* out) { *out << c.what; }
};

// A free head must be 0 or the start of an existing block. With the end at 1536 the highest is
// 1024, and 1536 is already outside. In an empty file only 0 is valid, so 512 is refused there.
// The end of file must itself be 512 plus whole blocks, which 1000 isn't.
const THeaderCase kHeaderCases[] = {
    {"valid", 4, 1024, 1536, 0},
    {"valid empty", 4, 0, 512, 0},
    {"version 3", 3, 0, 512, kErrVersion},
    {"free head in an empty file", 4, 512, 512, kErrHeaderCorrupt},
    {"free head past end of file - B", 4, 1536, 1536, kErrHeaderCorrupt},
    {"free head below 512", 4, 100, 1536, kErrHeaderCorrupt},
    {"free head off a block boundary", 4, 600, 1536, kErrHeaderCorrupt},
    {"end of file inside the header", 4, 0, 100, kErrHeaderCorrupt},
    {"end of file off a block boundary", 4, 0, 1000, kErrHeaderCorrupt},
};

class BlobHeaderCheckTest : public BlobFileTest, public ::testing::WithParamInterface<THeaderCase> {};

TEST_P(BlobHeaderCheckTest, RaisesItsCode) {
  TBlobFileHeader header;
  header.Version = GetParam().version;
  header.FreeBlockHead = GetParam().freeHead;
  header.EndOfFile = GetParam().endOfFile;
  // The file has the same real length in all cases, so only the header fields decide the result.
  std::string bytes(1536, '\0');
  header.Encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
  WriteDiskFile(Name(), bytes);
  EXPECT_EQ(RaisedCode([&] { OpenExisting()->CheckHeader(); }), GetParam().code) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlobHeaderCheckTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return testing::CaseName(info.param.what); });

TEST_F(BlobFileTest, ReadAheadReadsTheRestOfTheChainInOneRun) {
  Create();
  std::int32_t first = WriteBlob(1, Value(10 * 494));
  WriteBack();
  // Empties the cache; otherwise the blocks just written would be found there and nothing would be
  // read.
  Reopen();
  testing::TFakeCursor cursor;
  TBlock* block = nullptr;
  // One request for the first block brings in all ten of the chain, with a single question to the
  // cursor whether the table changed.
  ASSERT_TRUE(file_->GetBlock(&cursor, first, true, 10, block));
  EXPECT_EQ(file_->CachedCount(), 10);
  EXPECT_EQ(cursor.CheckChangedCalls, 1);
  file_->ReleaseBlock(block);
  ASSERT_TRUE(file_->GetBlock(&cursor, first + 9 * 512, true, 1, block));
  // The last block came with the read-ahead, so this is a cache hit and the cursor isn't asked
  // again.
  EXPECT_EQ(cursor.CheckChangedCalls, 1);
  EXPECT_EQ(block->Next(), 0);
  file_->ReleaseBlock(block);
  // A changed table answers a miss with false.
  file_->DropBlocks();
  cursor.Changed = true;
  EXPECT_FALSE(file_->GetBlock(&cursor, first, true, 10, block));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(file_->CachedCount(), 0);
}

TEST_F(BlobFileTest, TrimmingKeepsTheLowestBlocksAndEveryModifiedOrHeldOne) {
  // Under a transaction lock the cache may grow beyond its normal 2 blocks, by up to 255; without
  // it the third block couldn't be taken.
  table_.TransactionLock = true;
  Create(65535);  // a cache of 2 blocks
  ASSERT_EQ(file_->CacheCapacity(), 2);
  std::vector<TBlock*> blocks;
  for (int i = 0; i < 5; ++i) {
    TBlock* block = nullptr;
    ASSERT_TRUE(file_->TakeFreeBlock(nullptr, block));
    std::uint8_t byte = static_cast<std::uint8_t>(i);
    block->WriteData(0, 1, &byte);
    blocks.push_back(block);
  }
  EXPECT_EQ(file_->CacheCapacity(), 2 + 255);
  // The fifth block stays held to the end, to show that neither the flush nor the trimming touches
  // it.
  for (int i = 0; i < 4; ++i) file_->ReleaseBlock(blocks[i]);
  table_.TransactionLock = false;
  file_->TrimBlockCache();
  // Nothing can go yet: dropping a modified block would lose data that isn't on disk.
  EXPECT_EQ(file_->CachedCount(), 5);  // all modified
  EXPECT_TRUE(file_->FlushBlocks());   // the fifth is held and stays modified
  EXPECT_TRUE(blocks[4]->Modified());
  // After the flush four blocks are clean and free to go. Three are dropped from the highest
  // offset down, leaving the one at 512 beside the held one.
  file_->TrimBlockCache();
  // Down to the limit of 2 from the highest offsets, the held block staying.
  ASSERT_EQ(file_->CachedCount(), 2);
  EXPECT_EQ(file_->CachedAt(0)->Offset(), 512);
  EXPECT_EQ(file_->CachedAt(1), blocks[4]);
  EXPECT_EQ(file_->CacheCapacity(), 2);
  file_->ReleaseBlock(blocks[4]);
}

TEST_F(BlobFileTest, FullCacheWithEverythingHeldIsCorruptionOutsideATransaction) {
  Create(65535);
  TBlock* a = nullptr;
  TBlock* b = nullptr;
  TBlock* c = nullptr;
  ASSERT_TRUE(file_->TakeFreeBlock(nullptr, a));
  ASSERT_TRUE(file_->TakeFreeBlock(nullptr, b));
  // Both places are taken by held blocks, so none can be given up for a third. This is also what a
  // caller meets who forgets to release blocks.
  EXPECT_EQ(RaisedCode([&] { file_->TakeFreeBlock(nullptr, c); }), kErrBlobCorrupt);
  file_->ReleaseBlock(a);
  file_->ReleaseBlock(b);
}

TEST_F(BlobFileTest, HeaderChangedTakesOverAnotherWritersHeader) {
  Create();
  WriteBack();
  Reopen();
  auto other = OpenExisting();
  // Nobody has written since this object read the header, so there is nothing to take over.
  EXPECT_FALSE(file_->HeaderChanged());
  other->SetFreeBlockHead(0);
  TBlock* block = nullptr;
  ASSERT_TRUE(other->TakeFreeBlock(nullptr, block));
  other->ReleaseBlock(block);
  // Puts the other user's new end of file on disk and raises the change counter from 1 to 2.
  other->WriteHeader(false);
  // The question also updates this object's header copy, as the values checked next show.
  EXPECT_TRUE(file_->HeaderChanged());
  EXPECT_EQ(file_->EndOfFile(), 1024);
  EXPECT_EQ(file_->ChangeCounter(), 2);
  // Counts the change in memory and marks the table as modified too.
  file_->MarkChanged();
  EXPECT_EQ(file_->ChangeCounter(), 3);
  EXPECT_TRUE(table_.Modified);
}

TEST_F(BlobFileTest, EmptyingCutsTheFileAndKeepsTheCounter) {
  Create();
  WriteBlob(1, Value(2000));
  WriteBack();
  // The cached blocks belong to the part that is cut off and must be gone before the file is
  // emptied.
  file_->DropBlocks();
  file_->EmptyBlobFile();
  EXPECT_EQ(file_->EndOfFile(), 512);
  // No free block: in memory the head equals the end of file.
  EXPECT_EQ(file_->FreeBlockHead(), 512);
  // Emptying keeps the counter, so it doesn't fall back to a value that other users have seen
  // before.
  EXPECT_EQ(file_->ChangeCounter(), 1);
  file_->WriteHeader(false);
  EXPECT_EQ(ReadDiskFile(Name()).size(), 512u);
}

TEST_F(BlobFileTest, ReaderBytesAndTheWriterRange) {
  Create();
  WriteBack();
  Reopen();
  auto other = OpenExisting();
  // A fixed seed makes the reader bytes drawn for the locks the same in every run.
  SeedEngineRandom(7);
  std::uint16_t r = 0;
  ASSERT_TRUE(file_->ReadLock(r));
  EXPECT_GE(r, 1);
  // One reader is enough to keep the writer out. The attempt gives up and returns false after 8192
  // waits instead of raising.
  EXPECT_FALSE(other->WriteLock());
  EXPECT_EQ(sleeps, 8192);
  std::uint16_t r2 = 0;
  ASSERT_TRUE(other->ReadLock(r2));  // readers share the range unless they draw the same byte
  EXPECT_TRUE(other->ReadUnlock(r2));
  EXPECT_TRUE(file_->ReadUnlock(r));
  // Succeeds only now that both readers have released the bytes they were given; each unlock needs
  // the number its lock returned.
  EXPECT_TRUE(other->WriteLock());
  std::uint16_t r3 = 0;
  sleeps = 0;
  // The other way round a writer keeps readers out, with the same number of waits, counted from 0
  // again.
  EXPECT_FALSE(file_->ReadLock(r3));
  EXPECT_EQ(sleeps, 8192);
  EXPECT_TRUE(other->WriteUnlock());
}

}  // namespace
}  // namespace vellum
