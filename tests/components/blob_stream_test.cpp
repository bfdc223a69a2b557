// BLOB streams over a memo and a binary BLOB: reads in pieces and at the end, writes in
// pieces that posting stores, the refusals outside edit and insert, and the BLOB kept
// open only by writing streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "classlib/data/blob_fields.h"
#include "components/vellum_blob_stream.h"
#include "components_test_support.h"
#include "engine/data_cursor.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// Runs each test on a new table BLOBS with an integer key, a memo and a binary BLOB, through a
// data set that is already open.
class BlobStreamTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    TTableBuilder b;
    std::uint16_t i = b.Field("I", kFieldTypeInteger);
    b.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Field("BL", kFieldTypeBlob);
    b.Primary({i});
    CreateTable("BLOBS", b);
    dataSet_ = Create<TTestDataSet>(module_.get());
    dataSet_->SetDatabaseName(Folder());
    dataSet_->TableName = "BLOBS";
    dataSet_->Open();
  }
  // The module owns the data set, so it is destroyed first, while data access is still running;
  // the base class stops that afterwards.
  void TearDown() override {
    module_.reset();
    ComponentsTest::TearDown();
  }
  TBlobField* Field(const char* name) { return As<TBlobField>(dataSet_->FieldByName(name)); }
  // The caller owns the stream and decides when it closes. A refused mode raises from
  // CreateBlobStream, before there is anything to own.
  std::unique_ptr<TVellumBlobStream> Stream(const char* name, TBlobStreamMode mode) {
    return std::unique_ptr<TVellumBlobStream>(
        static_cast<TVellumBlobStream*>(dataSet_->CreateBlobStream(Field(name), mode)));
  }
  // A record with the memo text, written through a stream in pieces of size bytes.
  void AppendMemo(int key, const std::string& text, std::size_t piece) {
    // piece must be above zero or the loop never advances. The last write is cut to what remains:
    // 1000 bytes in pieces of 128 are seven full writes and one of 104. An empty text writes
    // nothing.
    dataSet_->Append();
    dataSet_->FieldByName("I")->SetAsInteger(key);
    {
      // The block destroys the stream before Post stores the record.
      auto stream = Stream("M", bmWrite);
      for (std::size_t at = 0; at < text.size(); at += piece)
        EXPECT_EQ(stream->Write(text.data() + at, static_cast<std::int64_t>(std::min(piece, text.size() - at))),
                  static_cast<std::int64_t>(std::min(piece, text.size() - at)));
    }
    dataSet_->Post();
  }

  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};
  // Owned by module_, so it dangles once TearDown has reset the module.
  TTestDataSet* dataSet_ = nullptr;
};

// The letters repeat every 26 bytes, which does not divide the piece sizes used, so a swapped or
// repeated piece changes the text: pieces of 300 start at a, o, c and q.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(BlobStreamTest, AMemoWrittenInPiecesIsReadBackInPiecesAndNothingAtTheEnd) {
  const std::string text = Pattern(1000);
  AppendMemo(1, text, 128);
  dataSet_->Close();
  dataSet_->Open();
  auto stream = Stream("M", bmRead);
  EXPECT_EQ(stream->Size(), 1000);
  std::string read(1000, '\0');
  // Each read asks for 300 bytes, and the fourth finds only 100 left.
  const std::int64_t expected[] = {300, 300, 300, 100};
  std::int64_t at = 0;
  for (std::int64_t count : expected) {
    EXPECT_EQ(stream->Read(read.data() + at, 300), count);
    at += count;
  }
  char spare[10];
  EXPECT_EQ(stream->Read(spare, sizeof spare), 0);
  // A seek of zero from the current position only reports where the stream stands.
  EXPECT_EQ(stream->Seek(0, soCurrent), 1000);
  EXPECT_EQ(read, text);
  // Beyond the end nothing is read and the position stays.
  stream->Seek(5000, soBeginning);
  EXPECT_EQ(stream->Read(spare, sizeof spare), 0);
  EXPECT_EQ(stream->Seek(0, soCurrent), 5000);
  // Counted back from the end, 1000 - 1 is 999.
  EXPECT_EQ(stream->Seek(-1, soEnd), 999);
  EXPECT_EQ(dataSet_->FieldByName("M")->AsString(), text);
}

TEST_F(BlobStreamTest, WritingOutsideEditAndInsertIsRefusedWhileReadingOpens) {
  AppendMemo(1, "text", 4);
  EXPECT_EQ(RaisedMessage([&] { Stream("M", bmWrite); }), "Dataset not in edit or insert mode");
  EXPECT_EQ(RaisedMessage([&] { Stream("BL", bmReadWrite); }), "Dataset not in edit or insert mode");
  // Edit mode is entered here so that the mode check passes and the refusal comes from the
  // read-only field.
  Field("M")->SetReadOnly(true);
  dataSet_->Edit();
  EXPECT_EQ(RaisedMessage([&] { Stream("M", bmWrite); }), "Field 'M' cannot be modified");
  dataSet_->Cancel();
  auto reader = Stream("M", bmRead);
  EXPECT_TRUE(reader->Opened());
  // A reading stream's writes reach nothing but its own open BLOB; it never marks the
  // field, and destroying it closes the BLOB.
  const int open = dataSet_->EngineCursor()->OpenBlobCount();
  reader.reset();
  EXPECT_FALSE(Field("M")->Modified());
  EXPECT_EQ(dataSet_->EngineCursor()->OpenBlobCount(), open - 1);
}

TEST_F(BlobStreamTest, TenBytesWrittenIntoANewBlobAreReadBackAfterASeek) {
  dataSet_->Append();
  dataSet_->FieldByName("I")->SetAsInteger(1);
  auto stream = Stream("BL", bmReadWrite);
  // The first byte is zero, so the comparisons below give std::string an explicit length; without
  // one the text would end before it began.
  const char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(stream->Write(bytes, 10), 10);
  EXPECT_EQ(stream->Seek(0, soBeginning), 0);
  char back[10] = {};
  EXPECT_EQ(stream->Read(back, 10), 10);
  EXPECT_EQ(std::string(back, 10), std::string(bytes, 10));
  stream->Seek(4, soBeginning);
  // Truncate cuts at the current position, so after the seek to 4 only bytes 0 to 3 remain.
  stream->Truncate();
  EXPECT_EQ(stream->Size(), 4);
  stream.reset();
  EXPECT_TRUE(Field("BL")->Modified());
  dataSet_->Post();
  EXPECT_EQ(dataSet_->FieldByName("BL")->AsString(), std::string(bytes, 4));
}

TEST_F(BlobStreamTest, StreamsOfOneEditShareTheOpenBlobAndCancelDropsIt) {
  AppendMemo(1, "original", 100);
  dataSet_->Edit();
  {
    // Opening with bmWrite starts the memo afresh: had "original" been kept, four bytes would have
    // replaced only its beginning.
    auto first = Stream("M", bmWrite);
    first->Write("new ", 4);
  }
  {
    auto second = Stream("M", bmReadWrite);
    // bmReadWrite keeps what the first stream wrote, so the end is at 4 and "text" is added behind
    // "new ".
    second->Seek(0, soEnd);
    second->Write("text", 4);
  }
  EXPECT_EQ(dataSet_->FieldByName("M")->AsString(), "new text");
  dataSet_->Cancel();
  // Both streams are already gone, so it is Cancel that must close the BLOB the edit kept open.
  EXPECT_EQ(dataSet_->EngineCursor()->OpenBlobCount(), 0);
  EXPECT_EQ(dataSet_->FieldByName("M")->AsString(), "original");
  dataSet_->Edit();
  dataSet_->FieldByName("M")->SetAsString("posted");
  dataSet_->Post();
  dataSet_->Close();
  dataSet_->Open();
  EXPECT_EQ(dataSet_->FieldByName("M")->AsString(), "posted");
}

// With no record there is no BLOB to open. The stream is still created, and reads, writes and its
// size give 0 instead of raising.
TEST_F(BlobStreamTest, AnEmptyDataSetGivesAStreamThatIsNotOpened) {
  auto stream = Stream("M", bmRead);
  EXPECT_FALSE(stream->Opened());
  char byte;
  EXPECT_EQ(stream->Read(&byte, 1), 0);
  EXPECT_EQ(stream->Write("x", 1), 0);
  EXPECT_EQ(stream->Size(), 0);
}

}  // namespace
}  // namespace vellum::testing
