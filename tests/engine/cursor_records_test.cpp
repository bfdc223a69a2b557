// Records through a cursor: the stored bytes of a new table and of its first record,
// inserts, modifies and deletes with their index maintenance and duplicate tests, the
// reads at the ends of the view, record locks, defaults and checks, and the undoing of
// a change that fails part-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_record_support.h"
#include "engine/data_table.h"
#include "engine/record.h"
#include "support/file_test_support.h"

namespace vellum::testing {
namespace {

Bytes Slice(const std::string& file, std::size_t offset, std::size_t count) {
  if (offset + count > file.size()) return Bytes();
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
               file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

class CursorRecordsTest : public RecordCursorTest {
 protected:
  // a INTEGER, b CHAR(10), primary key a.
  void CreateSmall(const std::string& name = "T") {
    TTableBuilder b;
    a_ = b.Field("a", kFieldTypeInteger);
    s_ = b.Field("b", kFieldTypeString, 10);
    b.Primary({a_});
    Create(b, name);
  }
  void Insert(TDataCursor& c, std::int32_t a, const std::string& text) {
    Bytes image = Blank(c);
    PutInt(c, image, a_, a);
    PutText(c, image, s_, text);
    c.InsertRecord(image.data(), true);
  }
  std::vector<std::int32_t> Keys(TDataCursor& c) {
    std::vector<std::int32_t> keys;
    c.First();
    Bytes image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) keys.push_back(GetInt(c, image, a_));
    return keys;
  }

  std::uint16_t a_ = 0;
  std::uint16_t s_ = 0;
};

// Worked out by hand: 2 fields give 127 + 2 x 768 header bytes; the record is the
// 9-byte header, 1 + 4 bytes for a, 1 + 11 for b.
TEST_F(CursorRecordsTest, GoldenBytesOfANewTableAndItsFirstRecord) {
  CreateSmall();
  const std::string dat = ReadDiskFile(FileName("T.DAT"));
  const std::string idx = ReadDiskFile(FileName("T.IDX"));
  EXPECT_EQ(dat.size(), 127u + 2 * 768);
  EXPECT_EQ(idx.size(), 4096u);

  TDataCursor& c = Open();
  Insert(c, 5, "hello");
  CloseAll();

  const std::string data = ReadDiskFile(FileName("T.DAT"));
  ASSERT_EQ(data.size(), 127u + 2 * 768 + 26);
  EXPECT_EQ(Slice(data, 9, 16), (Bytes{0, 0, 0, 0,      // no deleted record
                                       2, 0, 0, 0,      // next record 2
                                       1, 0, 0, 0,      // last auto-increment 1
                                       26, 0, 2, 0}));  // record size 26, 2 fields
  EXPECT_EQ(Slice(data, 1663, 26), (Bytes{0,                                  // active
                                          1, 0, 0, 0,                         // record number 1
                                          1, 0, 0, 0,                         // row id 1
                                          1, 5, 0, 0, 0,                      // a = 5
                                          1, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0}));

  const std::string index = ReadDiskFile(FileName("T.IDX"));
  ASSERT_EQ(index.size(), 3u * 4096);
  EXPECT_EQ(Slice(index, 9, 4), (Bytes{0x00, 0x30, 0, 0}));      // end of file 12288
  EXPECT_EQ(Slice(index, 14 + 86, 4), (Bytes{0x00, 0x10, 0, 0}));  // primary root 4096
  EXPECT_EQ(Slice(index, 14 + 31 * 120 + 86, 4), (Bytes{0x00, 0x20, 0, 0}));  // "Sys Deleted" root 8192
  EXPECT_EQ(Slice(index, 3974, 4), (Bytes{1, 0, 0, 0}));                    // one active record
  // The primary index: one root leaf with key (not null, 5 sortable) for record 1.
  EXPECT_EQ(Slice(index, 4096, 22), (Bytes{3, 1, 0,          // root leaf, one entry
                                           0, 0, 0, 0, 0, 0, 0, 0,  // no neighbours
                                           0, 0,                   // not packed
                                           1, 0x80, 0, 0, 5,       // key
                                           1, 0, 0, 0}));          // record 1
  EXPECT_EQ(Slice(index, 4096 + 22, 4096 - 22), Bytes(4096 - 22, 0));
  // "Sys Deleted": status 0, row id 1.
  EXPECT_EQ(Slice(index, 8192, 22),
            (Bytes{3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Slice(index, 8192 + 22, 4096 - 22), Bytes(4096 - 22, 0));
}


TEST_F(CursorRecordsTest, InsertsModifiesAndDeletesKeepTheIndexOrder) {
  CreateSmall();
  TDataCursor& c = Open();
  for (std::int32_t a : {30, 10, 20, 40}) Insert(c, a, "v" + std::to_string(a));
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(c.GetRecordCount(), 4);

  // The cursor stands on an inserted record.
  Insert(c, 25, "new");
  Bytes image = Current(c);
  EXPECT_EQ(GetInt(c, image, a_), 25);
  EXPECT_EQ(c.GetRecordNumber(), 3);

  // Modify 25 into 45: the key moves.
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  PutInt(c, image, a_, 45);
  c.ModifyRecord(image.data(), true, true);
  EXPECT_EQ(GetInt(c, Current(c), a_), 45);
  EXPECT_EQ(c.GetRecordNumber(), 5);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{10, 20, 30, 40, 45}));

  // Delete 20: the cursor moves on to 30.
  Bytes key = Blank(c);
  PutInt(c, key, a_, 20);
  ASSERT_TRUE(c.FindKey(key.data(), false, 1, 0, false, nullptr));
  image = Current(c);
  c.DeleteRecord(image.data(), true);
  EXPECT_EQ(GetInt(c, Current(c), a_), 30);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{10, 30, 40, 45}));
  EXPECT_EQ(c.GetTableRecordCount(), 4);

  // The deleted slot is used again by the next insert.
  const std::int32_t physical = c.GetPhysicalRecordCount();
  Insert(c, 1, "one");
  EXPECT_EQ(c.GetPhysicalRecordCount(), physical);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 10, 30, 40, 45}));

  // All of it is on disk for another cursor.
  CloseAll();
  TDataCursor& again = Open();
  EXPECT_EQ(Keys(again), (std::vector<std::int32_t>{1, 10, 30, 40, 45}));
}

TEST_F(CursorRecordsTest, ADuplicateInAUniqueSecondaryIndexChangesNoIndex) {
  TTableBuilder b;
  a_ = b.Field("a", kFieldTypeInteger);
  s_ = b.Field("b", kFieldTypeString, 10);
  b.Primary({a_});
  b.Secondary("byName", {s_}, true);
  Create(b);
  TDataCursor& c = Open();
  Insert(c, 1, "x");
  Insert(c, 2, "y");
  Bytes image = Blank(c);
  PutInt(c, image, a_, 3);
  PutText(c, image, s_, "y");
  EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), kErrDuplicateKey);
  EXPECT_EQ(GetEngineErrorText(2), "byName");
  // A duplicate primary key names the primary index (empty).
  PutInt(c, image, a_, 1);
  PutText(c, image, s_, "z");
  EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), kErrDuplicateKey);
  EXPECT_EQ(c.GetTableRecordCount(), 2);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 2}));
  c.SwitchIndexByName("byName");
  EXPECT_EQ(c.GetRecordCount(), 2);
  // Key 3 went into no index.
  c.SwitchIndex(0);
  Bytes key = Blank(c);
  PutInt(c, key, a_, 3);
  EXPECT_FALSE(c.FindKey(key.data(), false, 1, 0, false, nullptr));

  // A modify onto another record's unique key fails the same way; onto its own key not.
  key = Blank(c);
  PutInt(c, key, a_, 1);
  ASSERT_TRUE(c.FindKey(key.data(), false, 1, 0, false, nullptr));
  image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  PutText(c, image, s_, "y");
  EXPECT_EQ(RaisedCode([&] { c.ModifyRecord(image.data(), false, true); }), kErrDuplicateKey);
  PutText(c, image, s_, "x");
  c.ModifyRecord(image.data(), true, true);
}

TEST_F(CursorRecordsTest, AQueryResultTakesDuplicateKeys) {
  CreateSmall();
  TDataCursor& c = Open();
  c.Close(false);
  c.SetQueryResult(true);
  c.Open();
  Insert(c, 1, "x");
  Insert(c, 1, "y");
  EXPECT_EQ(c.GetTableRecordCount(), 2);
}

TEST_F(CursorRecordsTest, WithoutPrimaryFieldsInsertsAppendAndBookmarksAreRecordNumbers) {
  TTableBuilder b;
  a_ = b.Field("a", kFieldTypeInteger);
  s_ = b.Field("b", kFieldTypeString, 10);
  b.Header().AllowEmptyPrimary = true;
  Create(b);
  TDataCursor& c = Open();
  EXPECT_TRUE(c.IsPhysicalOrder());
  for (std::int32_t a : {3, 1, 2}) Insert(c, a, "v");
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{3, 1, 2}));
  c.First();
  Bytes image(c.GetRecordSize());
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  c.DeleteRecord(image.data(), true);
  Insert(c, 9, "v");
  EXPECT_EQ(c.GetPhysicalRecordCount(), 4);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 2, 9}));
  EXPECT_EQ(c.GetBookmarkSize(), 4);
  std::uint8_t nine[4], four[4];
  file_integers::PutI32(nine, 9);
  file_integers::PutI32(four, 4);
  EXPECT_EQ(c.CompareBookmarks(nine, four), 1);
  EXPECT_EQ(c.CompareBookmarks(four, nine), -1);
  EXPECT_EQ(c.CompareBookmarks(four, four), 0);
  // A bookmark of record 3 brings the cursor back to it.
  c.Last();
  ASSERT_EQ(c.GetPriorRecord(image.data()), 0);
  std::uint8_t mark[4];
  c.GetBookmark(mark);
  EXPECT_EQ(file_integers::GetI32(mark), 4);
  c.First();
  EXPECT_TRUE(c.GotoBookmark(mark, false, false));
  EXPECT_EQ(GetInt(c, Current(c), a_), 9);
}

TEST_F(CursorRecordsTest, ReadsAtTheEndsOfTheViewReturnTheirCodes) {
  CreateSmall();
  TDataCursor& c = Open();
  Bytes image(c.GetRecordSize(), 0xEE);
  EXPECT_EQ(c.GetCurrentRecord(image.data(), false), kErrNoCurrentRecord);
  EXPECT_EQ(image, Bytes(c.GetRecordSize(), 0));
  EXPECT_EQ(c.GetNextRecord(image.data()), kErrEOF);
  EXPECT_EQ(c.GetPriorRecord(image.data()), kErrBOF);
  EXPECT_EQ(c.CopyCurrentRecord(image.data()), kErrNoCurrentRecord);
  // Locking where there is no record takes no lock.
  EXPECT_EQ(c.GetCurrentRecord(image.data(), true), kErrNoCurrentRecord);

  Insert(c, 1, "a");
  Insert(c, 2, "b");
  c.First();
  EXPECT_EQ(c.GetCurrentRecord(image.data(), false), kErrBOF);
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  EXPECT_EQ(GetInt(c, image, a_), 1);
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  EXPECT_EQ(GetInt(c, image, a_), 2);
  EXPECT_EQ(c.GetNextRecord(image.data()), kErrEOF);
  EXPECT_EQ(c.GetCurrentRecord(image.data(), false), kErrEOF);
  ASSERT_EQ(c.GetPriorRecord(image.data()), 0);
  EXPECT_EQ(GetInt(c, image, a_), 2);
  ASSERT_EQ(c.GetPriorRecord(image.data()), 0);
  EXPECT_EQ(GetInt(c, image, a_), 1);
  EXPECT_EQ(c.GetPriorRecord(image.data()), kErrBOF);
}

TEST_F(CursorRecordsTest, RecordLocksCountForTheWholeProcess) {
  CreateSmall();
  TDataCursor& first = Open();
  TDataCursor& second = Open();
  Insert(first, 1, "a");
  Bytes image = Current(first);
  ASSERT_EQ(first.GetCurrentRecord(image.data(), true), 0);
  second.First();
  Bytes other(second.GetRecordSize());
  ASSERT_EQ(second.GetNextRecord(other.data()), 0);
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(second.GetCurrentRecord(other.data(), true)); }), kErrRecordLocked);
  EXPECT_EQ(RaisedCode([&] { second.DeleteRecord(other.data(), true); }), kErrRecordLocked);
  first.UnlockRecord(0);
  ASSERT_EQ(second.GetCurrentRecord(other.data(), true), 0);
  second.UnlockRecord(0);
}

TEST_F(CursorRecordsTest, ARecordChangedSinceItWasReadIsNotLocked) {
  CreateSmall();
  TDataCursor& first = Open();
  TDataCursor& second = Open();
  Insert(first, 1, "a");
  second.First();
  Bytes stale(second.GetRecordSize());
  ASSERT_EQ(second.GetNextRecord(stale.data()), 0);
  Bytes image = Current(first);
  ASSERT_EQ(first.GetCurrentRecord(image.data(), true), 0);
  PutText(first, image, s_, "changed");
  first.ModifyRecord(image.data(), true, true);
  EXPECT_EQ(RaisedCode([&] { static_cast<void>(second.GetCurrentRecord(stale.data(), true)); }), kErrRecordChanged);
  EXPECT_EQ(RaisedCode([&] { second.DeleteRecord(stale.data(), true); }), kErrRecordChanged);
  // Not left locked: the first cursor can lock it again.
  image = Current(first);
  ASSERT_EQ(first.GetCurrentRecord(image.data(), true), 0);
  first.UnlockRecord(0);
}


// How a change that fails part-way is left: an exclusive table and one in a transaction
// undo the operation's own changes in the caches, a shared one drops its caches.
enum class TMode { Exclusive, SharedInTransaction, Shared };

class CursorUndoTest : public CursorRecordsTest, public ::testing::WithParamInterface<TMode> {
 protected:
  void SetUp() override {
    CursorRecordsTest::SetUp();
    TTableBuilder b;
    a_ = b.Field("a", kFieldTypeInteger);
    s_ = b.Field("b", kFieldTypeString, 10);
    b.Primary({a_});
    b.Secondary("byName", {s_});
    Create(b);
    cursor_ = &Open("T", GetParam() == TMode::Exclusive);
    for (std::int32_t a : {1, 2, 3}) Insert(*cursor_, a, "n" + std::to_string(a));
    if (GetParam() == TMode::SharedInTransaction) directory_->StartTransaction();
  }
  void TearDown() override {
    if (directory_->InTransaction()) directory_->Commit(true);
    CursorRecordsTest::TearDown();
  }
  bool HasKey(std::int32_t a) {
    Bytes key = Blank(*cursor_);
    PutInt(*cursor_, key, a_, a);
    return cursor_->FindKey(key.data(), false, 1, 0, false, nullptr);
  }
  std::vector<std::string> Names() {
    cursor_->SwitchIndexByName("byName");
    std::vector<std::string> names;
    cursor_->First();
    Bytes image(cursor_->GetRecordSize());
    while (cursor_->GetNextRecord(image.data()) == 0) names.push_back(GetText(*cursor_, image, s_));
    cursor_->SwitchIndex(0);
    return names;
  }
  // Takes the record's key out of the secondary index behind the cursor's back.
  void DropNameKey(std::int32_t a) {
    ASSERT_TRUE(HasKey(a));
    Bytes image = Current(*cursor_);
    std::uint8_t key[kMaxKeySize] = {};
    cursor_->SetIndex(1);
    cursor_->BuildKey(image.data(), key);
    cursor_->DeleteKey(key);
    cursor_->SetIndex(0);
  }
  TDataTable& Table() { return *cursor_->Table(); }
  bool Shared() const { return GetParam() == TMode::Shared; }

  TDataCursor* cursor_ = nullptr;
};

TEST_P(CursorUndoTest, AFailedInsertLeavesKeysCountersAndSlotsAsTheyWere) {
  TDataCursor& c = *cursor_;
  ASSERT_TRUE(HasKey(2));
  Bytes image = Current(c);
  c.DeleteRecord(image.data(), true);
  // The deleted slot 2 heads the chain; make its cached image look active, so that
  // taking it for the next insert fails after that insert's keys went in.
  TRecord* slot = nullptr;
  ASSERT_TRUE(Table().GetRecord(nullptr, 2, false, false, kReadForward, slot));
  slot->SetStatus(kRecordActive);
  Table().ReleaseRecord(slot);
  const TDataFile::TSlotCounters before = Table().DataFile().SlotCounters();

  Bytes fresh = Blank(c);
  PutInt(c, fresh, a_, 4);
  PutText(c, fresh, s_, "n4");
  EXPECT_EQ(RaisedCode([&] { c.InsertRecord(fresh.data(), true); }), kErrRecordsCorrupt);

  const TDataFile::TSlotCounters after = Table().DataFile().SlotCounters();
  EXPECT_EQ(after.NextRecord, before.NextRecord);
  EXPECT_EQ(after.DeletedHead, before.DeletedHead);
  EXPECT_EQ(after.LastAutoIncrement, before.LastAutoIncrement);
  EXPECT_EQ(c.GetTableRecordCount(), 2);
  EXPECT_FALSE(HasKey(4));
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"n1", "n3"}));

  // Mended (a shared table has read the good slot back from its file), the insert
  // goes through and reuses the slot.
  if (!Shared()) {
    ASSERT_TRUE(Table().GetRecord(nullptr, 2, false, false, kReadForward, slot));
    slot->SetStatus(kRecordDeleted);
    Table().ReleaseRecord(slot);
  }
  c.InsertRecord(fresh.data(), true);
  EXPECT_EQ(c.GetPhysicalRecordCount(), 3);
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 3, 4}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"n1", "n3", "n4"}));
}

TEST_P(CursorUndoTest, AFailedModifyPutsBackTheKeysItReplaced) {
  TDataCursor& c = *cursor_;
  // Record 2's primary key goes missing; the record is still found by its name.
  ASSERT_TRUE(HasKey(2));
  Bytes image = Current(c);
  std::uint8_t key[kMaxKeySize] = {};
  c.BuildKey(image.data(), key);
  c.DeleteKey(key);
  c.SwitchIndexByName("byName");
  Bytes name = Blank(c);
  PutText(c, name, s_, "n2");
  ASSERT_TRUE(c.FindKey(name.data(), false, 1, 0, false, nullptr));
  image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  const std::int32_t locked = c.GetCurrentRecordNo();
  PutInt(c, image, a_, 20);
  PutText(c, image, s_, "n20");
  // The name's key is replaced first; the primary one is missing: 8965.
  EXPECT_EQ(RaisedCode([&] { c.ModifyRecord(image.data(), true, true); }), kErrIndexCorrupt);
  EXPECT_EQ(c.IndexName(), "byName");
  EXPECT_EQ(GetText(c, Current(c), s_), "n2");
  c.SwitchIndex(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_FALSE(HasKey(20));
  // The record stays locked for the caller, who may try again or give up.
  c.UnlockRecord(locked);
  if (Shared()) {
    // The dropped caches held the damage: the record changes now.
    ASSERT_TRUE(HasKey(2));
    image = Current(c);
    ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
    PutInt(c, image, a_, 20);
    PutText(c, image, s_, "n20");
    c.ModifyRecord(image.data(), true, true);
    EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 3, 20}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"n1", "n20", "n3"}));
  }
}

TEST_P(CursorUndoTest, AFailedDeleteLeavesTheRecordInEveryIndex) {
  TDataCursor& c = *cursor_;
  DropNameKey(3);
  ASSERT_TRUE(HasKey(3));
  Bytes image = Current(c);
  EXPECT_EQ(RaisedCode([&] { c.DeleteRecord(image.data(), true); }), kErrIndexCorrupt);
  EXPECT_EQ(c.GetTableRecordCount(), 3);
  EXPECT_TRUE(HasKey(3));
  EXPECT_EQ(Keys(c), (std::vector<std::int32_t>{1, 2, 3}));
  // Not left locked.
  ASSERT_TRUE(HasKey(3));
  image = Current(c);
  ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
  c.UnlockRecord(0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CursorUndoTest,
                         ::testing::Values(TMode::Exclusive, TMode::SharedInTransaction, TMode::Shared),
                         [](const auto& info) {
                           switch (info.param) {
                             case TMode::Exclusive: return std::string("Exclusive");
                             case TMode::SharedInTransaction: return std::string("SharedInTransaction");
                             default: return std::string("Shared");
                           }
                         });

}  // namespace
}  // namespace vellum::testing
