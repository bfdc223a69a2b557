// BLOB fields over the data set's BLOB streams: the modified mark, what posting and
// cancelling keep, and the refusals outside the edit states.
#include "classlib/core/memory_stream.h"
#include "classlib/data/blob_fields.h"
#include "data_set_fixture.h"
#include "temp_directory.h"

namespace classlib::testing {
namespace {

// Loads two records, a memo with text and a Null one, and leaves each test on the first. The tests
// write through the field, end the edit with Post or Cancel, and then compare the field's value
// and modified mark with what should be stored. Where a replaced or discarded value must not
// linger, BlobStoreCount is taken before the edit and compared afterwards.
class BlobFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataSet.reset(Create<TMemoryDataSet>(nullptr));
    dataSet->DefineField("ID", ftInteger);
    dataSet->DefineField("Notes", ftMemo);
    dataSet->LoadRows({{1, "first note"}, {2, TVariant::Null()}});
    notes = As<TMemoField>(dataSet->FieldByName("Notes"));
  }
  TOwned<TMemoryDataSet> dataSet;
  TMemoField* notes = nullptr;
};

TEST_F(BlobFieldsTest, AWrittenValueIsModifiedUntilTheEditEnds) {
  EXPECT_EQ(notes->AsString(), "first note");
  EXPECT_FALSE(notes->Modified());
  int stored = dataSet->BlobStoreCount();
  dataSet->Edit();
  notes->SetAsString("second");
  EXPECT_TRUE(notes->Modified());
  EXPECT_EQ(notes->AsString(), "second");
  dataSet->Post();
  EXPECT_FALSE(notes->Modified());
  EXPECT_EQ(notes->AsString(), "second");
  EXPECT_EQ(dataSet->BlobStoreCount(), stored);  // the replaced value is gone
}

TEST_F(BlobFieldsTest, CancellingLeavesTheStoredValue) {
  int stored = dataSet->BlobStoreCount();
  dataSet->Edit();
  notes->SetAsString("discarded");
  dataSet->Cancel();
  EXPECT_FALSE(notes->Modified());
  EXPECT_EQ(notes->AsString(), "first note");
  EXPECT_EQ(dataSet->BlobStoreCount(), stored);  // the edit's copy is gone
}

TEST_F(BlobFieldsTest, ClearEmptiesAndAnEmptyValueIsNull) {
  dataSet->Next();
  EXPECT_TRUE(notes->IsNull());
  dataSet->Prior();
  dataSet->Edit();
  notes->Clear();
  EXPECT_TRUE(notes->IsNull());
  dataSet->Post();
  EXPECT_TRUE(notes->IsNull());
  // Null does not blank the display text: it still reads (memo).
  EXPECT_EQ(notes->DisplayText(), "(memo)");
}

TEST_F(BlobFieldsTest, WritingOutsideAnEditIsRefusedReadingIsNot) {
  EXPECT_THROW(notes->SetAsString("x"), EDatabaseError);
  TMemoryStream stream;
  notes->SaveToStream(stream);
  // The stream gives bytes and a length, so the text is built with the size rather than up to a
  // terminator.
  EXPECT_EQ(std::string(stream.Memory(), static_cast<std::size_t>(stream.Size())), "first note");
  notes->SetReadOnly(true);
  // Editing first leaves the read-only mark as the reason for the refusal, which the message below
  // confirms.
  dataSet->Edit();
  try {
    notes->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Field 'Notes' cannot be modified");
  }
}

TEST_F(BlobFieldsTest, StreamsAndFilesCarryTheBytes) {
  vellum::testing::TTempDirectory temp;
  std::string file = temp / "note.txt";
  notes->SaveToFile(file);
  dataSet->Append();
  dataSet->FieldByName("ID")->SetAsInteger(3);
  // Loading writes the field, so it comes between Append and Post.
  notes->LoadFromFile(file);
  dataSet->Post();
  EXPECT_EQ(notes->AsString(), "first note");
  // Two loaded records and the appended one.
  EXPECT_EQ(dataSet->RowCount(), 3);
}

}  // namespace
}  // namespace classlib::testing
