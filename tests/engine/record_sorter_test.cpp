// The record sorter: sort keys, orders under both kinds of language, sorting in the
// cache and through run files (with intermediate merges), DISTINCT, grouping with
// HAVING, deleted slots, encrypted and in-memory tables, and that no run file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/bytewise_index_cursor.h"
#include "engine/filter.h"
#include "engine/data_table.h"
#include "engine/index_maintenance.h"
#include "engine/record_sorter.h"
#include "engine/table_definition.h"
#include "engine_test_support.h"
#include "index_test_support.h"
#include "support/collation.h"
#include "support/file_list.h"
#include "support/file_names.h"
#include "support/key_encoding.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::LayOut;
using testing::MakeField;
using testing::RaisedCode;

namespace fi = file_integers;

// The test table: ID integer, NAME string of 12, GRP integer, TOTAL integer and, to make
// records large, PAD bytes.
constexpr std::int32_t kId = 1;
// Field numbers count from one in the order in which Create lists the fields; Field() subtracts
// one to index fields_.
constexpr std::int32_t kName = 2;
constexpr std::int32_t kGroup = 3;
constexpr std::int32_t kTotal = 4;

// The values a test gives a record and reads back from it. An empty optional stands for a null,
// which Name and Total can express and Id and Group cannot. RowId is not a constructor argument:
// Get fills it from the record image, and Put does not write it.
struct TRow {
  TRow(std::int32_t id = 0, std::optional<std::string> name = std::nullopt, std::int32_t group = 0,
       std::optional<std::int32_t> total = std::nullopt)
      : Id(id), Name(std::move(name)), Group(group), Total(total) {}
  std::int32_t Id = 0;
  std::optional<std::string> Name;
  std::int32_t Group = 0;
  std::optional<std::int32_t> Total;
  std::int32_t RowId = 0;
};

// Tests fill this by position, for example {0, false, false, 161}, so a change in the order of the
// members silently changes their meaning. PadSize 0 leaves the PAD field out.
struct TTableOptions {
  std::uint16_t LanguageID = 0;
  bool Encrypted = false;
  bool InMemory = false;
  std::uint8_t PadSize = 0;
};

class RecordSorterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Run files get a directory of their own, so that whatever RunFilesOnDisk lists there after a
    // sort was left by the sorter or put there by the test.
    private_ = dir_.Path() / "private";
    std::filesystem::create_directory(private_);
    session_->SetPrivateDir(private_.string());
  }

  // Makes a new table and points fields_ at its layout. Field, Put, Get and Request all use that
  // layout, so they describe the table created last.
  TDataTable& Create(const TTableOptions& options = {}) {
    std::vector<TEngineFieldDesc> fields = {MakeField(0, "ID", kFieldTypeInteger, 0, 0),
                                            MakeField(0, "NAME", kFieldTypeString, 12, 0),
                                            MakeField(0, "GRP", kFieldTypeInteger, 0, 0),
                                            MakeField(0, "TOTAL", kFieldTypeInteger, 0, 0)};
    if (options.PadSize > 0) fields.push_back(MakeField(0, "PAD", kFieldTypeBytes, options.PadSize, 0));
    fields_ = LayOut(fields);
    // The pointers refer to elements of fields_, which has just been replaced, so the old ones
    // must not be kept.
    pointers_.clear();
    for (const TEngineFieldDesc& f : fields_) pointers_.push_back(&f);
    TTableDefinition definition;
    definition.LanguageID = options.LanguageID;
    definition.Encrypted = options.Encrypted;
    definition.Password = "secret";
    definition.FieldCount = static_cast<std::uint16_t>(fields_.size());
    definition.Fields = pointers_.data();
    definition.Indexes = indexes_;
    definition.AllowEmptyPrimary = true;
    TDataTable* table = nullptr;
    // A negative result is an error code with its sign turned round, and is raised as an exception
    // so that a test stops here and does not go on with a null table.
    std::int32_t result =
        directory_->CreateTable("SORTED" + std::to_string(++tables_), definition, options.InMemory, false, table);
    if (result < 0) RaiseEngineError(-result);
    return *table;
  }

  // Appends a record as a cursor does: a new slot with a fresh row id and its entry in
  // the index of record slots.
  std::int32_t Append(TDataTable& table, const TRow& row) {
    // The slot may be new or one that was deleted before. Its status and old row id have to be
    // read before Clear, because the entry of a reused slot in the index is found by exactly these
    // two values.
    TRecord* record = nullptr;
    if (!table.TakeFreeRecord(nullptr, record)) throw std::runtime_error("no slot");
    const bool reused = record->Status() == kRecordDeleted;
    const std::int32_t oldRowId = record->RowId();
    record->Clear(true);
    Put(table, record->Image(), row);
    record->SetModified(true);
    const std::int32_t n = record->RecordNumber();
    // Read after Clear, which has given the record its new row id; the new index entry must carry
    // this one and not oldRowId.
    const std::int32_t rowId = record->RowId();
    table.ReleaseRecord(record);
    if (reused) DeleteSlotKey(table, kRecordDeleted, oldRowId);
    InsertSlotKey(table, kRecordActive, rowId, n);
    table.IncActiveCount();
    return n;
  }

  // The counterpart of Append: the slot keeps its row id and record number, and its index entry
  // moves from the active status to the deleted one. The ASSERT leaves this helper alone, not the
  // test that called it.
  void Delete(TDataTable& table, std::int32_t n) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, n, false, false, 1, record));
    const std::int32_t rowId = record->RowId();
    table.DeleteRecord(record);
    table.ReleaseRecord(record);
    DeleteSlotKey(table, kRecordActive, rowId);
    InsertSlotKey(table, kRecordDeleted, rowId, n);
    table.DecActiveCount();
  }

  // The status byte comes first, so the entries of one status lie together in the index, ordered
  // by row id within it. The buffer must hold kSysDeletedKeySize bytes.
  static void SlotKey(std::uint8_t* key, std::uint8_t status, std::int32_t rowId) {
    key[0] = status;
    EncodeIntegerKey(rowId, key + 1);
  }
  void InsertSlotKey(TDataTable& table, std::uint8_t status, std::int32_t rowId, std::int32_t n) {
    std::uint8_t key[kSysDeletedKeySize];
    SlotKey(key, status, rowId);
    TBytewiseIndexCursor cursor(kSysDeletedIndex);
    IndexInsertKey(table.IndexFile(), cursor, key, n);
  }
  void DeleteSlotKey(TDataTable& table, std::uint8_t status, std::int32_t rowId) {
    std::uint8_t key[kSysDeletedKeySize];
    SlotKey(key, status, rowId);
    TBytewiseIndexCursor cursor(kSysDeletedIndex);
    IndexDeleteKey(table.IndexFile(), cursor, key);
  }

  const TEngineFieldDesc& Field(std::int32_t number) const { return fields_[number - 1]; }

  // Writes the values into a record image, where each field is a flag byte followed by its value.
  // A null gets flag 0 and a value of zero bytes, the form that the sort key test expects to find
  // in the key.
  void Put(TDataTable& table, std::uint8_t* image, const TRow& row) {
    (void)table;
    auto putInt = [&](std::int32_t number, std::optional<std::int32_t> value) {
      const TEngineFieldDesc& f = Field(number);
      image[f.Offset] = value ? 1 : 0;
      fi::PutI32(image + f.Offset + 1, value.value_or(0));
    };
    putInt(kId, row.Id);
    putInt(kGroup, row.Group);
    putInt(kTotal, row.Total);
    const TEngineFieldDesc& name = Field(kName);
    // Clears the flag and the whole value. A null name is then complete, and a short name is
    // followed by zeros, at which Get stops reading. An empty name differs from a null in its flag
    // alone.
    std::memset(image + name.Offset, 0, name.StoredSize + 1);
    if (row.Name) {
      image[name.Offset] = 1;
      std::memcpy(image + name.Offset + 1, row.Name->data(), std::min<std::size_t>(row.Name->size(), 12));
    }
  }

  // The reverse of Put. A null in ID or GRP comes back as 0, while NAME and TOTAL keep the
  // difference between a null and a zero or empty value.
  TRow Get(const std::uint8_t* image) const {
    TRow row;
    auto getInt = [&](std::int32_t number) -> std::optional<std::int32_t> {
      const TEngineFieldDesc& f = Field(number);
      if (image[f.Offset] == 0) return std::nullopt;
      return fi::GetI32(image + f.Offset + 1);
    };
    row.Id = getInt(kId).value_or(0);
    row.Group = getInt(kGroup).value_or(0);
    row.Total = getInt(kTotal);
    const TEngineFieldDesc& name = Field(kName);
    if (image[name.Offset] != 0) row.Name = std::string(reinterpret_cast<const char*>(image + name.Offset + 1));
    row.RowId = record_image::RowId(image);
    return row;
  }

  // Every record of the table in record-number order, with the checks that hold after
  // any sort: each slot active with its own number as link, no deleted chain, and the
  // index of record slots and the active count matching the records exactly.
  std::vector<TRow> SortedRows(TDataTable& table) {
    std::vector<TRow> rows;
    const std::int32_t count = table.PhysicalRecordCount();
    // Collects the index entry that each record should have, built from the row id found in its
    // image and the record number at which it now lies. A sort moves records, so entries with the
    // old numbers would show up as a difference.
    std::vector<std::pair<testing::Bytes, std::int32_t>> expected;
    for (std::int32_t n = 1; n <= count; ++n) {
      TRecord* record = nullptr;
      EXPECT_TRUE(table.GetRecord(nullptr, n, true, false, 1, record));
      // An EXPECT does not stop the function, so the loop has to end itself before a null record
      // is used.
      if (!record) break;
      EXPECT_EQ(record->Status(), kRecordActive) << n;
      EXPECT_EQ(record->Link(), n);
      rows.push_back(Get(record->Image()));
      table.ReleaseRecord(record);
      testing::Bytes key(kSysDeletedKeySize);
      SlotKey(key.data(), kRecordActive, rows.back().RowId);
      expected.push_back({key, n});
    }
    // The entries were gathered in the order of the sorted records, but the tree reports them in
    // key order. The index compares bytewise, so a plain sort of the byte strings gives the same
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(table.DataFile().DeletedChainHead(), 0);
    EXPECT_EQ(table.ActiveCount(), count);
    TBytewiseIndexCursor cursor(kSysDeletedIndex);
    testing::TTreeChecker checker(table.IndexFile(), cursor);
    testing::TTreeReport report = checker.Check();
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.Entries, expected);
    return rows;
  }

  static std::vector<std::int32_t> Ids(const std::vector<TRow>& rows) {
    std::vector<std::int32_t> ids;
    for (const TRow& row : rows) ids.push_back(row.Id);
    return ids;
  }

  std::vector<std::string> RunFilesOnDisk() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(private_)) names.push_back(entry.path().string());
    return names;
  }

  // Builds a request from pairs of field number and descending flag. The request points into
  // request_ and requestPointers_, so it is valid until the next call of Request and must not
  // outlive the fixture.
  TSortRequest Request(std::vector<std::pair<std::int32_t, bool>> fields, bool caseInsensitive = false) {
    request_.clear();
    for (auto [number, descending] : fields) {
      // A copy, so that setting Descending does not change the table's own field description. It
      // lives behind a unique_ptr, so its address stays the same while the vector grows.
      auto desc = std::make_unique<TEngineFieldDesc>(Field(number));
      desc->Descending = descending ? 1 : 0;
      request_.push_back(std::move(desc));
    }
    requestPointers_.clear();
    for (const auto& d : request_) requestPointers_.push_back(d.get());
    TSortRequest request;
    request.FieldCount = static_cast<std::uint16_t>(requestPointers_.size());
    request.Fields = requestPointers_.data();
    request.CaseInsensitive = caseInsensitive;
    return request;
  }

  // Forces the sort through run files: nothing of the table stays cached.
  static void Uncache(TDataTable& table) {
    // The records are written before the cache is dropped, because from here on the sorter has to
    // read them back from the file.
    table.WriteCache(false, false, false);
    table.DataFile().DropCache();
  }

  std::filesystem::path private_;
  std::vector<TEngineFieldDesc> fields_;
  std::vector<const TEngineFieldDesc*> pointers_;
  TEngineIndexDesc primary_;
  // The definition wants an array of index descriptions. This one holds just primary_, which is
  // left as constructed, so the test tables have no index of their own that would keep them from
  // being sorted.
  const TEngineIndexDesc* indexes_[1] = {&primary_};
  std::vector<std::unique_ptr<TEngineFieldDesc>> request_;
  std::vector<const TEngineFieldDesc*> requestPointers_;
  // Goes into the table name, so a test that calls Create in a loop gets a different table each
  // time.
  int tables_ = 0;
};

// The three ways through the sorter.
enum class TWay { Cache, RunFiles, Cascade };

// The texts serve as trace messages and, through CaseName, as parts of the names of the
// parameterized tests, so they have to differ from one another.
const char* WayName(TWay way) {
  switch (way) {
    case TWay::Cache: return "in the cache";
    case TWay::RunFiles: return "through run files";
    case TWay::Cascade: return "through small runs with intermediate merges";
  }
  return "";
}

// ---------------------------------------------------------------------------------
// Keys

TEST_F(RecordSorterTest, SortKeyHoldsEachFieldAsAnIndexKeyValueThenTheRowId) {
  TDataTable& table = Create();
  std::int32_t n = Append(table, {5, std::string("ab"), 0, std::nullopt});
  TRecord* record = nullptr;
  ASSERT_TRUE(table.GetRecord(nullptr, n, false, false, 1, record));
  TSortRequest request = Request({{kId, false}, {kName, true}, {kTotal, false}});
  TRecordSorter sorter(table.DataFile(), request, "", nullptr);
  // ID and TOTAL take a flag and four bytes each, NAME a flag and 13 bytes for 12 characters and a
  // closing zero, and the row id four bytes: 28 in all.
  ASSERT_EQ(sorter.KeyLength(), 5 + 14 + 5 + 4);
  std::vector<std::uint8_t> key(sorter.KeyLength());
  sorter.BuildSortKey(record->Image(), key.data());
  table.ReleaseRecord(record);
  // The first record of a new table gets row id 1.
  const std::int32_t rowId = 1;
  // ID 5 is flag 1 and the number with its high byte first and its sign bit flipped, so comparing
  // bytes from the left orders numbers correctly and puts negative ones before positive ones.
  std::vector<std::uint8_t> expected = {1, 0x80, 0, 0, 5};
  // Descending under language 0: flag and characters inverted, the last byte stays 0.
  expected.insert(expected.end(), {0xFE, 0x9E, 0x9D});
  // NAME has room for 12 characters and "ab" uses two; the ten zeros behind it are inverted as
  // well. With the flag, the two characters and the closing zero this makes the 14 bytes of the
  // field.
  expected.insert(expected.end(), 10, 0xFF);
  expected.push_back(0x00);
  // A null: flag 0 and the value of zero bytes, as in an index key.
  expected.insert(expected.end(), {0, 0x80, 0, 0, 0});
  // The row id ends the key and stays ascending even though NAME is descending. It makes keys of
  // equal records differ, so ties have a fixed order.
  expected.insert(expected.end(), {0x80, 0, 0, static_cast<std::uint8_t>(rowId)});
  EXPECT_EQ(key, expected);
}

TEST_F(RecordSorterTest, AFieldNamedTwiceCountsOnceAndAnUnknownFieldIsRefused) {
  TDataTable& table = Create();
  // NAME is asked for in both directions. The length of 14 + 5 + 4 shows that one of the two was
  // dropped from the key.
  TSortRequest twice = Request({{kName, false}, {kName, true}, {kId, false}});
  TRecordSorter sorter(table.DataFile(), twice, "", nullptr);
  EXPECT_EQ(sorter.KeyLength(), 14 + 5 + 4);

  // The table has four fields, so number 9 matches none of them. The list is built by hand because
  // Request looks fields up by number and would read past the end of fields_. The constructor
  // itself must raise the error, before anything is sorted.
  TEngineFieldDesc unknown = Field(kId);
  unknown.Number = 9;
  const TEngineFieldDesc* list[] = {&unknown};
  TSortRequest request;
  request.FieldCount = 1;
  request.Fields = list;
  EXPECT_EQ(RaisedCode([&] { TRecordSorter refused(table.DataFile(), request, "", nullptr); }), kErrInvalidField);
}

TEST_F(RecordSorterTest, AWindowsLanguageOrdersByTheLocaleAndLanguageZeroByBytes) {
  // The language belongs to the table definition, so each language needs a table of its own.
  for (std::uint16_t language : {std::uint16_t(0), std::uint16_t(1033)}) {
    SCOPED_TRACE(language);
    TDataTable& table = Create({language});
    std::int32_t id = 0;
    for (const char* name : {"b", "A", "a", "B"}) Append(table, {++id, std::string(name)});
    table.SortRecords(Request({{kName, false}}));
    std::vector<std::string> names;
    for (const TRow& row : SortedRows(table)) names.push_back(*row.Name);
    // By bytes, capitals come before small letters: A is 0x41, B 0x42, a 0x61 and b 0x62. The
    // locale compares the letters first and lets case decide between equal ones, the small letter
    // going first.
    if (language == 0) {
      EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a", "b"}));
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"a", "A", "b", "B"}));
    }
  }
}

// ---------------------------------------------------------------------------------
// Orders: a table of cases, each sorted every way, against a plain reference order

struct TOrderCase {
  const char* What;
  std::uint16_t LanguageID;
  bool Descending;
  bool CaseInsensitive;
};

// The fixture takes its table helpers from RecordSorterTest and its parameter, an order case
// paired with a way through the sorter, from WithParamInterface.
class SortOrderTest : public RecordSorterTest, public ::testing::WithParamInterface<std::tuple<TOrderCase, TWay>> {};

// Text order of the reference: the locale's for a language, bytes otherwise; upper case
// first when case does not count.
int ReferenceCompare(const TOrderCase& c, const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // A null comes before any value and equals another null. The caller reverses the sign for a
  // descending sort, which puts nulls last.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  // The function works on copies because the upper-casing below writes its result over its input.
  std::string x = *a, y = *b;
  if (c.CaseInsensitive) {
    UpperCaseLocale(c.LanguageID, 0, x.c_str(), x.data());
    UpperCaseLocale(c.LanguageID, 0, y.c_str(), y.data());
  }
  // std::string compares its characters as unsigned bytes, so "\xC1" comes after "zz" here, as it
  // must in a bytewise key.
  if (c.LanguageID == 0) return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
  return CompareStrings(c.LanguageID, 0, x.c_str(), y.c_str(), 0, false);
}

TEST_P(SortOrderTest, RecordsComeOutInFieldOrderWithTiesInRowIdOrder) {
  const auto& [c, way] = GetParam();
  TDataTable& table = Create({c.LanguageID});
  // Twenty names with duplicates, spellings that differ in case, nulls, an empty string and
  // characters above 0x7F. Three rounds of them make 60 records, so every name has ties. The
  // literal "\xE1" "b" is split because the b would otherwise be read as part of the hexadecimal
  // escape.
  const std::vector<std::optional<std::string>> names = {"b",  "B",       "a",  "A",  "ab", "\xC1", std::nullopt,
                                                         "",   "c",       "ba", "AB", "b",  "a",    std::nullopt,
                                                         "Ab", "\xE1" "b", "zz", "B",  "a",  "c"};
  std::vector<TRow> input;
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < names.size(); ++i) {
      TRow row{static_cast<std::int32_t>(input.size() + 1), names[i], 0, std::nullopt};
      Append(table, row);
      // Row ids of a new table run from 1 in the order of insertion, the same numbers that the
      // records have as IDs.
      row.RowId = static_cast<std::int32_t>(input.size() + 1);
      input.push_back(row);
    }
  std::vector<TRow> expected = input;
  // A stable sort leaves equal names in the order they were appended, which is row id order.
  // Descending turns the comparison round and not the finished list; reversing the list would put
  // ties in descending row id order as well.
  std::stable_sort(expected.begin(), expected.end(), [&](const TRow& x, const TRow& y) {
    int r = ReferenceCompare(c, x.Name, y.Name);
    return c.Descending ? r > 0 : r < 0;
  });

  TSortRequest request = Request({{kName, c.Descending}}, c.CaseInsensitive);
  if (way == TWay::Cascade) {
    Uncache(table);
    // Receives the row ids in their new order; entry n - 1 belongs to record n, which the loop
    // below checks.
    TSortedRowIds kept;
    TRecordSorter sorter(table.DataFile(), request, private_.string(), &kept);
    // Runs of four records and merges of three runs at most. The 60 records make 15 first runs,
    // too many for one merge, so intermediate merges have to write further files.
    sorter.SetLimits(4, 3);
    EXPECT_EQ(sorter.Run(), static_cast<std::int32_t>(input.size()));
    EXPECT_FALSE(sorter.SortedInMemory());
    // 15 runs of 4 records, merged three at a time as they come.
    EXPECT_GT(sorter.RunFilesMade(), 15);
    EXPECT_EQ(kept.Count(), static_cast<std::int32_t>(input.size()));
    // Makes the checks read what the sorter wrote to the file. SortedRows cannot be used here,
    // because a sorter run on its own does not bring the index of record slots up to date.
    table.DataFile().DropCache();
    std::vector<TRow> rows;
    for (std::int32_t n = 1; n <= table.PhysicalRecordCount(); ++n) {
      TRecord* record = nullptr;
      ASSERT_TRUE(table.GetRecord(nullptr, n, true, false, 1, record));
      rows.push_back(Get(record->Image()));
      EXPECT_EQ(kept.At(n - 1), rows.back().RowId);
      table.ReleaseRecord(record);
    }
    EXPECT_EQ(Ids(rows), Ids(expected));
  } else {
    if (way == TWay::RunFiles) Uncache(table);
    // In the cache only when every record is cached.
    ASSERT_EQ(table.DataFile().CachedCount() == table.PhysicalRecordCount(), way == TWay::Cache);
    table.SortRecords(request);
    EXPECT_EQ(Ids(SortedRows(table)), Ids(expected));
  }
  EXPECT_TRUE(RunFilesOnDisk().empty());
}

const TOrderCase kOrderCases[] = {
    {"language 0 ascending", 0, false, false},
    {"language 0 descending", 0, true, false},
    {"language 0 ascending without case", 0, false, true},
    {"language 0 descending without case", 0, true, true},
    {"English ascending", 1033, false, false},
    {"English descending", 1033, true, false},
    {"English ascending without case", 1033, false, true},
    {"English descending without case", 1033, true, true},
};

// Eight orders times three ways give 24 tests. Both parts go into the name, since neither
// identifies a test alone.
INSTANTIATE_TEST_SUITE_P(Cases, SortOrderTest,
                         ::testing::Combine(::testing::ValuesIn(kOrderCases),
                                            ::testing::Values(TWay::Cache, TWay::RunFiles, TWay::Cascade)),
                         [](const auto& info) {
                           return testing::CaseName(std::get<0>(info.param).What) + "_" +
                                  testing::CaseName(WayName(std::get<1>(info.param)));
                         });

TEST_F(RecordSorterTest, SeveralFieldsDecideInTheirOrderAndNullsGoFirstUpAndLastDown) {
  for (bool external : {false, true}) {
    SCOPED_TRACE(external);
    TDataTable& table = Create();
    Append(table, {1, std::string("x"), 2, 10});
    Append(table, {2, std::string("x"), 1, std::nullopt});
    Append(table, {3, std::nullopt, 1, 5});
    Append(table, {4, std::string("x"), 1, 7});
    Append(table, {5, std::nullopt, 2, std::nullopt});
    if (external) Uncache(table);
    // GRP ascending, then TOTAL descending: nulls after the values.
    table.SortRecords(Request({{kGroup, false}, {kTotal, true}}));
    // Group 1 holds IDs 2, 3 and 4 with totals null, 5 and 7, which descending gives 4, 3, 2.
    // Group 2 holds ID 1 with 10 and ID 5 with a null, which gives 1, 5.
    EXPECT_EQ(Ids(SortedRows(table)), (std::vector<std::int32_t>{4, 3, 2, 1, 5}));
  }
}

// ---------------------------------------------------------------------------------
// Large tables, deleted slots, DISTINCT

TEST_F(RecordSorterTest, ATableLargerThanTheCacheIsSortedThroughRunFilesThatAreGoneAfterwards) {
  // 20,000 records of 200 bytes: three runs of at most 8191 records.
  TDataTable& table = Create({0, false, false, 161});
  // The number of runs depends on the record size, so a changed record layout should fail here and
  // not quietly alter what the test covers.
  ASSERT_EQ(table.RecordSize(), 200);
  const std::int32_t count = 20000;
  // 7919 and 1000 have no common factor, so each of the 1000 group values occurs 20 times, spread
  // over the whole table. This gives every run a share in the groups and the row id order of ties
  // something to decide.
  for (std::int32_t i = 0; i < count; ++i) {
    Append(table, {i, std::nullopt, static_cast<std::int32_t>((i * 7919) % 1000), i % 3});
  }
  // If all the records were still cached, the sort would take the way through the cache and this
  // test would say nothing about run files.
  ASSERT_LT(table.DataFile().CachedCount(), count);
  table.SortRecords(Request({{kGroup, true}}));
  std::vector<TRow> rows = SortedRows(table);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_GE(rows[i - 1].Group, rows[i].Group) << i;
    if (rows[i - 1].Group == rows[i].Group) {
      // Strictly less, so a record that came out twice in a row would fail too.
      ASSERT_LT(rows[i - 1].RowId, rows[i].RowId) << i;
    }
  }
  EXPECT_TRUE(RunFilesOnDisk().empty());
}

TEST_F(RecordSorterTest, DeletedSlotsAreLeftOutAndTheFileEndsAtTheLastRecordKept) {
  for (TWay way : {TWay::Cache, TWay::RunFiles}) {
    SCOPED_TRACE(WayName(way));
    TDataTable& table = Create();
    for (std::int32_t i = 1; i <= 10; ++i) Append(table, {i, std::nullopt, 10 - i});
    // In a new table record number and ID agree, so this deletes IDs 2, 5 and 9. GRP is 10 minus
    // the ID, so the seven that remain come out from 10 down to 1.
    for (std::int32_t n : {2, 5, 9}) Delete(table, n);
    ASSERT_NE(table.DataFile().DeletedChainHead(), 0);
    if (way == TWay::RunFiles) Uncache(table);
    table.SortRecords(Request({{kGroup, false}}));
    EXPECT_EQ(table.PhysicalRecordCount(), 7);
    EXPECT_EQ(table.DataFile().NextRecordNumber(), 8);
    EXPECT_EQ(Ids(SortedRows(table)), (std::vector<std::int32_t>{10, 8, 7, 6, 4, 3, 1}));
    table.WriteCache(false, false, false);
    // Record 8 would start where record 7 ends, so its position is the size of a file that holds
    // seven records and no remains of the old ones.
    EXPECT_EQ(table.DataFile().GetFileSize(), RecordPosition(fields_.size(), table.RecordSize(), 8));
    // The next insert appends behind the records kept.
    EXPECT_EQ(Append(table, {11}), 8);
  }
}

TEST_F(RecordSorterTest, DistinctKeepsTheFirstOfEqualRecordsAndNumbersTheRestFromOne) {
  for (TWay way : {TWay::Cache, TWay::RunFiles}) {
    SCOPED_TRACE(WayName(way));
    TDataTable& table = Create();
    Append(table, {1, std::nullopt, 1});
    Append(table, {2, std::nullopt, 1});
    Append(table, {3, std::nullopt, 2});
    if (way == TWay::RunFiles) Uncache(table);
    TSortRequest request = Request({{kGroup, false}});
    // Records count as equal by the sort fields alone: IDs 1 and 2 differ as records but share GRP
    // 1. ID 1 has the lower row id, sorts first and is the one kept.
    request.Distinct = true;
    table.SortRecords(request);
    EXPECT_EQ(table.DataFile().NextRecordNumber(), 3);
    EXPECT_EQ(Ids(SortedRows(table)), (std::vector<std::int32_t>{1, 3}));
  }
}

TEST_F(RecordSorterTest, DistinctWithoutCaseKeepsOnlyTheFirstSpelling) {
  TDataTable& table = Create({1033});
  Append(table, {1, std::string("Abc")});
  Append(table, {2, std::string("abc")});
  Append(table, {3, std::string("ABC")});
  Append(table, {4, std::string("abd")});
  // Without case the first three names have equal sort fields, so the row id decides and "Abc"
  // stays. "abd" differs in a letter and is kept as well.
  TSortRequest request = Request({{kName, false}}, true);
  request.Distinct = true;
  table.SortRecords(request);
  EXPECT_EQ(Ids(SortedRows(table)), (std::vector<std::int32_t>{1, 4}));
}

// ---------------------------------------------------------------------------------
// Grouping

// Sums TOTAL into the group's record and counts the calls; HAVING keeps sums of at
// least Threshold; the finish callback doubles the sum.
struct TGroupState {
  const TEngineFieldDesc* Total = nullptr;
  std::int32_t Threshold = 0;
  int Starts = 0;
  int Folds = 0;
  int Finishes = 0;
  // Compared with Calls, which starts at 0 and counts up, so -1 never matches.
  int Fail = -1;  // throws at that accumulate call
  int Calls = 0;
  std::string PlainText;
  bool PlainTextSeen = false;
  std::filesystem::path RunDirectory;
};

// Called once for each record of a group. The first call finds the record already in the output;
// later calls add their TOTAL to it.
bool Accumulate(void* context, bool first, std::uint8_t* record, std::uint8_t* output) {
  auto& state = *static_cast<TGroupState*>(context);
  // Calls is compared before it is raised, so Fail = 10 lets ten calls pass and throws at the
  // eleventh.
  if (state.Calls++ == state.Fail) throw std::runtime_error("accumulate failed");
  if (!state.PlainText.empty())
    for (const auto& entry : std::filesystem::directory_iterator(state.RunDirectory))
      if (testing::ReadDiskFile(entry.path().string()).find(state.PlainText) != std::string::npos)
        state.PlainTextSeen = true;
  const std::int32_t offset = state.Total->Offset;
  if (first) {
    EXPECT_EQ(record, output);
    ++state.Starts;
    return true;
  }
  ++state.Folds;
  // The value starts one byte behind the field's offset, after the null flag. The flag of the
  // output is left as the group's first record had it.
  fi::PutI32(output + offset + 1, fi::GetI32(output + offset + 1) + fi::GetI32(record + offset + 1));
  return true;
}

// Changes the sum in place, so the HAVING test that follows sees the doubled value and not the
// plain one.
bool Finish(void* context, bool, std::uint8_t*, std::uint8_t* output) {
  auto& state = *static_cast<TGroupState*>(context);
  ++state.Finishes;
  const std::int32_t offset = state.Total->Offset;
  fi::PutI32(output + offset + 1, 2 * fi::GetI32(output + offset + 1));
  return true;
}

bool Having(void* context, bool, std::uint8_t*, std::uint8_t* output) {
  auto& state = *static_cast<TGroupState*>(context);
  return fi::GetI32(output + state.Total->Offset + 1) >= state.Threshold;
}

class SortGroupTest : public RecordSorterTest, public ::testing::WithParamInterface<TWay> {
 protected:
  // The returned request holds pointers to state and to the field lists of the fixture, so both
  // must still exist when the sort runs.
  TSortRequest GroupRequest(TGroupState& state) {
    state.Total = &Field(kTotal);
    TSortRequest request = Request({{kGroup, false}});
    request.Context = &state;
    request.Group = true;
    request.Accumulate = Accumulate;
    request.Finish = true;
    request.FinishGroup = Finish;
    request.Having = true;
    request.HavingTest = Having;
    return request;
  }

  // Sorts the way of the test; the cascade sorts without the table's bookkeeping.
  void SortTable(TDataTable& table, const TSortRequest& request) {
    // The small runs of the cascade need an uncached table as well, so both file ways drop the
    // cache.
    if (GetParam() != TWay::Cache) Uncache(table);
    if (GetParam() != TWay::Cascade) return table.SortRecords(request);
    TRecordSorter sorter(table.DataFile(), request, private_.string(), nullptr);
    // Runs and output buffer of three records: groups span runs and buffer flushes.
    sorter.SetLimits(3, 2);
    sorter.Run();
    table.DataFile().DropCache();
  }

  // After a cascade just the records and their links are checked, because the sorter on its own
  // leaves the slot index and the active count as they were.
  std::vector<TRow> Rows(TDataTable& table) {
    if (GetParam() != TWay::Cascade) return SortedRows(table);
    std::vector<TRow> rows;
    for (std::int32_t n = 1; n <= table.PhysicalRecordCount(); ++n) {
      TRecord* record = nullptr;
      EXPECT_TRUE(table.GetRecord(nullptr, n, true, false, 1, record));
      rows.push_back(Get(record->Image()));
      EXPECT_EQ(record->Link(), n);
      table.ReleaseRecord(record);
    }
    return rows;
  }
};

TEST_P(SortGroupTest, EachGroupFoldsIntoItsFirstRecordAndHavingDropsGroups) {
  TDataTable& table = Create();
  // A map runs through its groups in ascending order, which is the order the sort should give.
  std::map<std::int32_t, std::int32_t> sums;
  std::map<std::int32_t, std::int32_t> firstId;
  for (std::int32_t i = 1; i <= 40; ++i) {
    std::int32_t group = (i * 17) % 9;
    std::int32_t total = i % 5;
    Append(table, {i, std::nullopt, group, total});
    sums[group] += total;
    // emplace does nothing when the group is already there, so the ID of the group's first record
    // stays.
    firstId.emplace(group, i);
  }
  TGroupState state;
  state.Threshold = 20;
  table.WriteCache(false, false, false);
  SortTable(table, GroupRequest(state));

  std::vector<std::int32_t> expectedIds, expectedTotals;
  // With a threshold of 20 a plain sum of 10 is enough. Group 0 has IDs 9, 18, 27 and 36 with
  // totals 4 + 3 + 2 + 1 = 10, doubled 20, and is kept; group 4 has IDs 5, 14, 23 and 32 with 0 +
  // 4 + 3 + 2 = 9, doubled 18, and is dropped. Groups 0, 5, 6, 7 and 8 remain, with first IDs 9,
  // 4, 3, 2 and 1.
  for (auto [group, sum] : sums)
    if (2 * sum >= state.Threshold) {
      expectedIds.push_back(firstId[group]);
      expectedTotals.push_back(2 * sum);
    }
  ASSERT_LT(expectedIds.size(), sums.size()) << "some group must fail HAVING";
  std::vector<TRow> rows = Rows(table);
  std::vector<std::int32_t> totals;
  for (const TRow& row : rows) totals.push_back(*row.Total);
  EXPECT_EQ(Ids(rows), expectedIds);
  EXPECT_EQ(totals, expectedTotals);
  EXPECT_EQ(state.Starts, static_cast<int>(sums.size()));
  // Nine groups take nine of the 40 records as their first; the other 31 are folded in. Starts and
  // finishes are nine as well, since a group that HAVING drops has been finished before it is
  // tested.
  EXPECT_EQ(state.Folds, 40 - static_cast<int>(sums.size()));
  EXPECT_EQ(state.Finishes, static_cast<int>(sums.size()));
  EXPECT_EQ(table.DataFile().NextRecordNumber(), static_cast<std::int32_t>(expectedIds.size()) + 1);
  EXPECT_TRUE(RunFilesOnDisk().empty());
}

TEST_P(SortGroupTest, WhenEveryGroupFailsHavingTheTableIsEmpty) {
  TDataTable& table = Create();
  for (std::int32_t i = 1; i <= 12; ++i) Append(table, {i, std::nullopt, i % 4, 1});
  TGroupState state;
  // Each of the four groups sums to 3 and doubles to 6, far below this threshold.
  state.Threshold = 1000;
  SortTable(table, GroupRequest(state));
  EXPECT_EQ(table.DataFile().NextRecordNumber(), 1);
  EXPECT_TRUE(Rows(table).empty());
  // SortRecords sets the active count; a bare sorter run does not, so the cascade has nothing to
  // check here.
  if (GetParam() != TWay::Cascade) {
    EXPECT_EQ(table.ActiveCount(), 0);
  }
  table.WriteCache(false, false, false);
  // An empty table ends where its first record would start.
  EXPECT_EQ(table.DataFile().GetFileSize(), RecordAreaStart(fields_.size()));
}

INSTANTIATE_TEST_SUITE_P(Ways, SortGroupTest, ::testing::Values(TWay::Cache, TWay::RunFiles, TWay::Cascade),
                         [](const auto& info) { return testing::CaseName(WayName(info.param)); });

// ---------------------------------------------------------------------------------
// Failures, encrypted and in-memory tables

TEST_F(RecordSorterTest, AFailureDuringTheMergeLeavesNoRunFileBehind) {
  TDataTable& table = Create();
  for (std::int32_t i = 1; i <= 30; ++i) Append(table, {i, std::nullopt, i % 7, 1});
  Uncache(table);
  TGroupState state;
  state.Total = &Field(kTotal);
  // The 30 records make eight runs of at most four, so run files exist when the eleventh
  // accumulate call throws.
  state.Fail = 10;
  TSortRequest request = Request({{kGroup, false}});
  request.Context = &state;
  request.Group = true;
  request.Accumulate = Accumulate;
  {
    // The sorter gets a scope of its own, so the directory is looked at after its destructor has
    // run.
    TRecordSorter sorter(table.DataFile(), request, private_.string(), nullptr);
    sorter.SetLimits(4, 3);
    EXPECT_THROW(sorter.Run(), std::runtime_error);
  }
  EXPECT_TRUE(RunFilesOnDisk().empty());
}

TEST_F(RecordSorterTest, AnEncryptedTableIsSortedAndItsRunFilesHoldNoPlainText) {
  for (TWay way : {TWay::Cache, TWay::RunFiles}) {
    SCOPED_TRACE(WayName(way));
    TDataTable& table = Create({0, true});
    // Names end in A, B or C, and GRP, being 20 minus the ID, is different for every record.
    // Grouping by both fields therefore merges nothing and all 20 rows stay; it is there to have
    // Accumulate called.
    for (std::int32_t i = 1; i <= 20; ++i) Append(table, {i, std::string("VISIBLE") + char('A' + i % 3), 20 - i, 1});
    if (way == TWay::RunFiles) Uncache(table);
    TGroupState state;
    state.Total = &Field(kTotal);
    // Makes Accumulate search the files in the private directory at every call. This has to happen
    // during the sort, because the run files are gone when it returns.
    state.PlainText = "VISIBLE";
    state.RunDirectory = private_;
    TSortRequest request = Request({{kName, false}, {kGroup, false}});
    request.Context = &state;
    request.Group = true;
    request.Accumulate = Accumulate;
    table.SortRecords(request);
    EXPECT_FALSE(state.PlainTextSeen);
    // Writing and dropping the cache makes SortedRows read the records back from the encrypted
    // table file.
    table.WriteCache(false, false, false);
    table.DataFile().DropCache();
    std::vector<TRow> rows = SortedRows(table);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front().Name, "VISIBLEA");
    // Names ending in A belong to IDs divisible by three; the largest is 18, which has the
    // smallest GRP, 20 - 18 = 2.
    EXPECT_EQ(rows.front().Group, 2);
    EXPECT_EQ(rows.back().Name, "VISIBLEC");
  }
}

TEST_F(RecordSorterTest, AnInMemoryTableKeepsItsRunFilesInMemory) {
  TDataTable& table = Create({0, false, true});
  // 11 and 25 have no common factor, so GRP takes each value from 0 to 24 once. There are no ties,
  // and the check below can ask for strictly rising values.
  for (std::int32_t i = 1; i <= 25; ++i) Append(table, {i, std::nullopt, (i * 11) % 25});
  Uncache(table);
  // Counted before the sort, so that the comparison at the end shows whether files made for the
  // runs are still in the list.
  const std::int32_t files = GlobalFileList->Count();
  TSortedRowIds kept;
  TRecordSorter sorter(table.DataFile(), Request({{kGroup, false}}), private_.string(), &kept);
  // 25 records in runs of five make five files, and a merge may take ten, so no intermediate merge
  // adds a sixth.
  sorter.SetLimits(5, 10);
  EXPECT_EQ(sorter.Run(), 25);
  EXPECT_EQ(sorter.RunFilesMade(), 5);
  EXPECT_TRUE(RunFilesOnDisk().empty());
  table.DataFile().DropCache();
  std::int32_t previous = -1;
  for (std::int32_t n = 1; n <= 25; ++n) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, n, true, false, 1, record));
    TRow row = Get(record->Image());
    table.ReleaseRecord(record);
    EXPECT_GT(row.Group, previous);
    previous = row.Group;
  }
  // The memory files of the runs are gone with the sort.
  EXPECT_EQ(GlobalFileList->Count(), files);
}

TEST_F(RecordSorterTest, AFileThatHoldsTheFirstRunNameIsLeftAlone) {
  TDataTable& table = Create();
  for (std::int32_t i = 1; i <= 10; ++i) Append(table, {i, std::nullopt, 10 - i});
  Uncache(table);
  // Takes a name of the kind the sorter uses and creates a file under it before the sort starts.
  // The sorter must then find another name for its run, and must not delete this file when it
  // removes its own.
  std::string taken = MakeTemporaryFileName(private_.string(), ".TMP", false);
  testing::WriteDiskFile(taken, "someone else's");
  table.SortRecords(Request({{kGroup, false}}));
  EXPECT_EQ(RunFilesOnDisk(), (std::vector<std::string>{taken}));
  EXPECT_EQ(testing::ReadDiskFile(taken), "someone else's");
  EXPECT_EQ(Ids(SortedRows(table)), (std::vector<std::int32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

}  // namespace
}  // namespace vellum

namespace vellum {
namespace {

// Sorting through a cursor: its conditions, and the cursor's view afterwards.
class CursorSortTest : public testing::CursorTest {
 protected:
  // Makes a table with the integer A and the string B but no index. The index matters, as a table
  // that has one is not reordered by SortRecords. The cursor that creates the table ends with the
  // function, so the test opens its own.
  void CreateUnindexed(const std::string& name) {
    testing::TTableBuilder b;
    b.Field("A", kFieldTypeInteger);
    b.Field("B", kFieldTypeString, 10);
    b.Header().AllowEmptyPrimary = true;
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  // The request points to field_ and fields_, which the next call overwrites, so one request can
  // be in use at a time. The description is copied so that the cursor's own field keeps its
  // direction.
  TSortRequest ByB(TDataCursor& c, bool descending) {
    field_ = *c.FieldDescAt(2);
    field_.Descending = descending ? 1 : 0;
    fields_[0] = &field_;
    TSortRequest request;
    request.FieldCount = 1;
    request.Fields = fields_;
    return request;
  }
  TEngineFieldDesc field_;
  const TEngineFieldDesc* fields_[1] = {};
};

TEST_F(CursorSortTest, AnUnindexedTableIsSortedAndTheViewFollows) {
  CreateUnindexed("U");
  TDataCursor& c = OpenCursor("U", true, true);
  const char* names[] = {"delta", "alpha", "echo", "bravo", "charlie", "alpha"};
  for (std::int32_t i = 0; i < 6; ++i) Insert(c, {i + 1, names[i]});
  // A deleted slot among them: the sort leaves it out.
  c.First();
  std::vector<std::uint8_t> image(c.GetRecordSize());
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  // The two reads after First arrive at ID 2, one of the two records named "alpha".
  c.DeleteRecord(image.data(), true);
  // The filter is active during the sort and hides ID 4, yet the sort must order that record too.
  TFilter* f = c.AddFilter(nullptr, "A <> 4", nullptr, true, nullptr, false, true, false, false);
  c.ActivateFilter(f);
  c.SortRecords(ByB(c, true));
  // Counts the records in the file, so the filter plays no part: six were inserted and one was
  // deleted.
  EXPECT_EQ(c.GetPhysicalRecordCount(), 5);
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{3, 1, 5, 6}));
  c.DeactivateFilter(f);
  // Names descending are echo, delta, charlie, bravo and alpha. ID 4, hidden until now, turns up
  // in its proper place between 5 and 6.
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{3, 1, 5, 4, 6}));
  EXPECT_EQ(c.GetRecordCount(), 5);
}

TEST_F(CursorSortTest, ATableWithAnIndexIsLeftAsItIsAndASharedCursorIsRefused) {
  CreateTable("K");
  TDataCursor& c = OpenCursor("K", true, true);
  // B is "a" for ID 3, "c" for ID 1 and "b" for ID 2, so a sort by B would give 3, 2, 1. The scan
  // below still finds the order of insertion, which shows that nothing was moved.
  for (std::int32_t i : {3, 1, 2}) Insert(c, {i, std::string(1, static_cast<char>('d' - i))});
  c.SortRecords(ByB(c, false));
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{3, 1, 2}));
  CreateUnindexed("S");
  // Opened without the two extra arguments, so the cursor is not exclusive. The table has no
  // index, so the refusal can come from the sharing alone.
  TDataCursor& shared = OpenCursor("S");
  EXPECT_EQ(testing::RaisedCode([&] { shared.SortRecords(ByB(shared, false)); }), kErrExclusive);
}

}  // namespace
}  // namespace vellum
