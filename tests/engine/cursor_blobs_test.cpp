// BLOBs through a cursor: opening, reading and writing by offset with the returned
// codes, storing on post (the block chain's bytes with a small block size, reuse of the
// old chain, freeing), deleting, copying a record, and buffers that never leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_record_support.h"
#include "engine/blob_buffer.h"
#include "engine/blob_handles.h"
#include "engine/data_table.h"
#include "support/file_test_support.h"

namespace vellum::testing {
namespace {

Bytes Value(std::size_t length, std::uint8_t seed = 1) {
  Bytes value(length);
  for (std::size_t i = 0; i < length; ++i) value[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return value;
}

Bytes Slice(const std::string& file, std::size_t offset, std::size_t count) {
  if (offset + count > file.size()) return Bytes();
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
               file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

class CursorBlobsTest : public RecordCursorTest {
 protected:
  // id INTEGER (primary), memo BLOB; blocks of 64 bytes hold 46 data bytes.
  void CreateMemoTable(std::uint16_t blockSize = 64) {
    TTableBuilder b;
    id_ = b.Field("id", kFieldTypeInteger);
    memo_ = b.Field("memo", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Primary({id_});
    b.Header().BlobBlockSize = blockSize;
    Create(b);
  }
  void Insert(TDataCursor& c, std::int32_t id, const Bytes& memo) {
    Bytes image = Blank(c);
    PutInt(c, image, id_, id);
    if (!memo.empty()) {
      ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
      ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 0, memo.data(), static_cast<std::int32_t>(memo.size())), 0);
    }
    c.InsertRecord(image.data(), true);
  }
  bool Find(TDataCursor& c, std::int32_t id) {
    Bytes key = Blank(c);
    PutInt(c, key, id_, id);
    return c.FindKey(key.data(), false, 1, 0, false, nullptr);
  }
  // The memo of the current record, read whole.
  Bytes ReadMemo(TDataCursor& c) {
    Bytes image = Current(c);
    if (IsNull(c, image, memo_)) return Bytes();
    EXPECT_EQ(c.OpenBlob(memo_, image.data(), kBlobRead, false, 1), 0);
    std::int32_t length = -1;
    EXPECT_EQ(c.GetBlobSize(memo_, image.data(), false, length), 0);
    Bytes value(static_cast<std::size_t>(length));
    std::int32_t got = 0;
    EXPECT_EQ(c.ReadBlob(memo_, image.data(), false, 0, value.data(), length, got), 0);
    EXPECT_EQ(got, length);
    EXPECT_EQ(c.FreeBlob(memo_, image.data(), 1, false), 0);
    return value;
  }
  std::int32_t Reference(TDataCursor& c, const Bytes& image) {
    return file_integers::GetI32(image.data() + c.FieldDescAt(memo_)->Offset + 1);
  }

  std::uint16_t id_ = 0;
  std::uint16_t memo_ = 0;
};

// Worked out by hand: block size 64 gives 46 data bytes per block, so 100 bytes take
// three blocks at 512, 576 and 640, with BLOB id 1 from the data file header.
TEST_F(CursorBlobsTest, GoldenBytesOfAPostedChainWithSmallBlocks) {
  CreateMemoTable();
  TDataCursor& c = Open();
  const Bytes memo = Value(100);
  Insert(c, 7, memo);
  CloseAll();

  const std::string data = ReadDiskFile(FileName("T.DAT"));
  // Record: header 9, id 1 + 4, memo 1 + 8.
  ASSERT_EQ(data.size(), 127u + 2 * 768 + 23);
  EXPECT_EQ(Slice(data, 1663 + 14, 9), (Bytes{1,              // not null
                                              0x00, 0x02, 0, 0,  // first block 512
                                              1, 0, 0, 0}));     // BLOB id 1
  EXPECT_EQ(Slice(data, 112, 4), (Bytes{1, 0, 0, 0}));  // last BLOB id in the header

  const std::string blob = ReadDiskFile(FileName("T.BLB"));
  ASSERT_EQ(blob.size(), 512u + 3 * 64);
  EXPECT_EQ(Slice(blob, 9, 8), (Bytes{0, 0, 0, 0, 0xC0, 0x02, 0, 0}));  // no free block, end 704
  EXPECT_EQ(Slice(blob, 512, 18), (Bytes{0, 0, 0, 0, 0x40, 0x02, 0, 0, 46, 0, 1, 0, 0, 0, 100, 0, 0, 0}));
  EXPECT_EQ(Slice(blob, 530, 46), Bytes(memo.begin(), memo.begin() + 46));
  EXPECT_EQ(Slice(blob, 576, 18), (Bytes{0x00, 0x02, 0, 0, 0x80, 0x02, 0, 0, 46, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slice(blob, 640, 18), (Bytes{0x40, 0x02, 0, 0, 0, 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Slice(blob, 658, 8), Bytes(memo.begin() + 92, memo.end()));
  EXPECT_EQ(Slice(blob, 666, 38), Bytes(38, 0));

  TDataCursor& again = Open();
  ASSERT_TRUE(Find(again, 7));
  EXPECT_EQ(ReadMemo(again), memo);
  EXPECT_EQ(again.OpenBlobCount(), 0);
}

TEST_F(CursorBlobsTest, CodesOfTheBlobOperations) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Insert(c, 1, Value(10));
  Bytes image = Current(c);
  std::int32_t got = 0, length = 0;
  std::uint8_t out[32] = {};
  // Not a BLOB field.
  EXPECT_EQ(c.OpenBlob(id_, image.data(), kBlobRead, false, 0), kErrBlobField);
  EXPECT_EQ(c.ReadBlob(id_, image.data(), false, 0, out, 1, got), kErrBlobField);
  // Not open.
  EXPECT_EQ(c.ReadBlob(memo_, image.data(), false, 0, out, 1, got), kErrBlobHandle);
  EXPECT_EQ(c.WriteBlob(memo_, image.data(), false, 0, out, 1), kErrBlobHandle);
  EXPECT_EQ(c.TruncateBlob(memo_, image.data(), false, 0), kErrBlobHandle);
  EXPECT_EQ(c.GetBlobSize(memo_, image.data(), false, length), kErrBlobHandle);
  EXPECT_EQ(c.FreeBlob(memo_, image.data(), 0, false), kErrBlobHandle);

  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobRead, false, 0), 0);
  EXPECT_LT(Reference(c, image), 0);
  EXPECT_EQ(c.ReadBlob(memo_, image.data(), false, 8, out, 10, got), kErrEndOfBlob);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(c.ReadBlob(memo_, image.data(), false, 10, out, 10, got), kErrEndOfBlob);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(c.ReadBlob(memo_, image.data(), false, -1, out, 1, got), kErrBlobOffset);
  EXPECT_EQ(c.WriteBlob(memo_, image.data(), false, 0, out, -1), kErrBlobLength);
  EXPECT_EQ(c.TruncateBlob(memo_, image.data(), false, -1), kErrBlobLength);

  // A second open of the same image keeps the one buffer; its tag is taken only while
  // it has none.
  EXPECT_EQ(c.OpenBlob(memo_, image.data(), kBlobRead, false, 3), 0);
  EXPECT_EQ(c.OpenBlobCount(), 1);
  EXPECT_EQ(c.OpenBlob(memo_, image.data(), kBlobRead, false, 5), 0);
  EXPECT_EQ(c.FreeBlob(memo_, image.data(), 5, false), 0);  // not its tag: stays open
  EXPECT_EQ(c.OpenBlobCount(), 1);
  EXPECT_EQ(c.FreeBlob(memo_, image.data(), 3, false), 0);
  EXPECT_EQ(c.OpenBlobCount(), 0);
  EXPECT_EQ(Reference(c, image), Reference(c, Current(c)));

  // A reference that names no buffer of this cursor.
  Bytes stale = image;
  ASSERT_EQ(c.OpenBlob(memo_, stale.data(), kBlobRead, false, 1), 0);
  Bytes copy = stale;
  ASSERT_EQ(c.FreeBlob(memo_, stale.data(), 1, false), 0);
  EXPECT_EQ(c.OpenBlob(memo_, copy.data(), kBlobRead, false, 1), kErrBlobOffset);
  TDataCursor& other = Open();
  ASSERT_TRUE(Find(other, 1));
  Bytes mine = Current(c);
  ASSERT_EQ(c.OpenBlob(memo_, mine.data(), kBlobRead, false, 1), 0);
  EXPECT_EQ(other.OpenBlob(memo_, mine.data(), kBlobRead, false, 1), kErrBlobOffset);
  EXPECT_EQ(other.ReadBlob(memo_, mine.data(), false, 0, out, 1, got), kErrBlobHandle);
  c.FreeBlobBuffers(true);
}

TEST_F(CursorBlobsTest, TheSixtyFifthOpenBlobIsRefused) {
  CreateMemoTable();
  TDataCursor& c = Open();
  std::vector<Bytes> images(65, Blank(c));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(c.OpenBlob(memo_, images[i].data(), kBlobWrite, false, 1), 0) << i;
  EXPECT_EQ(c.OpenBlob(memo_, images[64].data(), kBlobWrite, false, 1), kErrTooManyBlobs);
  c.FreeBlobBuffers(false);
  EXPECT_EQ(c.OpenBlobCount(), 0);
}

TEST_F(CursorBlobsTest, AnOpenEmptyBufferReadsAsNull) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Bytes image = Blank(c);
  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
  EXPECT_TRUE(IsNull(c, image, memo_));
  const std::uint8_t byte = 'x';
  ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 0, &byte, 1), 0);
  EXPECT_FALSE(IsNull(c, image, memo_));
  ASSERT_EQ(c.TruncateBlob(memo_, image.data(), false, 0), 0);
  EXPECT_TRUE(IsNull(c, image, memo_));
  c.FreeBlobBuffers(true);
}

TEST_F(CursorBlobsTest, PostingReusesTheOldChainAndFreesWhatIsLeft) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Insert(c, 1, Value(200));  // 5 blocks
  TBlobFile& blobs = c.Table()->BlobFile();
  ASSERT_EQ(blobs.EndOfFile(), 512 + 5 * 64);
  const std::int32_t first = Reference(c, Current(c));

  // A shorter value: the first two blocks stay, the other three are freed.
  Bytes image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
  ASSERT_EQ(c.TruncateBlob(memo_, image.data(), false, 0), 0);
  const Bytes shorter = Value(50, 3);
  ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 0, shorter.data(), 50), 0);
  c.ModifyRecord(image.data(), true, true);
  EXPECT_EQ(c.OpenBlobCount(), 0);
  EXPECT_EQ(Reference(c, Current(c)), first);
  EXPECT_EQ(blobs.EndOfFile(), 512 + 5 * 64);
  EXPECT_EQ(blobs.FreeBlockHead(), 512 + 4 * 64);
  EXPECT_EQ(ReadMemo(c), shorter);

  // An overwrite inside the value is posted too.
  image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
  const std::uint8_t patch[2] = {0xAB, 0xCD};
  ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 10, patch, 2), 0);
  c.ModifyRecord(image.data(), true, true);
  Bytes patched = shorter;
  patched[10] = 0xAB;
  patched[11] = 0xCD;
  EXPECT_EQ(ReadMemo(c), patched);

  // Truncated to nothing: the chain is freed and the record's reference is 0.
  image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
  ASSERT_EQ(c.TruncateBlob(memo_, image.data(), false, 0), 0);
  c.ModifyRecord(image.data(), true, true);
  image = Current(c);
  EXPECT_EQ(Reference(c, image), 0);
  EXPECT_TRUE(IsNull(c, image, memo_));
  EXPECT_EQ(blobs.FreeBlockHead(), first + 64);  // the chain 512, 576 goes on the free chain in order

  // The freed blocks serve the next value before the file grows.
  Insert(c, 2, Value(90));
  EXPECT_EQ(blobs.EndOfFile(), 512 + 5 * 64);
  ASSERT_TRUE(Find(c, 2));
  EXPECT_EQ(ReadMemo(c), Value(90));
}

TEST_F(CursorBlobsTest, DeletingARecordFreesItsChain) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Insert(c, 1, Value(100));
  Insert(c, 2, Value(60));
  TBlobFile& blobs = c.Table()->BlobFile();
  ASSERT_TRUE(Find(c, 1));
  Bytes image = Current(c);
  c.DeleteRecord(image.data(), true);
  EXPECT_EQ(c.OpenBlobCount(), 0);
  EXPECT_EQ(blobs.FreeBlockHead(), 640);  // the last block of the three, freed last
  ASSERT_TRUE(Find(c, 2));
  EXPECT_EQ(ReadMemo(c), Value(60));
  Insert(c, 3, Value(138));  // three blocks again: all reused
  EXPECT_EQ(blobs.EndOfFile(), 512 + 5 * 64);
  ASSERT_TRUE(Find(c, 3));
  EXPECT_EQ(ReadMemo(c), Value(138));
}

TEST_F(CursorBlobsTest, ACopyOfARecordHasItsOwnCopyOfTheBlob) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Insert(c, 1, Value(120));
  Bytes copy(c.GetRecordSize());
  ASSERT_EQ(c.CopyCurrentRecord(copy.data()), 0);
  EXPECT_EQ(c.OpenBlobCount(), 1);
  PutInt(c, copy, id_, 2);
  c.InsertRecord(copy.data(), true);
  EXPECT_EQ(c.OpenBlobCount(), 0);
  ASSERT_TRUE(Find(c, 2));
  const std::int32_t second = Reference(c, Current(c));
  EXPECT_EQ(ReadMemo(c), Value(120));
  ASSERT_TRUE(Find(c, 1));
  EXPECT_NE(Reference(c, Current(c)), second);
  EXPECT_EQ(ReadMemo(c), Value(120));
}

TEST_F(CursorBlobsTest, AFailedLoadGivesItsBufferBack) {
  CreateMemoTable();
  TDataCursor& c = Open("T", true);
  Insert(c, 1, Value(100));
  Bytes image = Current(c);
  // The chain now belongs to another BLOB (as after another process rewrote it).
  TBlock* block = nullptr;
  ASSERT_TRUE(c.Table()->GetBlock(nullptr, Reference(c, image), false, 1, block));
  block->SetBlobId(99);
  c.Table()->ReleaseBlock(block);
  const std::int32_t handles = BlobHandleCount();
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(c.OpenBlob(memo_, image.data(), kBlobRead, false, 1)); }), kErrRecordChanged);
  EXPECT_EQ(c.OpenBlobCount(), 0);
  EXPECT_EQ(BlobHandleCount(), handles);
  EXPECT_GT(Reference(c, image), 0);
}


TEST_F(CursorBlobsTest, ABlobKeptOpenOnAnotherRecordIsNotPostedWithANewOne) {
  CreateMemoTable();
  TDataCursor& c = Open();
  Insert(c, 1, Value(80, 1));
  Bytes first = Current(c);
  // A new record with its memo written, and then record 1's memo opened for reading
  // and kept open (tag 0 survives posts): only the new record's own buffer may give
  // the new record its reference.
  Bytes image = Blank(c);
  PutInt(c, image, id_, 2);
  const Bytes value = Value(120, 2);
  ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
  ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 0, value.data(), 120), 0);
  ASSERT_EQ(c.OpenBlob(memo_, first.data(), kBlobRead, false, 0), 0);
  c.InsertRecord(image.data(), true);
  EXPECT_EQ(c.OpenBlobCount(), 1);
  ASSERT_TRUE(Find(c, 2));
  const std::int32_t second = Reference(c, Current(c));
  EXPECT_EQ(ReadMemo(c), Value(120, 2));
  ASSERT_TRUE(Find(c, 1));
  EXPECT_NE(Reference(c, Current(c)), second);
  EXPECT_EQ(ReadMemo(c), Value(80, 1));
  EXPECT_EQ(c.FreeBlob(memo_, first.data(), 0, false), 0);
  EXPECT_EQ(c.OpenBlobCount(), 0);
}

}  // namespace
}  // namespace vellum::testing
