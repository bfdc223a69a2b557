// Restructuring tables: each kind of change with the work it chose (which backup files
// appear), the records afterwards, read as rows and with every index walked against
// them; data loss with and without a callback; the auto-increment counter, field
// numbers, in-memory and encrypted tables; and failures injected into the file services
// at every step of a copy and of an index rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/table_definition.h"
#include "engine_test_support.h"
#include "index_test_support.h"
#include "platform/file_faults.h"
#include "support/file_list.h"
#include "table_definition_builder.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::RaisedCode;
using testing::TTableBuilder;

// A definition taken from an open table, to be changed and handed to AlterTable.
struct TDefinitionEdit {
  std::vector<TEngineFieldDesc> Fields;
  std::vector<TEngineIndexDesc> Indexes;  // the primary first
  TTableDefinition Header;

  // Rebuilds both pointer arrays on each call, because adding or erasing entries in Fields or
  // Indexes moves the descriptors. The returned header points into this object, so it holds only
  // until Fields or Indexes change again or the edit is destroyed.
  const TTableDefinition& Definition() {
    fieldPointers_.clear();
    indexPointers_.clear();
    for (const TEngineFieldDesc& f : Fields) fieldPointers_.push_back(&f);
    for (const TEngineIndexDesc& i : Indexes) indexPointers_.push_back(&i);
    Header.FieldCount = static_cast<std::uint16_t>(Fields.size());
    Header.Fields = fieldPointers_.data();
    // The primary takes entry 0 and is not counted, so three entries give two secondaries. Indexes
    // must never be empty: the subtraction would wrap to 255.
    Header.SecondaryCount = static_cast<std::uint8_t>(Indexes.size() - 1);
    Header.Indexes = indexPointers_.data();
    // A dropped primary is passed as a blank descriptor in entry 0 rather than by removing the
    // entry, so the definition has to permit an empty one.
    Header.AllowEmptyPrimary = true;
    return Header;
  }
  // Returns a reference into Fields, which a later AddField or DropField can invalidate. An
  // unknown name throws, so a misspelt test case fails instead of changing nothing.
  TEngineFieldDesc& Field(const std::string& name) {
    for (TEngineFieldDesc& f : Fields)
      if (f.GetName() == name) return f;
    throw std::runtime_error("no field " + name);
  }
  void DropField(const std::string& name) {
    // The fields that stay keep their old numbers, so dropping B from 1, 2, 3, 4 leaves 1, 3, 4.
    // Indexes are not touched: the caller must erase those that use the field. An unknown name
    // removes nothing.
    Fields.erase(std::remove_if(Fields.begin(), Fields.end(), [&](const TEngineFieldDesc& f) { return f.GetName() == name; }),
                 Fields.end());
  }
  std::uint16_t AddField(const std::string& name, std::uint8_t type, std::uint8_t size = 0) {
    std::uint16_t number = 0;
    // The new number is one above the highest in use, not the new position. With B dropped, the
    // numbers 1, 3, 4 give the added field 5 although it stands fourth, so it cannot be mistaken
    // for a field of the old table.
    for (const TEngineFieldDesc& f : Fields) number = std::max(number, f.Number);
    TEngineFieldDesc desc;
    desc.Number = static_cast<std::uint16_t>(number + 1);
    desc.SetName(name);
    desc.DataType = type;
    desc.Size = size;
    Fields.push_back(desc);
    return desc.Number;
  }
  // Takes field numbers, not positions, with the leading key field first. The list must fit the
  // descriptor's FieldNumbers array, and the reference returned lasts until Indexes next changes.
  TEngineIndexDesc& AddIndex(const std::string& name, std::vector<std::uint16_t> fields, bool unique) {
    TEngineIndexDesc desc;
    desc.SetName(name);
    for (std::size_t i = 0; i < fields.size(); ++i) desc.FieldNumbers[i] = fields[i];
    desc.Unique = unique ? 1 : 0;
    Indexes.push_back(desc);
    return Indexes.back();
  }

 private:
  std::vector<const TEngineFieldDesc*> fieldPointers_;
  std::vector<const TEngineIndexDesc*> indexPointers_;
};

// One reported loss. The text is an owned copy because the callback receives only a view of it.
struct TLoss {
  std::int32_t Cause;
  std::string Text;
};

// Records every report; stops or stops asking at the report numbered so.
struct TLossLog {
  std::vector<TLoss> Reports;
  // Both limits count reports from 1. Zero never matches, since a report is already in the list
  // when the size is compared, so the default neither stops nor silences anything.
  std::size_t StopAt = 0;
  std::size_t StopAskingAt = 0;
  // A static function with a data pointer, to fit the cursor's callback. The pointer must be the
  // log itself, which has to outlive the AlterTable call. The two flags are written only at their
  // limits and otherwise keep the caller's values.
  static void Callback(void* data, std::int32_t cause, std::string_view text, bool& continueOn, bool& stopAsking) {
    auto* log = static_cast<TLossLog*>(data);
    log->Reports.push_back({cause, std::string(text)});
    if (log->Reports.size() == log->StopAt) continueOn = false;
    if (log->Reports.size() == log->StopAskingAt) stopAsking = true;
  }
};

// Fixture for the restructuring tests. The usual path is MakeTable, Current for an edit, a change
// to the edit, Alter, and then Rows and Files to check the outcome. Each helper opens a cursor of
// its own and lets it go again, because the restructure and Rows need the table exclusively.
class AlterTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The private folder lies inside the test folder, so it is emptied together with it and Files
    // can list its content under a prefix.
    std::filesystem::create_directories(dir_ / "private");
    session_->SetPrivateDir(dir_ / "private");
  }
  void TearDown() override {
    // Disarmed before the base class cleans up, since a test that ended early, for instance by an
    // unexpected exception, may leave a fault armed that would strike the cleanup or the next
    // test.
    platform::DisarmFileFault();
    EngineTest::TearDown();
  }

  // A INTEGER primary key, B CHAR(10) with the index BY_B, M a memo, C INTEGER with
  // the index BY_C; A = 1..20, B one of five names, C = 100 - A, every seventh record
  // deleted again.
  void MakeTable(const std::string& name = "T", bool inMemory = false) {
    // The builder hands out field numbers in order, so A, B, M and C are 1, 2, 3 and 4. The calls
    // below and many tests use these numbers directly.
    TTableBuilder b;
    const std::uint16_t a = b.Field("A", fldInteger);
    const std::uint16_t s = b.Field("B", fldString, 10);
    b.Field("M", fldBlob, 0, fldstMemo);
    const std::uint16_t c = b.Field("C", fldInteger);
    b.Primary({a});
    b.Secondary("BY_B", {s});
    b.Secondary("BY_C", {c});
    {
      // The creating cursor lives in its own scope so that it is gone before the next one asks for
      // the table exclusively.
      TDataCursor creator(directory_);
      creator.SetTableName(name);
      creator.SetExclusive(true);
      creator.SetInMemory(inMemory);
      creator.CreateTable(b.Definition());
    }
    TDataCursor cursor(directory_);
    cursor.SetTableName(name);
    cursor.SetInMemory(inMemory);
    cursor.SetExclusive(true);
    cursor.Open();
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    for (std::int32_t i = 1; i <= 20; ++i) {
      cursor.InitRecord(image.data());
      Put(cursor, 1, image, i);
      Put(cursor, 2, image, Name(i));
      Put(cursor, 4, image, 100 - i);
      const std::string memo = "memo-" + std::to_string(i);
      // The memo is written through the record image before the insert, so the record goes in with
      // its BLOB. A failed assertion here leaves only MakeTable; the calling test runs on.
      ASSERT_EQ(cursor.OpenBlob(3, image.data(), kBlobWrite, false, 1), 0);
      ASSERT_EQ(cursor.WriteBlob(3, image.data(), false, 0, memo.data(), static_cast<std::int32_t>(memo.size())), 0);
      cursor.InsertRecord(image.data(), false);
    }
    // Deletes 7 and 14, leaving 18 active records in 20 slots. The two gaps let tests tell record
    // counts from slot counts.
    for (std::int32_t i = 7; i <= 20; i += 7) {
      std::vector<std::uint8_t> key(cursor.GetRecordSize());
      // The key is handed over as a zeroed record image in which only the primary key field is
      // filled.
      Put(cursor, 1, key, i);
      ASSERT_TRUE(cursor.FindKey(key.data(), false, 1, 0, false, nullptr));
      cursor.GetCurrentRecord(image.data(), false);
      cursor.DeleteRecord(image.data(), false);
    }
    cursor.Close(false);
  }
  // Removes the whole test folder with its backups, then creates the private folder, which brings
  // its parent back too. No cursor may still hold a disk table here.
  void EmptyFolders() {
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_ / "private");
  }
  // The test table made anew in empty folders, and its definition.
  TDefinitionEdit FreshTable() {
    EmptyFolders();
    MakeTable();
    return Current();
  }
  // The name follows from i modulo 5: 1 is alpha, 2 delta, 3 bravo, 4 charlie, 5 echo, and 6 is
  // alpha again. Records 1 to 5 therefore hold distinct names and each later one repeats an
  // earlier name, which the duplicate tests count on.
  static std::string Name(std::int32_t i) {
    static const char* names[] = {"echo", "alpha", "delta", "bravo", "charlie"};
    return names[i % 5];
  }
  static void Put(TDataCursor& c, std::uint16_t field, std::vector<std::uint8_t>& image, std::int32_t n) {
    std::uint8_t value[kFieldValueSize + 1] = {};
    std::memcpy(value, &n, sizeof n);
    c.PutField(field, image.data(), false, value);
  }
  // The zeroed buffer supplies the terminating null after the copied characters. The string must
  // not be longer than kFieldValueSize, as nothing here cuts it.
  static void Put(TDataCursor& c, std::uint16_t field, std::vector<std::uint8_t>& image, const std::string& s) {
    std::uint8_t value[kFieldValueSize + 1] = {};
    std::memcpy(value, s.data(), s.size());
    c.PutField(field, image.data(), false, value);
  }

  // The original rows: "A=1 B=alpha M=memo-1 C=99", in key order.
  static std::vector<std::string> OriginalRows(const std::function<std::string(std::int32_t)>& extra = nullptr) {
    // The text must match what FieldText and Rows produce, character for character. The optional
    // function appends what a change adds to a row, such as " D=NULL".
    std::vector<std::string> rows;
    for (std::int32_t i = 1; i <= 20; ++i) {
      if (i % 7 == 0) continue;
      rows.push_back("A=" + std::to_string(i) + " B=" + Name(i) + " M=memo-" + std::to_string(i) +
                     " C=" + std::to_string(100 - i) + (extra ? extra(i) : ""));
    }
    return rows;
  }

  // Gives one field as "NAME=value", with the name taken from the table so that a rename shows up.
  // Integers and BLOBs have their own branches; any other type is read as null-terminated text, so
  // a further binary type needs a branch too.
  static std::string FieldText(TDataCursor& c, std::uint16_t f, std::uint8_t* image) {
    TEngineFieldDesc desc;
    c.GetFieldDescByPosition(f, desc);
    std::string text = desc.GetName() + "=";
    if (desc.DataType == fldBlob) {
      std::int32_t length = 0, read = 0;
      // A BLOB that cannot be opened becomes "?", which makes the comparison of rows fail visibly
      // without ending the walk.
      if (c.OpenBlob(f, image, kBlobRead, false, 1) != 0) return text + "?";
      c.GetBlobSize(f, image, false, length);
      std::string data(static_cast<std::size_t>(length), '\0');
      if (length > 0) c.ReadBlob(f, image, false, 0, data.data(), length, read);
      // Ends the OpenBlob above before the caller reads the next record into the same image.
      c.FreeBlob(f, image, 1, false);
      // An empty BLOB and one never written both read as NULL here.
      return text + (length == 0 ? "NULL" : data);
    }
    bool isNull = false;
    std::uint8_t value[kFieldValueSize + 1] = {};
    c.GetField(f, image, isNull, value);
    if (isNull) return text + "NULL";
    if (desc.DataType == fldInteger) {
      std::int32_t n;
      std::memcpy(&n, value, sizeof n);
      return text + std::to_string(n);
    }
    return text + reinterpret_cast<const char*>(value);
  }

  // The rows in the order of the first index the table has (physical order without
  // one), and every index walked: sound, one entry per active record (per slot for
  // "Sys Deleted"), each pointing at a record whose key it is.
  std::vector<std::string> Rows(const std::string& name = "T", bool inMemory = false) {
    TDataCursor c(directory_);
    c.SetTableName(name);
    c.SetInMemory(inMemory);
    c.SetExclusive(true);
    c.Open();
    // The indexes are checked on each read of the rows, so a test that only compares rows also
    // proves the trees.
    CheckIndexes(c);
    std::vector<std::string> rows;
    std::vector<std::uint8_t> image(c.GetRecordSize());
    // Needed after CheckIndexes, which leaves the cursor on the "Sys Deleted" index.
    c.SwitchIndex(0);
    c.First();
    while (c.GetNextRecord(image.data()) == 0) {
      std::string row;
      for (std::uint16_t f = 1; f <= c.GetFieldCount(); ++f) row += (f > 1 ? " " : "") + FieldText(c, f, image.data());
      rows.push_back(row);
    }
    // Sorts by the number behind "A=", where the conversion stops at the space. A plain text sort
    // would put "A=10" before "A=2". The first field must be a one-letter integer field that is
    // not null, otherwise stoi throws.
    if (c.IsPhysicalOrder()) std::sort(rows.begin(), rows.end(), [](const std::string& x, const std::string& y) {
      return std::stoi(x.substr(2)) < std::stoi(y.substr(2));
    });
    c.Close(false);
    return rows;
  }
  // For each index the tree is checked by itself first, then the cursor walks it and looks up the
  // key built from each record. Entry count, records seen and the table's count must agree, so a
  // missing entry and a surplus one both show.
  static void CheckIndexes(TDataCursor& c) {
    std::vector<std::uint8_t> image(c.GetRecordSize());
    std::vector<std::uint8_t> key(kMaxKeySize);
    auto check = [&](std::uint8_t index, std::int32_t expected) {
      c.SwitchIndex(index);
      testing::TTreeChecker checker(c.Table()->IndexFile(), c);
      testing::TTreeReport report = checker.Check();
      // The index is printed as an int because a std::uint8_t would come out as a character.
      EXPECT_EQ(report.Error, "") << "index " << int(index);
      EXPECT_EQ(static_cast<std::int32_t>(report.Entries.size()), expected) << "index " << int(index);
      // This index also covers deleted slots, so the walk over active records below does not apply
      // to it.
      if (index == kSysDeletedIndex) return;
      c.First();
      std::int32_t seen = 0;
      while (c.GetNextRecord(image.data()) == 0) {
        c.BuildKey(image.data(), key.data());
        EXPECT_TRUE(c.KeyExists(key.data())) << "index " << int(index);
        ++seen;
      }
      EXPECT_EQ(seen, expected) << "index " << int(index);
    };
    // A table without a primary key has no tree under index 0 to check.
    if (!c.HasNoPrimaryIndex()) check(0, c.GetTableRecordCount());
    for (std::int32_t i = 1; i <= c.GetSecondaryIndexCount(); ++i)
      check(static_cast<std::uint8_t>(i), c.GetTableRecordCount());
    // Counted by slots, not by active records: 20 against 18 for the table MakeTable builds.
    check(kSysDeletedIndex, c.GetPhysicalRecordCount());
  }

  // Reads the table back as an edit whose Definition describes it unchanged, so that a test alters
  // only what it names. Tests also use it afterwards to inspect the result.
  TDefinitionEdit Current(const std::string& name = "T", bool inMemory = false) {
    TDataCursor c(directory_);
    c.SetTableName(name);
    c.SetInMemory(inMemory);
    c.Open();
    TDefinitionEdit edit;
    for (std::uint16_t f = 1; f <= c.GetFieldCount(); ++f) {
      TEngineFieldDesc desc;
      c.GetFieldDescByPosition(f, desc);
      edit.Fields.push_back(desc);
    }
    // Starts at 0 so that the primary lands in entry 0. For the test table entry 1 is then BY_B
    // and entry 2 is BY_C, as the tests assume.
    for (std::int32_t i = 0; i <= c.GetSecondaryIndexCount(); ++i) {
      TEngineIndexDesc desc;
      c.GetIndexDesc(static_cast<std::uint8_t>(i), desc);
      edit.Indexes.push_back(desc);
    }
    // Header values are carried over one by one. One left at its default could differ from the
    // table's and count as a change of its own: a different language, for example, is enough to
    // force a copy.
    edit.Header.LanguageID = c.GetLanguageId();
    edit.Header.SortID = c.GetSortId();
    edit.Header.UserMajorVersion = c.GetUserMajorVersion();
    edit.Header.UserMinorVersion = c.GetUserMinorVersion();
    edit.Header.Encrypted = c.IsEncrypted();
    edit.Header.Password = c.GetPassword();
    edit.Header.Description = c.GetDescription();
    edit.Header.BlobBlockSize = c.GetBlobBlockSize();
    c.Close(false);
    return edit;
  }

  // Runs the restructure on a cursor that is exclusive but not opened, the state AlterTable
  // demands. A lastAutoInc of -1 keeps the counter, and without a log no callback is set, so
  // losses pass silently.
  void Alter(TDefinitionEdit& edit, std::int32_t lastAutoInc = -1, bool noBackup = false, TLossLog* log = nullptr,
             const std::string& name = "T", bool inMemory = false) {
    TDataCursor c(directory_);
    c.SetTableName(name);
    c.SetInMemory(inMemory);
    c.SetExclusive(true);
    if (log) c.SetDataLossCallback(&TLossLog::Callback, log);
    c.AlterTable(edit.Definition(), lastAutoInc, noBackup);
  }

  // The files of the table's folder and of the private folder, by name.
  std::set<std::string> Files() const {
    // Names in the private folder get a prefix, so a work table left behind there makes an exact
    // comparison of the set fail.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "private"))
      names.insert("private/" + entry.path().filename().string());
    return names;
  }
};

// ---- The work each change chooses -----------------------------------------------------

TEST_F(AlterTableTest, EachChangeTakesTheLeastWorkAndKeepsTheRecords) {
  // The backups left behind show which work was done: none when neither data nor index file was
  // replaced, all three after a copy, and only T.IBK after an index rebuild. With NoBackup set the
  // plain set is expected whatever the work was.
  const std::set<std::string> table = {"T.DAT", "T.IDX", "T.BLB"};
  const std::set<std::string> copied = {"T.DAT", "T.IDX", "T.BLB", "T.DBK", "T.IBK", "T.BBK"};
  const std::set<std::string> rebuilt = {"T.DAT", "T.IDX", "T.BLB", "T.IBK"};
  struct TCase {
    const char* What;
    std::function<void(TDefinitionEdit&)> Change;
    std::set<std::string> FilesAfter;
    // May be empty, given as {} or nullptr; OriginalRows then appends nothing.
    std::function<std::string(std::int32_t)> Extra;  // what each row gains
    bool NoBackup = false;
  };
  // The cases run from changes that leave no backup through index rebuilds to full copies. Moving
  // the primary key to field 4 loses no record, because C is 100 - A and so as unique as A.
  const std::vector<TCase> cases = {
      {"field renamed", [](TDefinitionEdit& e) { e.Field("B").SetName("NAME"); }, table, {}},
      {"description", [](TDefinitionEdit& e) { e.Header.Description = "new words"; }, table, {}},
      {"index renamed", [](TDefinitionEdit& e) { e.Indexes[1].SetName("BYNAME"); }, table, {}},
      {"field's description", [](TDefinitionEdit& e) { e.Field("C").SetDescription("counter"); }, table, {}},
      {"default in other case", [](TDefinitionEdit& e) { e.Field("B").SetDefaultValue(""); }, table, {}},
      {"index added", [](TDefinitionEdit& e) { e.AddIndex("BY_CB", {4, 2}, false); }, rebuilt, {}},
      {"index dropped", [](TDefinitionEdit& e) { e.Indexes.erase(e.Indexes.begin() + 1); }, rebuilt, {}},
      {"index made descending", [](TDefinitionEdit& e) { e.Indexes[2].Descending = 1; }, rebuilt, {}},
      {"primary key changed", [](TDefinitionEdit& e) { e.Indexes[0].FieldNumbers[0] = 4; }, rebuilt, {}},
      {"primary key dropped", [](TDefinitionEdit& e) { e.Indexes[0] = TEngineIndexDesc(); }, rebuilt, {}},
      {"index added, no backup", [](TDefinitionEdit& e) { e.AddIndex("BY_CB", {4, 2}, false); }, table, nullptr, true},
      {"default changed", [](TDefinitionEdit& e) { e.Field("B").SetDefaultValue("x"); }, copied, {}},
      {"language changed", [](TDefinitionEdit& e) { e.Header.LanguageID = 1029; }, copied, {}},
      {"field added", [](TDefinitionEdit& e) { e.AddField("D", fldInteger); }, copied,
       [](std::int32_t) { return std::string(" D=NULL"); }},
      {"field added, no backup", [](TDefinitionEdit& e) { e.AddField("D", fldInteger); }, table,
       [](std::int32_t) { return std::string(" D=NULL"); }, true},
      {"field widened", [](TDefinitionEdit& e) { e.Field("B").Size = 20; }, copied, {}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    // A fresh table for each case, since the change before it and its backups stay on disk.
    TDefinitionEdit edit = FreshTable();
    k.Change(edit);
    Alter(edit, -1, k.NoBackup);
    EXPECT_EQ(Files(), k.FilesAfter);
    std::vector<std::string> rows = Rows();
    std::vector<std::string> expected = OriginalRows(k.Extra);
    // Rows takes field names from the table, so the expected text needs the new one: "A=1 B=alpha"
    // becomes "A=1 NAME=alpha".
    if (std::string(k.What) == "field renamed")
      for (std::string& r : expected) r.replace(r.find("B="), 2, "NAME=");
    // Both sides are sorted as text because the order is not the point here: with C as the primary
    // key the rows come back in descending order of A.
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
    TDefinitionEdit after = Current();
    EXPECT_EQ(after.Header.Description, edit.Header.Description);
    for (std::size_t i = 0; i < after.Fields.size(); ++i) EXPECT_EQ(after.Fields[i].Number, i + 1);
  }
}

TEST_F(AlterTableTest, AnAddedIndexLeavesEveryRecordInItsSlot) {
  MakeTable();
  TDefinitionEdit edit = Current();
  edit.AddIndex("BY_CB", {4, 2}, false);
  Alter(edit);
  TDataCursor c(directory_);
  c.SetTableName("T");
  c.Open();
  // Read by slot rather than by key, so the numbers show where the records lie. The gaps at 7 and
  // 14 must survive, as only the index file is rebuilt.
  c.SwitchIndex(kPhysicalOrder);
  std::vector<std::uint8_t> image(c.GetRecordSize());
  std::vector<std::int32_t> slots;
  c.First();
  while (c.GetNextRecord(image.data()) == 0) slots.push_back(c.CurrentRecordNumber());
  EXPECT_EQ(slots, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20}));
}

TEST_F(AlterTableTest, AfterACopyFieldNumbersArePositionsAndIndexesFollowTheirFields) {
  MakeTable();
  TDefinitionEdit edit = Current();
  // The edit then holds A, M, C and D with the numbers 1, 3, 4 and 5, which the copy turns into 1,
  // 2, 3 and 4.
  edit.DropField("B");
  edit.Indexes.erase(edit.Indexes.begin() + 1);  // BY_B goes with its field
  edit.AddField("D", fldString, 5);
  Alter(edit);
  TDefinitionEdit after = Current();
  ASSERT_EQ(after.Fields.size(), 4u);
  EXPECT_EQ(after.Fields[1].GetName(), "M");
  EXPECT_EQ(after.Fields[2].GetName(), "C");
  for (std::size_t i = 0; i < after.Fields.size(); ++i) EXPECT_EQ(after.Fields[i].Number, i + 1);
  ASSERT_EQ(after.Indexes.size(), 2u);
  EXPECT_EQ(after.Indexes[1].GetName(), "BY_C");
  // BY_C named field 4 in the edit. C is third in the new table, so the index must have been
  // renumbered along with it.
  EXPECT_EQ(after.Indexes[1].FieldNumbers[0], 3);
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0], "A=1 M=memo-1 C=99 D=NULL");
}

// ---- Data loss ----------------------------------------------------------------------------

TEST_F(AlterTableTest, ADroppedFieldIsLostSilentlyWithoutACallback) {
  MakeTable();
  TDefinitionEdit edit = Current();
  edit.DropField("M");
  Alter(edit);
  // M was the only BLOB field, so the new table has no T.BLB, while the old one is kept as T.BBK.
  EXPECT_EQ(Files(), (std::set<std::string>{"T.DAT", "T.IDX", "T.DBK", "T.IBK", "T.BBK"}));
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0], "A=1 B=alpha C=99");
}

TEST_F(AlterTableTest, TheCallbackHearsEachLossAndMayStopAskingOrStop) {
  struct TCase {
    const char* What;
    std::size_t StopAt, StopAskingAt;
    std::size_t Reports;
    bool Done;
  };
  // All 18 active records lose their memo, hence 18 reports when nothing interrupts. Ending the
  // questions after the first still completes the change; refusing to continue at the first
  // abandons it.
  const TCase cases[] = {
      {"asked for every record", 0, 0, 18, true},
      {"stops asking", 0, 1, 1, true},
      {"stops", 1, 0, 1, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TDefinitionEdit edit = FreshTable();
    edit.DropField("M");
    TLossLog log;
    log.StopAt = k.StopAt;
    log.StopAskingAt = k.StopAskingAt;
    Alter(edit, -1, false, &log);
    ASSERT_EQ(log.Reports.size(), k.Reports);
    // The tests here expect cause 1 for a duplicate key, 2 for a broken field rule, 3 for a
    // dropped field and 4 for a value that cannot be converted. The text names the field or, for
    // duplicates, the index.
    EXPECT_EQ(log.Reports[0].Cause, 3);
    EXPECT_EQ(log.Reports[0].Text, "M");
    EXPECT_EQ(Current().Fields.size(), k.Done ? 3u : 4u);
    // A restructure that stopped leaves the table as it was and no work table.
    if (!k.Done) {
      EXPECT_EQ(Files(), (std::set<std::string>{"T.DAT", "T.IDX", "T.BLB"}));
      EXPECT_EQ(Rows(), OriginalRows());
    }
  }
}

TEST_F(AlterTableTest, LossesHaveTheirCausesAndTexts) {
  struct TCase {
    const char* What;
    std::function<void(TDefinitionEdit&)> Change;
    std::int32_t Cause;
    std::string Text;
    std::size_t RowsAfter;
  };
  // A failed conversion costs the value but keeps the record, so 18 rows stay. A broken rule costs
  // the record: the new required field is null throughout and leaves none, and C >= 90 holds for A
  // up to 10 without the deleted 7, which makes 9. The duplicate case also changes a default,
  // which forces a copy, so duplicates are met on that path and not in an index rebuild.
  const std::vector<TCase> cases = {
      // The names do not read as numbers; the field keeps its initial value.
      {"conversion", [](TDefinitionEdit& e) { e.Field("B").DataType = fldInteger; }, 4, "B", 18},
      {"BLOB into another type", [](TDefinitionEdit& e) {
         e.Field("M").DataType = fldString;
         e.Field("M").SubType = 0;
         e.Field("M").Size = 10;
       }, 4, "M", 18},
      {"required", [](TDefinitionEdit& e) {
         e.AddField("D", fldInteger);
         e.Fields.back().Required = 1;
       }, 2, "D", 0},
      {"minimum", [](TDefinitionEdit& e) { e.Field("C").SetMinValue("90"); }, 2, "C", 9},
      {"duplicate key", [](TDefinitionEdit& e) {
         e.Indexes[1].Unique = 1;
         e.Field("C").SetDefaultValue("1");
       }, 1, "BY_B", 5},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TDefinitionEdit edit = FreshTable();
    k.Change(edit);
    TLossLog log;
    Alter(edit, -1, false, &log);
    // Checked first and fatally, because the next lines read the first report.
    ASSERT_FALSE(log.Reports.empty());
    EXPECT_EQ(log.Reports[0].Cause, k.Cause);
    EXPECT_EQ(log.Reports[0].Text, k.Text);
    EXPECT_EQ(Rows().size(), k.RowsAfter);
  }
}

TEST_F(AlterTableTest, AUniqueIndexOverDuplicatesKeepsTheFirstRecordOfEachKey) {
  MakeTable();
  TDefinitionEdit edit = Current();
  // Only an index changes, so this takes the rebuild path. Of the 18 records 13 repeat a name and
  // leave the table, silently as no callback is set.
  edit.Indexes[1].Unique = 1;
  Alter(edit);
  EXPECT_EQ(Files(), (std::set<std::string>{"T.DAT", "T.IDX", "T.BLB", "T.IBK"}));
  // Records 1 to 5 hold the five names first.
  const std::vector<std::string> all = OriginalRows();
  const std::vector<std::string> expected(all.begin(), all.begin() + 5);
  EXPECT_EQ(Rows(), expected);
}

TEST_F(AlterTableTest, AStopAtTheFirstDuplicateRestoresTheIndexFile) {
  MakeTable();
  const std::vector<std::string> before = Rows();
  TDefinitionEdit edit = Current();
  edit.Indexes[1].Unique = 1;
  TLossLog log;
  // Stops at the first duplicate, which is record 6 with the name alpha of record 1.
  log.StopAt = 1;
  Alter(edit, -1, false, &log);
  ASSERT_EQ(log.Reports.size(), 1u);
  EXPECT_EQ(log.Reports[0].Cause, 1);
  EXPECT_EQ(log.Reports[0].Text, "BY_B");
  // No T.IBK may remain: after the stop the old index file is back under its own name.
  EXPECT_EQ(Files(), (std::set<std::string>{"T.DAT", "T.IDX", "T.BLB"}));
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(Current().Indexes[1].Unique, 0);
}

TEST_F(AlterTableTest, ProgressIsReportedAfterEachRecordSlot) {
  struct TProgress {
    std::vector<std::pair<std::int32_t, std::int32_t>> Calls;
    static void Record(void* data, std::int32_t record, std::int32_t percent) {
      static_cast<TProgress*>(data)->Calls.push_back({record, percent});
    }
  };
  // Both kinds of work must report alike, so the same expectations serve the copy and the index
  // rebuild.
  for (bool copy : {true, false}) {
    SCOPED_TRACE(copy);
    TDefinitionEdit edit = FreshTable();
    if (copy)
      edit.AddField("D", fldInteger);
    else
      edit.AddIndex("BY_CB", {4, 2}, false);
    TProgress progress;
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.SetRestructureProgressCallback(&TProgress::Record, &progress);
    // Called directly instead of through Alter, which has no way to set a progress callback.
    c.AlterTable(edit.Definition(), -1, false);
    // Deleted slots (7, 14) count too; the percentage is truncated.
    ASSERT_EQ(progress.Calls.size(), 20u);
    // With 20 slots each step is worth 5 percent: slot 1 gives 5, slot 7 gives 35 and slot 20
    // gives 100.
    EXPECT_EQ(progress.Calls[0], std::make_pair(1, 5));
    EXPECT_EQ(progress.Calls[6], std::make_pair(7, 35));
    EXPECT_EQ(progress.Calls[2], std::make_pair(3, 15));
    EXPECT_EQ(progress.Calls.back(), std::make_pair(20, 100));
  }
}

TEST_F(AlterTableTest, DuplicateReportsComeWithTheProgressOfTheirRecordSlots) {
  // BY_B made unique and BY_C made descending: both are rebuilt; the records kept out
  // of BY_B are reported where their slot is handled and are in neither index.
  struct TLog {
    std::vector<std::string> Events;
    static void Progress(void* data, std::int32_t record, std::int32_t) {
      static_cast<TLog*>(data)->Events.push_back("p" + std::to_string(record));
    }
    // Leaves both flags alone, so the restructure goes on and keeps reporting.
    static void Loss(void* data, std::int32_t cause, std::string_view text, bool&, bool&) {
      static_cast<TLog*>(data)->Events.push_back("loss " + std::to_string(cause) + " " + std::string(text));
    }
  } log;
  TDefinitionEdit edit = FreshTable();
  edit.Indexes[1].Unique = 1;
  edit.Indexes[2].Descending = 1;
  {
    TDataCursor c(directory_);
    c.SetTableName("T");
    c.SetExclusive(true);
    c.SetRestructureProgressCallback(&TLog::Progress, &log);
    c.SetDataLossCallback(&TLog::Loss, &log);
    c.AlterTable(edit.Definition(), -1, false);
  }
  std::vector<std::string> expected;
  for (std::int32_t p = 1; p <= 20; ++p) {
    // Slots 1 to 5 hold the first use of each name, and 7 and 14 are deleted. Any other slot
    // reports its loss before its progress: slot 6 gives "loss 1 BY_B" and then "p6", slot 7 only
    // "p7".
    if (p > 5 && p % 7 != 0) expected.push_back("loss 1 BY_B");
    expected.push_back("p" + std::to_string(p));
  }
  EXPECT_EQ(log.Events, expected);
  // Rows checks every index against the records that are left.
  const std::vector<std::string> all = OriginalRows();
  EXPECT_EQ(Rows(), std::vector<std::string>(all.begin(), all.begin() + 5));
}

TEST_F(AlterTableTest, DuplicatesOfTwoUniqueIndexesMeetAsTheyDoRecordByRecord) {
  // A record kept out of BY_B is not in BY_C, so a later record with its C value stays:
  // record 3 is kept though its C equals record 2's.
  TTableBuilder b;
  const std::uint16_t a = b.Field("A", fldInteger);
  const std::uint16_t s = b.Field("B", fldString, 10);
  const std::uint16_t n = b.Field("C", fldInteger);
  b.Primary({a});
  b.Secondary("BY_B", {s});
  b.Secondary("BY_C", {n});
  {
    TDataCursor creator(directory_);
    creator.SetTableName("U");
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  {
    TDataCursor c(directory_);
    c.SetTableName("U");
    c.SetExclusive(true);
    c.Open();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    // Record 1 stays. Record 2 repeats x and goes, so its C of 2 is free for record 3. Record 4
    // repeats y and goes. Record 5 has a new name but the C of record 1, so it falls to BY_C.
    const std::vector<std::pair<std::string, std::int32_t>> rows = {{"x", 1}, {"x", 2}, {"y", 2}, {"y", 3}, {"z", 1}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      c.InitRecord(image.data());
      Put(c, 1, image, static_cast<std::int32_t>(i + 1));
      Put(c, 2, image, rows[i].first);
      Put(c, 3, image, rows[i].second);
      c.InsertRecord(image.data(), false);
    }
    c.Close(false);
  }
  TDefinitionEdit edit = Current("U");
  edit.Indexes[1].Unique = 1;
  edit.Indexes[2].Unique = 1;
  TLossLog log;
  Alter(edit, -1, false, &log, "U");
  ASSERT_EQ(log.Reports.size(), 3u);
  EXPECT_EQ(log.Reports[0].Text, "BY_B");
  EXPECT_EQ(log.Reports[1].Text, "BY_B");
  EXPECT_EQ(log.Reports[2].Text, "BY_C");
  for (const TLoss& loss : log.Reports) EXPECT_EQ(loss.Cause, 1);
  EXPECT_EQ(Rows("U"), (std::vector<std::string>{"A=1 B=x C=1", "A=3 B=y C=2"}));
}

// ---- Header values, in-memory and encrypted tables ----------------------------------------

TEST_F(AlterTableTest, TheAutoIncrementCounterIsKeptOrSet) {
  // -1 asks to keep the counter, any other value here to set it.
  for (std::int32_t given : {-1, 1000}) {
    SCOPED_TRACE(given);
    EmptyFolders();
    TTableBuilder b;
    b.Field("ID", fldInteger, 0, fldstAutoInc);
    b.Field("S", fldString, 5);
    b.Primary({1});
    {
      TDataCursor creator(directory_);
      creator.SetTableName("A");
      creator.SetExclusive(true);
      creator.CreateTable(b.Definition());
    }
    {
      TDataCursor c(directory_);
      c.SetTableName("A");
      c.Open();
      std::vector<std::uint8_t> image(c.GetRecordSize());
      // ID is never filled in, so the inserts take it from the counter, which stands at 7 after
      // seven of them.
      for (int i = 0; i < 7; ++i) {
        c.InitRecord(image.data());
        Put(c, 2, image, "s");
        c.InsertRecord(image.data(), false);
      }
    }
    TDefinitionEdit edit = Current("A");
    // An added field forces a copy, so the counter has to be carried into a new table.
    edit.AddField("D", fldInteger);
    Alter(edit, given, false, nullptr, "A");
    TDataCursor c(directory_);
    c.SetTableName("A");
    c.Open();
    EXPECT_EQ(c.GetLastAutoInc(), given == -1 ? 7 : 1000);
    EXPECT_EQ(c.GetTableRecordCount(), 7);
  }
}

TEST_F(AlterTableTest, AnInMemoryTableIsRestructuredInMemory) {
  MakeTable("MT", true);
  TDefinitionEdit edit = Current("MT", true);
  edit.AddField("D", fldInteger);
  Alter(edit, -1, false, nullptr, "MT", true);
  EXPECT_EQ(Rows("MT", true), OriginalRows([](std::int32_t) { return std::string(" D=NULL"); }));
  // Although noBackup is false, no backup remains in memory either, unlike for a table on disk.
  EXPECT_FALSE(FileExistsOrOpen("MT.DBK", true));
  EXPECT_FALSE(FileExistsOrOpen("MT.IBK", true));
  // Neither the test folder nor the private one may have received a file, so the work table stayed
  // in memory too.
  EXPECT_EQ(Files(), std::set<std::string>{});
}

TEST_F(AlterTableTest, AnEncryptedNewTableNeedsItsPasswordOnlyForTheWork) {
  MakeTable();
  TDefinitionEdit edit = Current();
  edit.Header.Encrypted = true;
  edit.Header.Password = "secret";
  Alter(edit);
  // The password travelled in the definition only, and the session must not keep it after the
  // work. This and the refused open below have to come before AddPassword.
  EXPECT_FALSE(session_->HasPassword("secret"));
  TDataCursor c(directory_);
  c.SetTableName("T");
  EXPECT_EQ(RaisedCode([&] { c.Open(); }), kErrPasswordRequired);
  session_->AddPassword("secret");
  EXPECT_EQ(Rows(), OriginalRows());
}

TEST_F(AlterTableTest, TheCursorMustBeClosedExclusiveAndWritable) {
  MakeTable();
  TDefinitionEdit edit = Current();
  // Not set to exclusive, which is refused although no other cursor holds the table.
  TDataCursor shared(directory_);
  shared.SetTableName("T");
  EXPECT_EQ(RaisedCode([&] { shared.AlterTable(edit.Definition(), -1, false); }), kErrExclusive);
  // This cursor is first refused for being open itself and then stays open to the end, as it is
  // what blocks the exclusive open of the last one.
  TDataCursor open(directory_);
  open.SetTableName("T");
  open.SetExclusive(true);
  open.Open();
  EXPECT_EQ(RaisedCode([&] { open.AlterTable(edit.Definition(), -1, false); }), kErrTableInUse);
  // Another cursor holding the table: the exclusive open is refused.
  TDataCursor other(directory_);
  other.SetTableName("T");
  other.SetExclusive(true);
  EXPECT_EQ(RaisedCode([&] { other.AlterTable(edit.Definition(), -1, false); }), kErrAccessDenied);
}

// ---- Failures injected at every step --------------------------------------------------------

class AlterTableFaultTest : public AlterTableTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks the work: true adds a field and so copies the table, false adds an index and
// so rebuilds the index file.
TEST_P(AlterTableFaultTest, AFailureAtAnyStepLeavesATableWithAllItsRecords) {
  const bool copy = GetParam();
  // Only operations that change files are made to fail; reads and plain opens are not in the set.
  const platform::TFileOperations operations =
      platform::FileOperationBit(platform::TFileOperation::Create) | platform::FileOperationBit(platform::TFileOperation::Write) |
      platform::FileOperationBit(platform::TFileOperation::Flush) | platform::FileOperationBit(platform::TFileOperation::Rename) |
      platform::FileOperationBit(platform::TFileOperation::Delete);
  std::int32_t failures = 0;
  // Each round moves the fault one operation further, until the restructure finishes before it
  // strikes. The limit of 400 only keeps the loop from running without end.
  for (std::int32_t n = 1; n < 400; ++n) {
    SCOPED_TRACE(n);
    TDefinitionEdit edit = FreshTable();
    if (copy)
      edit.AddField("D", fldInteger);
    else
      edit.AddIndex("BY_CB", {4, 2}, false);
    platform::TFaultPlan plan;
    plan.Operations = operations;
    plan.Countdown = n;
    // Armed after the table is built, so that building it uses up none of the countdown.
    platform::ArmFileFault(plan);
    bool failed = false;
    try {
      Alter(edit);
    } catch (const EVellumEngineError&) {
      failed = true;
    }
    // Read before disarming and before the table is opened again, so it tells of the restructure
    // alone.
    const bool struck = platform::FileFaultsStruck() > 0;
    platform::DisarmFileFault();
    if (!struck) {
      EXPECT_FALSE(failed);
      break;
    }
    ++failures;
    // Whatever failed, the table opens with every record, in its old or its new form.
    std::vector<std::string> rows;
    ASSERT_NO_THROW(rows = Rows());
    // The new form has five fields after the copy (four and D), or four indexes after the rebuild
    // (the primary, BY_B, BY_C and BY_CB).
    const bool isNew = copy ? Current().Fields.size() == 5 : Current().Indexes.size() == 4;
    // Only a finished copy changes the text of the rows. An added index leaves it as it was,
    // whichever form the table is in.
    EXPECT_EQ(rows, OriginalRows(isNew && copy ? [](std::int32_t) { return std::string(" D=NULL"); }
                                               : std::function<std::string(std::int32_t)>()));
  }
  // Guards against an empty success: if faults never struck, the loop would end in its first round
  // without having tested anything.
  EXPECT_GT(failures, 5);
}

// The suffix names the work in the test output, in place of a bare parameter index.
INSTANTIATE_TEST_SUITE_P(CopyAndRebuild, AlterTableFaultTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Copy" : "IndexRebuild"; });

}  // namespace
}  // namespace vellum
