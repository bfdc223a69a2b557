// Index maintenance through cursors against a reference model: thousands of inserts,
// modifies and deletes on a table with a unique primary index, a case-insensitive, a
// descending and a field-descending secondary index and a memo field, under no language
// and under Czech, shared and exclusive, in and out of transactions, with page caches
// small enough that every walk fetches pages from the file. After each batch every
// index is walked, counted, positioned, searched and ranged against the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/blob_file.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/record_image.h"
#include "engine_test_support.h"
#include "index_test_support.h"
#include "support/collation.h"
#include "table_definition_builder.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::RaisedCode;
using testing::TTableBuilder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kCzech = 1029;

struct TModelRow {
  std::int32_t Id = 0;
  std::int32_t RowId = 0;
  std::string Name;   // may be empty: stored as null
  std::string Code;
  std::string Title;
  std::string Memo;   // empty: the memo is null
};

// The fields of the test table, in their numbers.
enum : std::uint16_t { kId = 1, kName = 2, kCode = 3, kTitle = 4, kMemo = 5 };
// Its indexes.
enum : std::uint8_t { kPrimary = 0, kByName = 1, kByCode = 2, kByTitle = 3 };

class TCursorHarness {
 public:
  explicit TCursorHarness(TDataCursor& c) : c_(c) {}

  Bytes Image(const TModelRow& row) {
    Bytes image(c_.GetRecordSize(), 0);
    c_.InitRecord(image.data());
    Fill(image, row);
    return image;
  }
  void Fill(Bytes& image, const TModelRow& row) {
    PutInt(image, kId, row.Id);
    PutText(image, kName, row.Name);
    PutText(image, kCode, row.Code);
    PutText(image, kTitle, row.Title);
  }
  void PutInt(Bytes& image, std::uint16_t field, std::int32_t value) {
    std::uint8_t v[4];
    file_integers::PutI32(v, value);
    c_.PutField(field, image.data(), false, v);
  }
  void PutText(Bytes& image, std::uint16_t field, const std::string& text) {
    if (text.empty()) return c_.PutField(field, image.data(), false, nullptr);
    std::uint8_t v[kFieldValueSize + 1] = {};
    std::memcpy(v, text.data(), text.size());
    c_.PutField(field, image.data(), false, v);
  }
  std::int32_t GetInt(const std::uint8_t* image, std::uint16_t field) {
    std::uint8_t v[kFieldValueSize + 1] = {};
    bool null = false;
    c_.GetField(field, image, null, v);
    return file_integers::GetI32(v);
  }
  std::string GetText(const std::uint8_t* image, std::uint16_t field) {
    std::uint8_t v[kFieldValueSize + 1] = {};
    bool null = false;
    c_.GetField(field, image, null, v);
    return null ? std::string() : std::string(reinterpret_cast<const char*>(v));
  }
  // Replaces the memo of the image with the text (which must not be empty).
  void WriteMemo(Bytes& image, const std::string& text) {
    ASSERT_EQ(c_.OpenBlob(kMemo, image.data(), kBlobWrite, false, 1), 0);
    ASSERT_EQ(c_.TruncateBlob(kMemo, image.data(), false, 0), 0);
    ASSERT_EQ(c_.WriteBlob(kMemo, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
  }
  std::string ReadMemo(Bytes& image) {
    bool null = false;
    c_.GetField(kMemo, image.data(), null, nullptr);
    if (null) return {};
    std::string text;
    EXPECT_EQ(c_.OpenBlob(kMemo, image.data(), kBlobRead, false, 1), 0);
    std::int32_t length = 0;
    EXPECT_EQ(c_.GetBlobSize(kMemo, image.data(), false, length), 0);
    text.resize(static_cast<std::size_t>(length));
    std::int32_t read = 0;
    if (length > 0) {
      EXPECT_EQ(c_.ReadBlob(kMemo, image.data(), false, 0, text.data(), length, read), 0);
    }
    EXPECT_EQ(c_.FreeBlob(kMemo, image.data(), 1, false), 0);
    return text;
  }
  // The fields of the current record as the model holds them (memo read too).
  TModelRow CurrentRow() {
    Bytes image(c_.GetRecordSize(), 0);
    EXPECT_EQ(c_.GetCurrentRecord(image.data(), false), 0);
    return RowOf(image);
  }
  TModelRow RowOf(Bytes& image) {
    TModelRow row;
    row.Id = GetInt(image.data(), kId);
    row.RowId = record_image::RowId(image.data());
    row.Name = GetText(image.data(), kName);
    row.Code = GetText(image.data(), kCode);
    row.Title = GetText(image.data(), kTitle);
    row.Memo = ReadMemo(image);
    return row;
  }
  bool FindId(std::int32_t id) {
    c_.SwitchIndex(kPrimary);
    TModelRow row;
    row.Id = id;
    Bytes image = Image(row);
    return c_.FindKey(image.data(), false, 1, 0, false, nullptr);
  }

 private:
  TDataCursor& c_;
};

struct TMode {
  const char* Name;
  std::uint16_t Language;
  bool Exclusive;
  bool Transactions;
};

void PrintTo(const TMode& mode, std::ostream* os) { *os << mode.Name; }

class CursorIndexKeysTest : public EngineTest, public ::testing::WithParamInterface<TMode> {
 protected:
  void TearDown() override {
    cursor_.reset();
    EngineTest::TearDown();
  }

  void CreateTable(std::uint16_t language) {
    TTableBuilder b;
    b.Field("ID", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, 12);
    b.Field("CODE", kFieldTypeString, 6);
    b.Field("TITLE", kFieldTypeString, 16);
    b.Field("MEMO", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Primary({kId});
    b.Secondary("ByName", {kName}).CaseInsensitive = 1;
    b.Secondary("ByCode", {kCode}).Descending = 1;
    b.Secondary("ByTitle", {kTitle}).FieldDescending[0] = 1;
    b.Header().LanguageID = language;
    b.Header().BlobBlockSize = 64;
    TDataCursor creator(directory_);
    creator.SetTableName("K");
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }
  TDataCursor& Open(bool exclusive) {
    cursor_ = std::make_unique<TDataCursor>(directory_);
    cursor_->SetTableName("K");
    cursor_->SetExclusive(exclusive);
    cursor_->Open();
    // Two pages per index and a few blocks: walks and BLOB loads go to the files.
    cursor_->Table()->IndexFile().SetCacheCapacity(2);
    return *cursor_;
  }

  // Reference orders, worked out from the model's texts rather than from keys.
  static std::string Upper(std::uint16_t language, const std::string& s) {
    std::string u = s;
    const std::uint8_t* table = UpperCaseTable(language);
    for (char& ch : u) ch = static_cast<char>(table[static_cast<std::uint8_t>(ch)]);
    return u;
  }
  // Texts compare as the locale (with case, accents aside) or as bytes; null (empty)
  // before every value.
  static int CompareText(std::uint16_t language, const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    if (language == 0) return a < b ? -1 : (a > b ? 1 : 0);
    return CompareStrings(language, 0, a.c_str(), b.c_str(), 0, false);
  }
  static bool Before(std::uint16_t language, std::uint8_t index, const TModelRow& x, const TModelRow& y) {
    int c = 0;
    switch (index) {
      case kPrimary: return x.Id < y.Id;
      case kByName: c = CompareText(language, Upper(language, x.Name), Upper(language, y.Name)); break;
      case kByCode:  // descending as a whole: the row ids too
        c = -CompareText(language, x.Code, y.Code);
        if (c == 0) return x.RowId > y.RowId;
        return c < 0;
      case kByTitle: c = -CompareText(language, x.Title, y.Title); break;
    }
    return c != 0 ? c < 0 : x.RowId < y.RowId;
  }

  // The check holds the whole path of its walk in the cache, which gets room for it.
  static testing::TTreeReport CheckTree(TDataCursor& c) {
    TIndexFile& file = c.Table()->IndexFile();
    file.SetCacheCapacity(8);
    testing::TTreeChecker checker(file, c);
    testing::TTreeReport report = checker.Check();
    file.SetCacheCapacity(2);
    return report;
  }

  std::unique_ptr<TDataCursor> cursor_;
};

std::string RandomText(std::mt19937& rng, std::size_t maxLength, bool czech) {
  // Letters that collide under case-insensitivity, accents and Czech "ch".
  static const char* plain[] = {"a", "A", "b", "B", "c", "h", "ch", "C", "x", "z"};
  static const char* accented[] = {"\xE1", "\xC1", "\xE8", "\xC8", "\x9A", "\xF8"};  // á Á č Č š ř
  std::string s;
  const std::size_t length = 1 + rng() % maxLength;
  while (s.size() < length) {
    std::string piece = czech && rng() % 3 == 0 ? accented[rng() % 6] : plain[rng() % 10];
    if (s.size() + piece.size() > maxLength) break;
    s += piece;
  }
  return s.empty() ? "a" : s;
}

TEST_P(CursorIndexKeysTest, MaintenanceMatchesTheModel) {
  const TMode mode = GetParam();
  const bool czech = mode.Language != 0;
  CreateTable(mode.Language);
  TDataCursor& c = Open(mode.Exclusive);
  TCursorHarness h(c);
  std::map<std::int32_t, TModelRow> model;
  std::mt19937 rng(20240229);

  auto newRow = [&](std::int32_t id) {
    TModelRow row;
    row.Id = id;
    row.Name = rng() % 8 == 0 ? "" : RandomText(rng, 12, czech);
    row.Code = RandomText(rng, 3, czech);  // short: many equal codes
    row.Title = RandomText(rng, 16, czech);
    if (rng() % 3 != 0) row.Memo = std::string(1 + rng() % 200, static_cast<char>('a' + rng() % 26)) +
                                   std::to_string(id);
    return row;
  };
  auto freeId = [&] {
    std::int32_t id;
    do id = static_cast<std::int32_t>(rng() % 4000) - 1000;
    while (model.count(id));
    return id;
  };
  auto anyId = [&] {
    auto it = model.begin();
    std::advance(it, static_cast<long>(rng() % model.size()));
    return it->first;
  };

  constexpr int kBatches = 16;
  constexpr int kBatchSize = 250;
  for (int batch = 0; batch < kBatches; ++batch) {
    const bool inTransaction = mode.Transactions && batch % 2 == 0;
    const bool rollBack = inTransaction && batch % 4 == 2;
    const std::map<std::int32_t, TModelRow> before = model;
    if (inTransaction) directory_->StartTransaction();
    for (int op = 0; op < kBatchSize; ++op) {
      const unsigned what = model.size() < 50 ? 0 : rng() % 10;
      if (what < 5) {
        TModelRow row = newRow(freeId());
        Bytes image = h.Image(row);
        if (!row.Memo.empty()) h.WriteMemo(image, row.Memo);
        c.InsertRecord(image.data(), true);
        row.RowId = record_image::RowId(c.CurrentImage());
        model[row.Id] = row;
      } else if (what < 7) {
        const std::int32_t id = anyId();
        ASSERT_TRUE(h.FindId(id)) << id;
        // The lock compares the record with the copy read before it.
        Bytes image(c.GetRecordSize(), 0);
        ASSERT_EQ(c.GetCurrentRecord(image.data(), false), 0);
        ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
        TModelRow row = newRow(rng() % 2 ? id : freeId());
        row.RowId = model[id].RowId;
        if (row.Memo.empty()) row.Memo = model[id].Memo;  // left as it was
        h.Fill(image, row);
        if (row.Memo != model[id].Memo) h.WriteMemo(image, row.Memo);
        c.ModifyRecord(image.data(), true, true);
        model.erase(id);
        model[row.Id] = row;
      } else if (what < 9) {
        const std::int32_t id = anyId();
        ASSERT_TRUE(h.FindId(id)) << id;
        Bytes image(c.GetRecordSize(), 0);
        ASSERT_EQ(c.GetCurrentRecord(image.data(), false), 0);
        c.DeleteRecord(image.data(), true);
        model.erase(id);
      } else {
        // A duplicate primary key is refused and changes nothing.
        TModelRow row = newRow(anyId());
        Bytes image = h.Image(row);
        EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), kErrDuplicateKey);
      }
    }
    if (rollBack) {
      directory_->Rollback();
      model = before;
      c.Refresh();
    } else if (inTransaction) {
      directory_->Commit(true);
      // The commit raised the change counters; the walks below fetch pages through the
      // cursor, whose change check would otherwise answer "start over" once.
      c.Refresh();
    }

    // Every index: sound tree, one entry per record, the model's order, positions,
    // searches and ranges.
    std::vector<TModelRow> rows;
    for (const auto& [id, row] : model) rows.push_back(row);
    ASSERT_EQ(c.GetTableRecordCount(), static_cast<std::int32_t>(rows.size())) << "batch " << batch;
    for (std::uint8_t index : {kPrimary, kByName, kByCode, kByTitle}) {
      SCOPED_TRACE("batch " + std::to_string(batch) + " index " + std::to_string(index));
      c.SwitchIndex(index);
      testing::TTreeReport report = CheckTree(c);
      ASSERT_EQ(report.Error, "");
      ASSERT_EQ(report.Entries.size(), rows.size());

      std::vector<TModelRow> expected = rows;
      std::stable_sort(expected.begin(), expected.end(), [&](const TModelRow& x, const TModelRow& y) {
        return Before(mode.Language, index, x, y);
      });
      ASSERT_EQ(c.GetRecordCount(), static_cast<std::int32_t>(expected.size()));
      c.First();
      Bytes image(c.GetRecordSize(), 0);
      std::size_t i = 0;
      for (; c.GetNextRecord(image.data()) == 0; ++i) {
        ASSERT_LT(i, expected.size());
        TModelRow got = h.RowOf(image);
        ASSERT_EQ(got.Id, expected[i].Id) << "at " << i;
        ASSERT_EQ(got.Name, expected[i].Name);
        ASSERT_EQ(got.Code, expected[i].Code);
        ASSERT_EQ(got.Title, expected[i].Title);
        if (index == kPrimary) {
          ASSERT_EQ(got.Memo, expected[i].Memo) << got.Id;
        }
      }
      ASSERT_EQ(i, expected.size());

      // Ordinal positions from the subtree counts.
      for (int probe = 0; probe < 5 && !expected.empty(); ++probe) {
        const std::int32_t k = 1 + static_cast<std::int32_t>(rng() % expected.size());
        c.SetRecordNumber(k);
        ASSERT_EQ(c.GetRecordNumber(), k);
        ASSERT_EQ(h.CurrentRow().Id, expected[static_cast<std::size_t>(k - 1)].Id);
      }
    }

    // Exact key searches, present and absent.
    for (int probe = 0; probe < 10 && !rows.empty(); ++probe) {
      const std::int32_t id = anyId();
      ASSERT_TRUE(h.FindId(id));
      ASSERT_EQ(h.CurrentRow().Id, id);
      ASSERT_FALSE(h.FindId(freeId()));
    }
    // A range on the case-insensitive index holds every record whose name lies within
    // it without regard to case.
    if (rows.size() > 2) {
      std::string low = Upper(mode.Language, rows[rng() % rows.size()].Name);
      std::string high = Upper(mode.Language, rows[rng() % rows.size()].Name);
      if (CompareText(mode.Language, low, high) > 0) std::swap(low, high);
      std::int32_t inside = 0;
      for (const TModelRow& row : rows) {
        const std::string u = Upper(mode.Language, row.Name);
        if (CompareText(mode.Language, u, low) >= 0 && CompareText(mode.Language, u, high) <= 0) ++inside;
      }
      c.SwitchIndex(kByName);
      TModelRow lowRow, highRow;
      lowRow.Name = low;
      highRow.Name = high;
      Bytes lowImage = h.Image(lowRow), highImage = h.Image(highRow);
      c.SetRange(lowImage.data(), 1, highImage.data(), 1, false);
      EXPECT_EQ(c.GetRecordCount(), inside) << "[" << low << ", " << high << "]";
      c.CancelRange();
    }
    // "Sys Deleted" holds one entry per record slot.
    c.SetIndex(kSysDeletedIndex);
    testing::TTreeReport slotReport = CheckTree(c);
    ASSERT_EQ(slotReport.Error, "");
    ASSERT_EQ(static_cast<std::int32_t>(slotReport.Entries.size()), c.GetPhysicalRecordCount());
    c.SwitchIndex(kPrimary);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CursorIndexKeysTest,
                         ::testing::Values(TMode{"ExclusivePlain", 0, true, false},
                                           TMode{"SharedPlain", 0, false, false},
                                           TMode{"SharedInTransactions", 0, false, true},
                                           TMode{"ExclusiveCzech", kCzech, true, false},
                                           TMode{"SharedCzechInTransactions", kCzech, false, true},
                                           TMode{"ExclusiveCzechInTransactions", kCzech, true, true}),
                         [](const ::testing::TestParamInfo<TMode>& info) { return info.param.Name; });

}  // namespace
}  // namespace vellum
