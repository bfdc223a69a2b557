// Editing through the base data set: where new records go, what cancel and delete
// leave, records added in one call, and the error events.
#include "classlib/core/abort.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Edits a data set of five rows, with IDs 1 to 5, and checks the current record, the state and the
// stored rows after each operation. Insert, Append or Edit opens a record, fields are set, and
// Post stores it while Cancel drops it. The later tests hook the error, validation and scroll
// events into that path. Loading the rows leaves the first record current, and the moves count
// from there.
class EditingTest : public DataSetTest {
 protected:
  // The base SetUp comes first because it provides the data set that is filled here.
  void SetUp() override {
    DataSetTest::SetUp();
    dataSet->LoadRows(PeopleRows(5));
  }
  // Needs a data set already in insert or edit state. ID is the required field, so setting it is
  // enough for Post to succeed.
  void NewRecord(int id) {
    dataSet->FieldByName("ID")->SetAsInteger(id);
    dataSet->Post();
  }
};

TEST_F(EditingTest, InsertPutsTheRecordBeforeTheActiveOneAndAppendAtTheEnd) {
  dataSet->MoveBy(2);  // record 3
  dataSet->Insert();
  // A new record has no number until it is posted.
  EXPECT_EQ(dataSet->RecNo(), -1);
  NewRecord(30);
  EXPECT_EQ(Id(), 30);
  dataSet->Append();
  NewRecord(60);
  EXPECT_EQ(Id(), 60);
  dataSet->First();
  dataSet->Insert();
  NewRecord(10);
  // 30 went in before 3, 60 at the end and 10 before 1, each relative to the record current at
  // that moment.
  EXPECT_EQ(ScrollIds(*dataSet), (std::vector<int>{10, 1, 2, 30, 3, 4, 5, 60}));
}

TEST_F(EditingTest, PostedEditsReachTheRowAndCancelledOnesDoNot) {
  dataSet->Next();
  dataSet->Edit();
  dataSet->FieldByName("Name")->SetAsString("Changed");
  EXPECT_TRUE(dataSet->Modified());
  dataSet->Post();
  dataSet->Next();
  dataSet->Edit();
  dataSet->FieldByName("Name")->SetAsString("Dropped");
  dataSet->Cancel();
  EXPECT_EQ(dataSet->FieldByName("Name")->AsString(), "Name3");
  dataSet->Prior();
  EXPECT_EQ(dataSet->FieldByName("Name")->AsString(), "Changed");
}

TEST_F(EditingTest, CancellingAnInsertReturnsToTheRecordBefore) {
  dataSet->MoveBy(3);
  dataSet->Insert();
  dataSet->Cancel();
  EXPECT_EQ(Id(), 4);
  dataSet->Append();
  dataSet->Cancel();
  // Append leaves record 4 for the end before it opens the new record, so cancelling it lands on 5
  // and not back on 4.
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(dataSet->RowCount(), 5);
}

TEST_F(EditingTest, DeleteMovesToTheNextRecordOrToTheLast) {
  dataSet->MoveBy(1);
  dataSet->Delete();
  EXPECT_EQ(Id(), 3);
  dataSet->Last();
  // Deleting 2 moved on to 3; 5 has no record after it, so the move goes back to 4.
  dataSet->Delete();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(ScrollIds(*dataSet), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(dataSet->RecordCount(), 3);
}

TEST_F(EditingTest, DeleteInInsertStateCancelsTheNewRecord) {
  dataSet->Insert();
  // The unposted record is what Delete gives up; the five stored rows stay.
  dataSet->Delete();
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(dataSet->RowCount(), 5);
}

TEST_F(EditingTest, EditOnAnEmptyDataSetInserts) {
  TOwned<TMemoryDataSet> empty(Create<TMemoryDataSet>(nullptr));
  DefinePeople(*empty);
  empty->Open();
  empty->Edit();
  EXPECT_EQ(empty->State(), dsInsert);
}

TEST_F(EditingTest, InsertRecordAndAppendRecordPostAtOnce) {
  dataSet->MoveBy(1);
  // Values go to the fields by position, here ID and Name, and the record is posted before the
  // call returns.
  dataSet->InsertRecord({TVariant(20), TVariant("Inserted")});
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(Id(), 20);
  dataSet->AppendRecord({TVariant(70), TVariant::Null(), TVariant("Town")});
  EXPECT_TRUE(dataSet->FieldByName("Name")->IsNull());
  EXPECT_EQ(ScrollIds(*dataSet), (std::vector<int>{1, 20, 2, 3, 4, 5, 70}));
  // More values than fields: the list error, and nothing is added.
  EXPECT_THROW(dataSet->AppendRecord({1, "a", "b", 1.0, 5}), EListError);
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(dataSet->RowCount(), 7);
}

TEST_F(EditingTest, CheckBrowseModePostsAChangedEditAndCancelsAnUnchangedOne) {
  dataSet->Edit();
  dataSet->FieldByName("City")->SetAsString("Elsewhere");
  // The changed city is posted without an explicit Post.
  dataSet->CheckBrowseMode();
  EXPECT_EQ(dataSet->State(), dsBrowse);
  EXPECT_EQ(dataSet->FieldByName("City")->AsString(), "Elsewhere");
  dataSet->Insert();
  // Nothing was typed into this record, so it is cancelled; posting it would have failed on the
  // missing ID.
  dataSet->CheckBrowseMode();
  EXPECT_EQ(dataSet->RowCount(), 5);
}

TEST_F(EditingTest, ClosingDuringAnEditGivesItUp) {
  dataSet->Edit();
  dataSet->FieldByName("Name")->SetAsString("Lost");
  dataSet->Close();
  // The rows outlive Close, so reopening shows the stored name and not the typed one.
  dataSet->Open();
  EXPECT_EQ(dataSet->FieldByName("Name")->AsString(), "Name1");
}

// An error event that retries once and then lets the post fail, or aborts.
class TPostErrors : public TObject {
 public:
  void Handle(TDataSet* dataSet, EDatabaseError& error, TDataAction& action) {
    messages.push_back(error.Message());
    // The message is already in the list, so a size of 1 marks the first error. A second one falls
    // through to fail or abort, which keeps a retry that does not help from repeating without end.
    if (retry && messages.size() == 1) {
      // Supplies the value whose absence caused the error, so that the retried post succeeds.
      dataSet->FieldByName("ID")->SetAsInteger(99);
      action = daRetry;
    } else {
      action = abort ? daAbort : daFail;
    }
  }
  void Reset(bool retrying, bool aborting) {
    // Emptying the list also makes the single retry available again.
    messages.clear();
    retry = retrying;
    abort = aborting;
  }
  std::vector<std::string> messages;
  bool retry = false;
  bool abort = false;
};

TEST_F(EditingTest, PostErrorsGoToTheErrorEventWhichMayRetryOrAbort) {
  TPostErrors errors;
  dataSet->OnPostError = TDataSetErrorEvent::Bind<&TPostErrors::Handle>(&errors);
  errors.Reset(true, false);
  dataSet->Append();
  dataSet->Post();
  // One message means that the second attempt raised nothing.
  EXPECT_EQ(errors.messages, (std::vector<std::string>{"People: Field 'ID' must have a value"}));
  EXPECT_EQ(Id(), 99);

  errors.Reset(false, true);
  dataSet->Append();
  // Aborting replaces the database error with EAbort; the record stays in insert state until
  // Cancel drops it.
  EXPECT_THROW(dataSet->Post(), EAbort);
  EXPECT_EQ(dataSet->State(), dsInsert);
  dataSet->Cancel();

  errors.Reset(false, false);
  dataSet->Append();
  // With daFail the original error reaches the caller, after the handler was asked once.
  EXPECT_THROW(dataSet->Post(), EDatabaseError);
  EXPECT_EQ(errors.messages.size(), 1u);
}

TEST_F(EditingTest, OnValidateSeesTheNewValueAndCanRefuseIt) {
  struct TValidator : TObject {
    void Check(TField* field) {
      // During the event the field already reads as the new value, so the handler needs no other
      // source for it.
      seen = field->AsString();
      if (seen == "bad") throw EDatabaseError("refused");
    }
    std::string seen;
  } validator;
  TField* name = dataSet->FieldByName("Name");
  name->OnValidate = TFieldNotifyEvent::Bind<&TValidator::Check>(&validator);
  dataSet->Edit();
  name->SetAsString("good");
  EXPECT_EQ(validator.seen, "good");
  EXPECT_THROW(name->SetAsString("bad"), EDatabaseError);
  // The exception left the handler before "bad" was taken over, so the last accepted value
  // remains.
  EXPECT_EQ(name->AsString(), "good");
}

TEST_F(EditingTest, OldAndNewValuesDuringAnEdit) {
  dataSet->Edit();
  TField* name = dataSet->FieldByName("Name");
  name->SetAsString("New");
  // The old value is that of the stored row, and it stays readable until the edit is posted.
  EXPECT_EQ(name->OldValue(), TVariant("Name1"));
  EXPECT_EQ(name->NewValue(), TVariant("New"));
  EXPECT_EQ(name->AsString(), "New");
}

TEST_F(EditingTest, RecNoMovesWithScrollEventsOnlyWhenItChanges) {
  TEventRecorder recorder(log);
  recorder.Attach(*dataSet);
  // Record 1 is already current, so no scroll event may fire.
  dataSet->SetRecNo(1);
  EXPECT_TRUE(log.empty());
  dataSet->SetRecNo(4);
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(dataSet->RecNo(), 4);
  EXPECT_EQ(log, (TLog{"BeforeScroll", "AfterScroll"}));
}

}  // namespace
}  // namespace classlib::testing
