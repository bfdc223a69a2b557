/*
 * Checks a BLOB value held in memory and its way into a chain of file blocks and back. Write and
 * Truncate change the bytes in the buffer, Store spreads them over blocks and sets
 * SavedFirstBlock, and Load follows the links from that block, comparing the BLOB id on the way.
 * Stored blocks stay in the file object's cache until WriteBack, so tests that look at the disk or
 * load afresh call WriteBack or Reopen first. Buffers register in a handle table, which has to
 * exist before the first buffer is made.
 */
#include "engine/blob_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/blob_file.h"
#include "engine/blob_handles.h"
#include "support/file_test_support.h"
#include "table_file_fakes.h"

namespace vellum {
namespace {

using testing::RaisedCode;
using testing::ReadDiskFile;
using Bytes = std::vector<std::uint8_t>;

// Byte i is i * 7 + seed modulo 256, which repeats only after 256 bytes, so a block of 46 bytes
// put in the wrong place shows up. Another seed gives another value of the same length.
Bytes Value(std::size_t length, std::uint8_t seed = 1) {
  Bytes value(length);
  for (std::size_t i = 0; i < length; ++i) value[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return value;
}

// A cursor link that reports a change on its first few checks.
class TChangingCursor : public TCursorLink {
 public:
  // Checks still to be answered with a change; each such answer uses one up, after which the table
  // counts as unchanged.
  int ChangesLeft = 0;
  int Checks = 0;
  bool CheckChanged() override {
    ++Checks;
    if (ChangesLeft == 0) return false;
    --ChangesLeft;
    return true;
  }
  // The count is passed through unreduced, so read-ahead is limited by the file code alone.
  std::int32_t ReadAheadCount(std::int32_t count, std::int32_t) override { return count; }
};

class BlobBufferTest : public testing::FileLayerTest {
 protected:
  // The buffers register in the engine's handle table, without the rest of the engine.
  void SetUp() override {
    FileLayerTest::SetUp();
    CreateBlobHandleTable();
  }
  void TearDown() override {
    // The file object is destroyed before the handle table and the base fixture's directory go
    // away.
    file_.reset();
    DestroyBlobHandleTable();
    FileLayerTest::TearDown();
  }

  std::string Name() const { return dir_ / "TEST.BLB"; }

  // Block size 64: 46 data bytes per block.
  void Create(std::uint32_t blockSize = 64) {
    // Kept for Reopen, which must give the new file object the same size before opening.
    blockSize_ = blockSize;
    file_ = std::make_unique<TBlobFile>(&table_);
    file_->FileName = Name();
    file_->SetBlockSize(blockSize);
    file_->CreateNew();
  }
  void WriteBack() {
    // Blocks go out first, then the header with the end of file and the free chain that describe
    // them.
    file_->FlushBlocks();
    file_->WriteHeader(false);
  }
  void Reopen() {
    WriteBack();
    // Destroying the old object discards its cached blocks, so what is loaded afterwards really
    // comes from the disk.
    file_.reset();
    file_ = std::make_unique<TBlobFile>(&table_);
    file_->FileName = Name();
    file_->SetBlockSize(blockSize_);
    file_->Open();
  }

  // A first block of 0 stands for a BLOB not stored yet. Otherwise the buffer is tied to an
  // existing chain, but nothing is loaded here.
  std::unique_ptr<TBlobBuffer> NewBuffer(std::int32_t blobId, std::int32_t firstBlock = 0) {
    auto buffer = std::make_unique<TBlobBuffer>(nullptr, "TEST.DAT");
    buffer->BlobId = blobId;
    buffer->SavedFirstBlock = firstBlock;
    return buffer;
  }

  // Stores a value as a new BLOB; its first block.
  std::int32_t StoreNew(std::int32_t blobId, const Bytes& value) {
    auto buffer = NewBuffer(blobId);
    EXPECT_EQ(buffer->Write(0, value.data(), static_cast<std::int32_t>(value.size())), kErrNone);
    buffer->Store(*file_);
    return buffer->SavedFirstBlock;
  }

  Bytes LoadValue(std::int32_t blobId, std::int32_t firstBlock, TCursorLink* cursor = nullptr) {
    auto buffer = NewBuffer(blobId, firstBlock);
    buffer->Load(*file_, cursor);
    // Loading isn't a change: a buffer marked as modified here would be taken for one that needs
    // storing.
    EXPECT_FALSE(buffer->Modified);
    return Bytes(buffer->GetData(), buffer->GetData() + buffer->Length());
  }

  // The block comes back held, and the caller must release it. EXPECT is used because ASSERT can't
  // return from a function with a result.
  TBlock* Get(std::int32_t offset) {
    TBlock* block = nullptr;
    EXPECT_TRUE(file_->GetBlock(nullptr, offset, false, 1, block));
    return block;
  }

  // Declared before file_, which is built with its address, so it's destroyed after it.
  testing::TFakeTable table_;
  std::unique_ptr<TBlobFile> file_;
  std::uint32_t blockSize_ = 64;
};

TEST_F(BlobBufferTest, ReadsReturnWhatRemainsWithEndOfBlob) {
  Create();
  auto buffer = NewBuffer(1);
  const Bytes value = Value(10);
  ASSERT_EQ(buffer->Write(0, value.data(), 10), kErrNone);
  std::uint8_t out[16] = {};
  // Starts at -1 so that a call that leaves the count unset is noticed.
  std::int32_t got = -1;
  // From offset 8 of 10 bytes only 2 remain: they are delivered together with the end code. At
  // offset 10 or beyond the count is 0.
  EXPECT_EQ(buffer->Read(8, out, 10, got), kErrEndOfBlob);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(out[0], value[8]);
  EXPECT_EQ(out[1], value[9]);
  EXPECT_EQ(buffer->Read(10, out, 10, got), kErrEndOfBlob);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(buffer->Read(20, out, 1, got), kErrEndOfBlob);
  EXPECT_EQ(got, 0);
  // 2 + 8 ends exactly at the length, which is a full read without the end code.
  EXPECT_EQ(buffer->Read(2, out, 8, got), kErrNone);
  EXPECT_EQ(got, 8);
  EXPECT_EQ(Bytes(out, out + 8), Bytes(value.begin() + 2, value.end()));
}

struct TBadRange {
  const char* What;
  std::int32_t Offset;
  std::int32_t Count;
  TEngineErrorCode Code;
};

class BlobBufferRangeTest : public BlobBufferTest, public ::testing::WithParamInterface<TBadRange> {};

TEST_P(BlobBufferRangeTest, IsRefusedWithoutChangingTheValue) {
  Create();
  auto buffer = NewBuffer(1);
  const Bytes value = Value(10);
  ASSERT_EQ(buffer->Write(0, value.data(), 10), kErrNone);
  // The write that set up the value marked the buffer, so the mark is cleared to show whether the
  // refused write sets it again.
  buffer->Modified = false;
  std::uint8_t out[16] = {};
  std::int32_t got = -1;
  EXPECT_EQ(buffer->Read(GetParam().Offset, out, GetParam().Count, got), GetParam().Code);
  // A refused read sets the count to 0 instead of leaving the old value.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(buffer->Write(GetParam().Offset, out, GetParam().Count), GetParam().Code);
  EXPECT_EQ(buffer->Length(), 10);
  EXPECT_FALSE(buffer->Modified);
}

// The last two rows have an offset and a count that are each valid, but their sum is 2^31, one
// more than a signed 32-bit integer holds. A check that adds them in 32 bits would overflow and
// miss this.
const TBadRange kBadRanges[] = {
    {"negative offset", -1, 1, kErrBlobOffset},
    {"most negative offset", INT32_MIN, 1, kErrBlobOffset},
    {"negative count", 0, -1, kErrBlobLength},
    {"end beyond 32 bits", INT32_MAX, 1, kErrBlobLength},
    {"large offset and count", 0x40000000, 0x40000000, kErrBlobLength},
};

// The descriptions contain spaces, which a googletest case name may not, so CaseName converts
// them.
INSTANTIATE_TEST_SUITE_P(Cases, BlobBufferRangeTest, ::testing::ValuesIn(kBadRanges),
                         [](const auto& info) { return testing::CaseName(info.param.What); });

TEST_F(BlobBufferTest, WritesMarkTheBufferAndFillGapsWithZeros) {
  Create();
  auto buffer = NewBuffer(1);
  const Bytes value = Value(20);
  ASSERT_EQ(buffer->Write(0, value.data(), 20), kErrNone);
  buffer->Modified = false;
  // An overwrite inside the value changes it too.
  const std::uint8_t patch[2] = {0xAA, 0xBB};
  ASSERT_EQ(buffer->Write(3, patch, 2), kErrNone);
  EXPECT_TRUE(buffer->Modified);
  EXPECT_EQ(buffer->Length(), 20);
  EXPECT_EQ(buffer->GetData()[3], 0xAA);

  // Shrunk, then grown past its end by a write further on: the gap reads as zeros,
  // not as the bytes the value held before.
  ASSERT_EQ(buffer->Truncate(4), kErrNone);
  // The length goes from 4 to 12 + 2 = 14. Bytes 4 to 11 held old data before the cut and must now
  // be zero.
  ASSERT_EQ(buffer->Write(12, patch, 2), kErrNone);
  ASSERT_EQ(buffer->Length(), 14);
  EXPECT_EQ(Bytes(buffer->GetData() + 4, buffer->GetData() + 12), Bytes(8, 0));
  EXPECT_EQ(buffer->GetData()[12], 0xAA);
  ASSERT_EQ(buffer->Truncate(2), kErrNone);
  // Truncate also lengthens: from 2 to 6, with the four new bytes cleared although they had
  // content earlier.
  ASSERT_EQ(buffer->Truncate(6), kErrNone);
  EXPECT_EQ(Bytes(buffer->GetData() + 2, buffer->GetData() + 6), Bytes(4, 0));

  // A negative length is refused and the value keeps its 6 bytes. Length 0 is valid and leaves no
  // data pointer.
  EXPECT_EQ(buffer->Truncate(-1), kErrBlobLength);
  EXPECT_EQ(buffer->Length(), 6);
  ASSERT_EQ(buffer->Truncate(0), kErrNone);
  EXPECT_EQ(buffer->Length(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);
}

// Block size 64 gives 46 data bytes per block; 100 bytes take blocks 512, 576 and 640.
TEST_F(BlobBufferTest, GoldenBytesOfAStoredChain) {
  Create();
  const Bytes value = Value(100);
  EXPECT_EQ(StoreNew(9, value), 512);
  WriteBack();
  const std::string disk = ReadDiskFile(Name());
  // 512 header bytes and three blocks of 64 make 704, the end of file found in the header as
  // 0x02C0.
  ASSERT_EQ(disk.size(), 512u + 3 * 64);
  auto slice = [&](std::size_t offset, std::size_t count) {
    return Bytes(disk.begin() + static_cast<std::ptrdiff_t>(offset),
                 disk.begin() + static_cast<std::ptrdiff_t>(offset + count));
  };
  EXPECT_EQ(slice(9, 8), (Bytes{0, 0, 0, 0,           // no free block
                                0xC0, 0x02, 0, 0}));  // end of file 704
  EXPECT_EQ(slice(512, 18), (Bytes{0, 0, 0, 0,           // first block
                                   0x40, 0x02, 0, 0,     // next 576
                                   46, 0,                // used
                                   9, 0, 0, 0,           // BLOB id
                                   100, 0, 0, 0}));      // total length
  EXPECT_EQ(slice(530, 46), Bytes(value.begin(), value.begin() + 46));
  // The middle block: previous 0x0200 = 512, next 0x0280 = 640, 46 bytes used, BLOB id 9. The
  // total length stays 0 outside the first block.
  EXPECT_EQ(slice(576, 18), (Bytes{0x00, 0x02, 0, 0, 0x80, 0x02, 0, 0, 46, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slice(594, 46), Bytes(value.begin() + 46, value.begin() + 92));
  // The last block holds the remaining 100 - 92 = 8 bytes and has no next link; the 38 bytes
  // behind them are written as zeros.
  EXPECT_EQ(slice(640, 18), (Bytes{0x40, 0x02, 0, 0, 0, 0, 0, 0, 8, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slice(658, 8), Bytes(value.begin() + 92, value.end()));
  EXPECT_EQ(slice(666, 38), Bytes(38, 0));

  Reopen();
  EXPECT_EQ(LoadValue(9, 512), value);
}

TEST_F(BlobBufferTest, AShorterValueReusesTheFirstBlocksAndFreesTheRest) {
  Create();
  const std::int32_t first = StoreNew(3, Value(200));  // 5 blocks: 512 .. 768
  ASSERT_EQ(file_->EndOfFile(), 512 + 5 * 64);
  // The old value isn't loaded; only SavedFirstBlock ties this buffer to the chain that Store will
  // write over.
  auto buffer = NewBuffer(4, first);
  const Bytes shorter = Value(50, 5);  // 2 blocks
  ASSERT_EQ(buffer->Truncate(0), kErrNone);
  ASSERT_EQ(buffer->Write(0, shorter.data(), 50), kErrNone);
  buffer->Store(*file_);
  EXPECT_EQ(buffer->SavedFirstBlock, first);
  EXPECT_FALSE(buffer->Modified);
  // The last three blocks are on the free chain, the end of file stayed.
  EXPECT_EQ(file_->EndOfFile(), 512 + 5 * 64);
  // Blocks 640, 704 and 768 were freed in chain order, each becoming the new head, so the last one
  // is in front.
  EXPECT_EQ(file_->FreeBlockHead(), 768);
  TBlock* second = Get(576);
  EXPECT_EQ(second->Next(), 0);
  // 50 bytes fill the first block with 46 and leave 4 here. The reused blocks also carry the new
  // BLOB id.
  EXPECT_EQ(second->Used(), 4);
  EXPECT_EQ(second->BlobId(), 4);
  file_->ReleaseBlock(second);
  Reopen();
  EXPECT_EQ(LoadValue(4, first), shorter);

  // A longer value continues the old chain and then takes the free blocks.
  auto longer = NewBuffer(5, first);
  const Bytes value = Value(300, 9);  // 7 blocks
  ASSERT_EQ(longer->Write(0, value.data(), 300), kErrNone);
  longer->Store(*file_);
  // Two old blocks, three free ones and two at the end of the file make seven. In memory an empty
  // free chain shows as a head equal to the end of file; on disk it's written as 0.
  EXPECT_EQ(file_->FreeBlockHead(), file_->EndOfFile());
  EXPECT_EQ(file_->EndOfFile(), 512 + 7 * 64);
  Reopen();
  EXPECT_EQ(LoadValue(5, first), value);
}

TEST_F(BlobBufferTest, FreeChainEmptiesTheReference) {
  Create();
  std::int32_t first = StoreNew(3, Value(100));
  auto buffer = NewBuffer(3, first);
  buffer->FreeChain(*file_);
  EXPECT_EQ(buffer->SavedFirstBlock, 0);
  // The three blocks were freed from 512 to 640, so 640 heads the free chain.
  EXPECT_EQ(file_->FreeBlockHead(), 640);
  // An empty value stores nothing.
  auto empty = NewBuffer(4);
  empty->Store(*file_);
  EXPECT_EQ(empty->SavedFirstBlock, 0);
}

TEST_F(BlobBufferTest, AChainRewrittenForAnotherBlobFailsToLoad) {
  Create();
  const std::int32_t first = StoreNew(3, Value(100));
  // The chain is whole but belongs to BLOB 3. The reference is treated as outdated and the error
  // is a changed record, not a damaged file.
  EXPECT_EQ(RaisedCode([&] { LoadValue(4, first); }), kErrRecordChanged);
  // A later block of another BLOB: the same.
  TBlock* second = Get(576);
  second->SetBlobId(8);
  file_->ReleaseBlock(second);
  EXPECT_EQ(RaisedCode([&] { LoadValue(3, first); }), kErrRecordChanged);
}

TEST_F(BlobBufferTest, DamagedChainsAreReported) {
  Create();
  const std::int32_t first = StoreNew(3, Value(100));
  TBlock* second = Get(576);
  // Cut short: 8711.
  second->SetNext(0);
  // The chain now ends after 2 * 46 = 92 of the 100 bytes that its first block promises.
  file_->ReleaseBlock(second);
  EXPECT_EQ(RaisedCode([&] { LoadValue(3, first); }), kErrEndOfBlob);
  // A link back to the block being read: 8963.
  second = Get(576);
  second->SetNext(576);
  file_->ReleaseBlock(second);
  EXPECT_EQ(RaisedCode([&] { LoadValue(3, first); }), kErrBlobCorrupt);
  // A link into the header or beyond the end: 8963.
  for (std::int32_t link : {100, 704, 4096}) {
    second = Get(576);
    second->SetNext(link);
    // 100 lies in the header, 704 is exactly the end of file and so not a block any more, and 4096
    // is far beyond it.
    file_->ReleaseBlock(second);
    EXPECT_EQ(RaisedCode([&] { LoadValue(3, first); }), kErrBlobCorrupt) << link;
  }
  // A total length that the file cannot hold is not allocated.
  TBlock* head = Get(first);
  head->SetTotalLength(0x7FFFFFF0);
  file_->ReleaseBlock(head);
  EXPECT_EQ(RaisedCode([&] { LoadValue(3, first); }), kErrBlobCorrupt);
  // Every failed load leaves no block held.
  for (std::int32_t i = 0; i < file_->CachedCount(); ++i) EXPECT_FALSE(file_->CachedAt(i)->InUse());
}

TEST_F(BlobBufferTest, ALoadStartsOverWhenAFetchReportsAChange) {
  Create();
  const Bytes value = Value(100);
  const std::int32_t first = StoreNew(3, value);
  // Needed so that the load has to fetch blocks from the file; a block found in the cache wouldn't
  // ask the cursor.
  Reopen();
  TChangingCursor cursor;
  cursor.ChangesLeft = 1;
  EXPECT_EQ(LoadValue(3, first, &cursor), value);
  EXPECT_EQ(cursor.ChangesLeft, 0);
  // At least one check that reported the change and one more after the load began again.
  EXPECT_GE(cursor.Checks, 2);
}

TEST_F(BlobBufferTest, HandlesNameTheirBufferOnlyWhileItLives) {
  Create();
  // Counts are compared with this starting value, so handles that exist already don't matter.
  const std::int32_t before = BlobHandleCount();
  auto a = NewBuffer(1);
  auto b = NewBuffer(2);
  EXPECT_GT(a->Handle(), 0);
  EXPECT_NE(a->Handle(), b->Handle());
  EXPECT_EQ(FindBlobHandle(a->Handle()), a.get());
  EXPECT_EQ(FindBlobHandle(b->Handle()), b.get());
  EXPECT_EQ(BlobHandleCount(), before + 2);
  const std::int32_t stale = a->Handle();
  a.reset();
  // Destroying the buffer removes its entry, so a handle kept elsewhere finds nothing instead of a
  // dead object.
  EXPECT_EQ(FindBlobHandle(stale), nullptr);
  // The slot is used again under a new handle; the old one still names nothing.
  auto c = NewBuffer(3);
  EXPECT_NE(c->Handle(), stale);
  EXPECT_EQ(FindBlobHandle(stale), nullptr);
  EXPECT_EQ(FindBlobHandle(c->Handle()), c.get());
  // Zero, negative and far too large handles must be answered with null, without reaching outside
  // the table.
  for (std::int32_t bad : {0, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(FindBlobHandle(bad), nullptr);
}

}  // namespace
}  // namespace vellum
