// The data set's states and the checks that refuse operations outside them.
#include <functional>

#include "classlib/core/convert_error.h"
#include "classlib/core/errors.h"
#include "classlib/core/property_table.h"
#include "classlib/data/field_classes.h"
#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

using StatesTest = DataSetTest;

// Moves the fixture's data set through its states and compares the exact error text wherever a
// state forbids an operation. MessageOf runs one operation and turns its outcome into a string, so
// a refusal with the wrong text and a refusal that never came both fail as plain comparisons. An
// exception that is not an E passes through it and fails the test. The data set starts closed, and
// each test opens it with LoadRows or Open when it needs an open one.
template <class E>
std::string MessageOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const E& e) {
    return e.Message();
  }
  // Reached when the operation returned normally; no expected message equals this text, so a
  // refusal that did not happen is visible in the failure output.
  return "(nothing raised)";
}

TEST_F(StatesTest, OperationsOnAClosedDataSetAreRefused) {
  // Nothing runs while the table is built; each lambda touches the data set when the loop below
  // calls it through MessageOf.
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"First", [&] { dataSet->First(); }},   {"Next", [&] { dataSet->Next(); }},
      {"Last", [&] { dataSet->Last(); }},     {"Edit", [&] { dataSet->Edit(); }},
      {"Insert", [&] { dataSet->Insert(); }}, {"Append", [&] { dataSet->Append(); }},
      {"Delete", [&] { dataSet->Delete(); }}, {"RecordCount", [&] { dataSet->RecordCount(); }},
      {"Refresh", [&] { dataSet->Refresh(); }},
  };
  for (const auto& [name, operation] : operations)
    EXPECT_EQ(MessageOf<EDatabaseError>(operation), "People: Cannot perform this operation on a closed dataset")
        << name;
}

TEST_F(StatesTest, StatesFollowTheOperations) {
  EXPECT_EQ(dataSet->State(), dsInactive);
  dataSet->LoadRows(PeopleRows(3));
  EXPECT_EQ(dataSet->State(), dsBrowse);
  dataSet->Edit();
  EXPECT_EQ(dataSet->State(), dsEdit);
  dataSet->Post();
  EXPECT_EQ(dataSet->State(), dsBrowse);
  dataSet->Insert();
  EXPECT_EQ(dataSet->State(), dsInsert);
  // Cancel drops the unposted record, so the state goes back to browse just as it does after Post.
  dataSet->Cancel();
  EXPECT_EQ(dataSet->State(), dsBrowse);
  dataSet->Close();
  EXPECT_EQ(dataSet->State(), dsInactive);
}

TEST_F(StatesTest, FieldsAreWrittenOnlyWhileEditing) {
  dataSet->LoadRows(PeopleRows(3));
  TField* name = dataSet->FieldByName("Name");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { name->SetAsString("x"); }), "People: Dataset not in edit or insert mode");
  EXPECT_EQ(name->AsString(), "Name1");
  // Set before Edit, so the state check passes in the next attempt and the field's own refusal is
  // the one that answers.
  name->SetReadOnly(true);
  dataSet->Edit();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { name->SetAsString("x"); }), "People: Field 'Name' cannot be modified");
}

TEST_F(StatesTest, AReadOnlyDataSetCannotBeEdited) {
  dataSet->ReadOnly = true;
  // No rows, but open. On a writable empty data set Edit turns into an insert, so the read-only
  // check has to stop that path too.
  dataSet->LoadRows({});
  TMemoryDataSet* d = dataSet;
  const std::function<void()> operations[] = {[d] { d->Edit(); }, [d] { d->Insert(); }, [d] { d->Append(); }};
  for (const auto& operation : operations)
    EXPECT_EQ(MessageOf<EDatabaseError>(operation), "People: Cannot modify a read-only dataset");
  EXPECT_EQ(dataSet->State(), dsBrowse);
}

TEST_F(StatesTest, DeletingFromAnEmptyDataSetIsRefused) {
  // Opened without rows, so Delete gets past the check for a closed data set and meets the one for
  // an empty data set.
  dataSet->Open();
  EXPECT_TRUE(dataSet->IsEmpty());
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet->Delete(); }),
            "People: Cannot perform this operation on an empty dataset");
}

TEST_F(StatesTest, FieldAccessByBadNameIndexOrType) {
  dataSet->LoadRows(PeopleRows(1));
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet->FieldByName("Nope"); }), "People: Field 'Nope' not found");
  // The people have four fields, at indexes 0 to 3, so 4 and -1 are the nearest indexes outside
  // the range.
  EXPECT_EQ(MessageOf<EListError>([&] { dataSet->Fields().Fields(4); }), "List index out of bounds (4)");
  EXPECT_EQ(MessageOf<EListError>([&] { dataSet->Fields().Fields(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(MessageOf<EConvertError>([&] { dataSet->FieldByName("Name")->AsDateTime(); }),
            "'Name1' is not a valid date and time");
  // The list is split at the semicolon; ID exists, but one unknown name refuses the whole call.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet->FieldValues("ID;Nope"); }), "People: Field 'Nope' not found");
}

TEST_F(StatesTest, FieldsCannotJoinOrLeaveAnOpenDataSet) {
  dataSet->Open();
  TOwned<TField> extra(CreateFieldOfType(ftInteger, nullptr));
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { extra->SetDataSet(dataSet); }),
            "People: Cannot perform this operation on an open dataset");
  // Passing null would take the field out of its data set, which is refused in the same way as
  // joining.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet->FieldByName("ID")->SetDataSet(nullptr); }),
            "People: Cannot perform this operation on an open dataset");
}

TEST_F(StatesTest, RequiredFieldsMustHaveAValueToBePosted) {
  dataSet->Open();
  dataSet->Append();
  dataSet->FieldByName("Name")->SetAsString("nobody");
  // Name has a value, so the missing ID is what stops the post. The refusal keeps the insert state
  // and the typed name, and that is why setting ID and posting again is enough to store the row.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { dataSet->Post(); }), "People: Field 'ID' must have a value");
  EXPECT_EQ(dataSet->State(), dsInsert);
  dataSet->FieldByName("ID")->SetAsInteger(1);
  dataSet->Post();
  EXPECT_EQ(dataSet->RowCount(), 1);
}

TEST_F(StatesTest, PublishedPropertiesSetFromAFormTableAct) {
  const TClassInfo& info = dataSet->ClassType();
  struct TDefault {
    const char* Name;
    TPropertyValue Value;
  };
  // Booleans and the option set are given as 64-bit integers, the filter text as a string.
  const TDefault defaults[] = {{"Active", std::int64_t{0}},
                               {"AutoCalcFields", std::int64_t{1}},
                               {"Filtered", std::int64_t{0}},
                               {"Filter", std::string()},
                               {"FilterOptions", std::int64_t{0}}};
  for (const TDefault& d : defaults) {
    const TPropertyInfo* property = info.FindProperty(d.Name);
    // An assertion rather than an expectation, because the next lines dereference the pointer.
    ASSERT_NE(property, nullptr) << d.Name;
    // The declared default and the value read from the untouched data set are checked separately;
    // both must equal the table's value.
    EXPECT_TRUE(property->IsDefault(d.Value)) << d.Name;
    EXPECT_EQ(property->Get(*dataSet), d.Value) << d.Name;
  }
  // Writing the property has to act like opening the data set, not merely store a flag.
  info.FindProperty("Active")->Set(*dataSet, std::int64_t{1});
  EXPECT_TRUE(dataSet->Active());
  for (const char* event : {"BeforeOpen", "AfterScroll", "OnFilterRecord", "OnPostError", "OnNewRecord"})
    EXPECT_NE(info.FindProperty(event), nullptr) << event;
}

}  // namespace
}  // namespace classlib::testing
