// The view of a table as two cursors of one process see it while one of them changes
// it at random: inserts (some failing on a duplicate key, which must leave nothing
// behind), modifies (also of the primary key) and deletes, against a reference model
// of rows. The table has a unique primary index, a case-insensitive, a descending and a
// plain index on a name and a memo field; it has no language or is wholly Czech, and is
// exclusive, shared, or shared inside transactions. After each batch both cursors
// (the second one learning of the changes by its change check) must show the model's
// index orders, counts, ordinal positions, key searches, ranges and memos.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "platform/collation.h"
#include "support/collation.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

using testing::RaisedCode;
using testing::TTableBuilder;

// Field numbers count from 1 in the order of the b.Field calls in SetUp; moving a field there
// means changing these too.
constexpr std::uint16_t kId = 1, kName = 2, kMemo = 3;
// RandomName joins at most five pieces of at most two bytes, so a name has 10 bytes at most and
// fits with room for a terminator.
constexpr std::int32_t kNameSize = 12;

// What the model knows of a row besides its id, which is the key of model_. RowId rises with each
// stored insert and survives modifies, so it can order rows whose names compare equal.
struct TModelRow {
  std::string Name;  // empty: null
  std::string Memo;
  std::int32_t RowId = 0;
};

// CaseName uses these values as positions in its list of mode names, so both must keep the same
// order.
enum TMode { kExclusive, kShared, kSharedInTransactions };

struct TModelCase {
  std::uint16_t Language;
  TMode Mode;
};

// Each operation goes through writer_ and is repeated on model_ by hand; CheckCursor then derives
// all its expectations from model_ alone. Rows are changed only through writer_, while reader_ is
// there to be checked.
class CursorViewModelTest : public testing::CursorTest, public ::testing::WithParamInterface<TModelCase> {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    language_ = GetParam().Language;
    mode_ = GetParam().Mode;
    TTableBuilder b;
    b.Field("ID", kFieldTypeInteger);
    b.Field("NAME", kFieldTypeString, kNameSize);
    b.Field("MEMO", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Primary({kId});
    b.Secondary("NAME_CI", {kName}).CaseInsensitive = 1;
    b.Secondary("NAME_DESC", {kName}).Descending = 1;
    b.Secondary("NAME", {kName});
    b.Header().LanguageID = language_;
    // Blocks this small make the longer memos, up to 699 bytes, span many blocks.
    b.Header().BlobBlockSize = 64;
    TDataCursor creator(directory_);
    creator.SetTableName("M");
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
    writer_ = &OpenCursor("M", mode_ == kExclusive);
    // With room for so few pages, the index work keeps having to fetch pages again instead of
    // finding the whole tree cached.
    writer_->Table()->IndexFile().SetCacheCapacity(2);
    // An exclusive open tolerates no second cursor, so reader_ stays null in that mode and Run
    // skips its check.
    if (mode_ != kExclusive) reader_ = &OpenCursor("M");
  }

  // ---- record images --------------------------------------------------------------

  std::vector<std::uint8_t> NewImage(TDataCursor& c, std::int32_t id, const std::string& name) {
    std::vector<std::uint8_t> image(c.GetRecordSize(), 0);
    // Blanking first leaves the memo without a value, as PutFields sets only the id and the name.
    // The same image serves as a new record and as a search key.
    c.BlankRecord(image.data());
    PutFields(c, image, id, name);
    return image;
  }
  static void PutFields(TDataCursor& c, std::vector<std::uint8_t>& image, std::int32_t id, const std::string& name) {
    std::uint8_t value[kFieldValueSize] = {};
    std::memcpy(value, &id, 4);
    c.PutField(kId, image.data(), false, value);
    // The buffer still holds the id. Without clearing it, the one-letter name "a" would be
    // followed by the id's remaining bytes instead of a terminator.
    std::memset(value, 0, sizeof value);
    std::memcpy(value, name.data(), name.size());
    // An empty name is stored as null, which is also what the model means by an empty Name; NameOf
    // turns null back into an empty string.
    c.PutField(kName, image.data(), false, name.empty() ? nullptr : value);
  }
  // The blob is left open in the image for the insert or modify that follows. A caller whose
  // insert fails has to free the buffers itself, as FailingInsert does.
  static void WriteMemo(TDataCursor& c, std::vector<std::uint8_t>& image, const std::string& memo) {
    ASSERT_EQ(c.OpenBlob(kMemo, image.data(), kBlobWrite, false, 1), 0);
    // On a modify the blob may hold an older, longer memo, whose tail would remain behind a
    // shorter new one.
    ASSERT_EQ(c.TruncateBlob(kMemo, image.data(), false, 0), 0);
    if (!memo.empty())
      ASSERT_EQ(c.WriteBlob(kMemo, image.data(), false, 0, memo.data(), static_cast<std::int32_t>(memo.size())), 0);
  }
  static std::int32_t IdOf(TDataCursor& c, const std::uint8_t* image) {
    bool isNull = true;
    std::int32_t id = 0;
    c.GetField(kId, image, isNull, reinterpret_cast<std::uint8_t*>(&id));
    return id;
  }
  static std::string NameOf(TDataCursor& c, const std::uint8_t* image) {
    bool isNull = true;
    char value[kFieldValueSize] = {};
    c.GetField(kName, image, isNull, reinterpret_cast<std::uint8_t*>(value));
    return isNull ? std::string() : std::string(value);
  }
  static std::string MemoOf(TDataCursor& c, const std::uint8_t* source) {
    // The source may be the cursor's own current image, so the blob calls work on a copy. Opening,
    // reading and freeing must all use this same copy.
    std::vector<std::uint8_t> image(source, source + c.GetRecordSize());
    EXPECT_EQ(c.OpenBlob(kMemo, image.data(), kBlobRead, false, 1), 0);
    std::int32_t length = 0, got = 0;
    EXPECT_EQ(c.GetBlobSize(kMemo, image.data(), false, length), 0);
    std::string memo(static_cast<std::size_t>(length), '\0');
    if (length > 0) EXPECT_EQ(c.ReadBlob(kMemo, image.data(), false, 0, memo.data(), length, got), 0);
    EXPECT_EQ(c.FreeBlob(kMemo, image.data(), 1, false), 0);
    return memo;
  }

  // ---- the model's orders ----------------------------------------------------------

  // The name as the index key stores it: zero-padded, upper-cased for the
  // case-insensitive index.
  std::vector<char> StoredName(const std::string& name, bool caseInsensitive) const {
    // One byte more than the field keeps a terminator even behind a name of full length.
    std::vector<char> stored(kNameSize + 1, '\0');
    std::memcpy(stored.data(), name.data(), name.size());
    if (caseInsensitive) UpperCaseLocale(language_, 0, stored.data(), stored.data());
    return stored;
  }
  int CompareNames(const std::string& a, const std::string& b, bool caseInsensitive) const {
    // Null sorts before every name: a null against "a" gives 0 - 1 = -1, the reverse gives 1, and
    // two nulls give 0.
    if (a.empty() || b.empty()) return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
    std::vector<char> x = StoredName(a, caseInsensitive), y = StoredName(b, caseInsensitive);
    int c = std::memcmp(x.data(), y.data(), x.size());
    // Equal bytes are equal in any language, and without a language the byte order is the answer.
    // Only differing names of a table with a language go on to the locale's comparison.
    if (c == 0 || language_ == 0) return c < 0 ? -1 : c > 0 ? 1 : 0;
    return platform::CompareStringLocale(MakeLocaleId(language_, 0),
                                         platform::kSortStringSort | platform::kNormIgnoreNonSpace, x.data(),
                                         kNameSize + 1, y.data(), kNameSize + 1);
  }
  // The ids in the order of index i (0 primary, 1 case-insensitive, 2 descending, 3 plain).
  std::vector<std::int32_t> ExpectedOrder(int index) const {
    std::vector<std::int32_t> ids;
    for (const auto& [id, row] : model_) ids.push_back(id);
    // model_ is a map keyed by id, so the ids already stand in primary key order.
    if (index == 0) return ids;
    auto before = [&](std::int32_t x, std::int32_t y) {
      const TModelRow& a = model_.at(x);
      const TModelRow& b = model_.at(y);
      int c = CompareNames(a.Name, b.Name, index == 1);
      // Row ids are unique, so no two rows tie and the expected order is the only possible one.
      if (c == 0) c = a.RowId < b.RowId ? -1 : a.RowId > b.RowId ? 1 : 0;
      // Descending reverses the tie-break as well: two rows named "a" with row ids 3 and 8 come as
      // 3, 8 in the plain index and as 8, 3 here. Null names come last.
      return index == 2 ? c > 0 : c < 0;
    };
    std::sort(ids.begin(), ids.end(), before);
    return ids;
  }

  // ---- operations ------------------------------------------------------------------

  std::string RandomName() {
    // Letters whose Czech order differs from their bytes: "ch" after "h", accents.
    static const char* pieces[] = {"a", "B", "c", "ch", "h", "H", "i", "\xE8", "\xC8", "\x9A", "r", "\xF8", "z", "A"};
    if (random_() % 10 == 0) return std::string();
    std::string name;
    const int n = 1 + static_cast<int>(random_() % 5);
    // The 14 is the number of pieces and must follow the list.
    for (int i = 0; i < n && name.size() < kNameSize - 1; ++i) name += pieces[random_() % 14];
    return name;
  }
  std::string RandomMemo() {
    // A quarter of the memos are empty on purpose; the others have 0 to 699 bytes.
    const std::size_t length = random_() % 4 == 0 ? 0 : random_() % 700;
    std::string memo(length, '\0');
    for (char& ch : memo) ch = static_cast<char>('a' + random_() % 26);
    return memo;
  }
  std::int32_t FreshId() {
    for (;;) {
      // CheckCursor draws its search keys from the same span of 100000, so that its searches fall
      // among the stored ids.
      std::int32_t id = static_cast<std::int32_t>(random_() % 100000);
      if (!model_.count(id)) return id;
    }
  }
  std::int32_t ExistingId() {
    auto it = model_.begin();
    // Needs a model that is not empty, as the remainder by zero is undefined. Run sees to it by
    // only inserting below 20 rows.
    std::advance(it, static_cast<long>(random_() % model_.size()));
    return it->first;
  }
  // Puts the writer on the row of the id (primary index).
  void Find(std::int32_t id) {
    // The key carries just an id, so the search makes sense in the primary index only.
    writer_->SwitchIndex(0);
    std::vector<std::uint8_t> key = NewImage(*writer_, id, "");
    ASSERT_TRUE(writer_->FindKey(key.data(), false, 0, 0, false, nullptr)) << id;
  }

  void InsertOne() {
    const std::int32_t id = FreshId();
    // Braces evaluate their values from left to right, so the name is drawn before the memo and
    // the random sequence stays the same with every compiler.
    TModelRow row{RandomName(), RandomMemo(), ++lastRowId_};
    std::vector<std::uint8_t> image = NewImage(*writer_, id, row.Name);
    WriteMemo(*writer_, image, row.Memo);
    writer_->InsertRecord(image.data(), random_() % 2 == 0);
    // Reached only when the insert raised nothing, so the model never gets a row that the table
    // refused.
    model_[id] = row;
  }
  void ModifyOne() {
    const std::int32_t id = ExistingId();
    Find(id);
    // The lock compares the record with the caller's copy of it.
    std::vector<std::uint8_t> image(writer_->CurrentImage(), writer_->CurrentImage() + writer_->GetRecordSize());
    ASSERT_EQ(writer_->GetCurrentRecord(image.data(), true), 0);
    TModelRow row = model_[id];
    // One modify in four moves the row to an unused id, which changes its primary key as well.
    const std::int32_t newId = random_() % 4 == 0 ? FreshId() : id;
    row.Name = RandomName();
    PutFields(*writer_, image, newId, row.Name);
    // In the other half the memo is not touched and must come through the modify unchanged, which
    // the model expects by keeping row.Memo.
    if (random_() % 2 == 0) {
      row.Memo = RandomMemo();
      WriteMemo(*writer_, image, row.Memo);
    }
    writer_->ModifyRecord(image.data(), true, true);
    // Erase first, then store: when newId equals id, the other order would remove the row just
    // written.
    model_.erase(id);
    model_[newId] = row;
  }
  void DeleteOne() {
    const std::int32_t id = ExistingId();
    Find(id);
    std::vector<std::uint8_t> image(writer_->GetRecordSize());
    // Reads the record without asking for a lock, unlike ModifyOne, so deletes are also tried on a
    // record not locked beforehand.
    ASSERT_EQ(writer_->GetCurrentRecord(image.data(), false), 0);
    writer_->DeleteRecord(image.data(), random_() % 2 == 0);
    model_.erase(id);
  }
  // A duplicate primary key fails and leaves everything as it was.
  void FailingInsert() {
    const std::int32_t id = ExistingId();
    std::vector<std::uint8_t> image = NewImage(*writer_, id, "dup");
    WriteMemo(*writer_, image, "never stored");
    EXPECT_EQ(RaisedCode([&] { writer_->InsertRecord(image.data(), true); }), kErrDuplicateKey);
    // The failed insert did not take over the memo written above, so its buffer is dropped here
    // before the next operation. The model stays as it is, and the next CheckCursor would show any
    // trace left in the table.
    writer_->FreeBlobBuffers(true);
  }

  // ---- checks ----------------------------------------------------------------------

  void CheckCursor(TDataCursor& c) {
    // The positions are the index numbers that ExpectedOrder takes.
    static const char* names[] = {"", "NAME_CI", "NAME_DESC", "NAME"};
    const std::int32_t count = static_cast<std::int32_t>(model_.size());
    for (int index = 0; index < 4; ++index) {
      SCOPED_TRACE(::testing::Message() << "index " << index);
      c.SwitchIndexByName(names[index]);
      ASSERT_EQ(c.GetRecordCount(), count);
      const std::vector<std::int32_t> expected = ExpectedOrder(index);
      std::vector<std::int32_t> scanned;
      c.First();
      std::vector<std::uint8_t> image(c.GetRecordSize());
      while (c.GetNextRecord(image.data()) == 0) scanned.push_back(IdOf(c, image.data()));
      ASSERT_EQ(scanned, expected);
      // Ordinal positions from the subtree counts.
      for (int k = 0; k < 5 && count > 0; ++k) {
        // Record numbers count from 1 and the vector from 0, hence expected[n - 1] below.
        const std::int32_t n = 1 + static_cast<std::int32_t>(random_() % count);
        c.SetRecordNumber(n);
        ASSERT_EQ(c.GetRecordNumber(), n);
        ASSERT_EQ(IdOf(c, c.CurrentImage()), expected[static_cast<std::size_t>(n - 1)]);
      }
    }
    c.SwitchIndex(0);
    // Key searches: present ids are found; absent ones stand on the next id.
    for (int k = 0; k < 10 && count > 0; ++k) {
      const std::int32_t id = static_cast<std::int32_t>(random_() % 100000);
      std::vector<std::uint8_t> key = NewImage(c, id, "");
      // Passes true where Find passes false: a miss then still places the cursor on a neighbouring
      // row.
      const bool found = c.FindKey(key.data(), false, 0, 0, true, nullptr);
      ASSERT_EQ(found, model_.count(id) == 1);
      auto next = model_.lower_bound(id);
      // Beyond the largest id the cursor stands on the last row. With ids 10 and 20, searching 15
      // leads to 20, and so does 25.
      const std::int32_t expected = next == model_.end() ? model_.rbegin()->first : next->first;
      ASSERT_EQ(IdOf(c, c.CurrentImage()), expected);
      ASSERT_EQ(NameOf(c, c.CurrentImage()), model_.at(expected).Name);
      ASSERT_EQ(MemoOf(c, c.CurrentImage()), model_.at(expected).Memo);
    }
    // A range of ids.
    const std::int32_t low = static_cast<std::int32_t>(random_() % 100000);
    // Both ends belong to the range. It may reach past the largest id or hold no row at all, in
    // which case count and scan must both be empty.
    const std::int32_t high = low + static_cast<std::int32_t>(random_() % 30000);
    std::vector<std::uint8_t> lowKey = NewImage(c, low, ""), highKey = NewImage(c, high, "");
    c.SetRange(lowKey.data(), 1, highKey.data(), 1, false);
    std::vector<std::int32_t> inRange;
    for (auto it = model_.lower_bound(low); it != model_.end() && it->first <= high; ++it) inRange.push_back(it->first);
    ASSERT_EQ(c.GetRecordCount(), static_cast<std::int32_t>(inRange.size()));
    std::vector<std::int32_t> scanned;
    c.First();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) scanned.push_back(IdOf(c, image.data()));
    ASSERT_EQ(scanned, inRange);
    // A range left set would limit the cursor in the next batch and its checks.
    c.CancelRange();
  }

  void Run(int batches, int perBatch) {
    for (int batch = 0; batch < batches; ++batch) {
      // Each batch is one transaction, ended before the checks, so both cursors are compared after
      // the commit.
      if (mode_ == kSharedInTransactions) directory_->StartTransaction();
      for (int op = 0; op < perBatch; ++op) {
        const std::uint32_t choice = random_() % 10;
        // Once 20 rows exist, ten draws give on average five inserts, three modifies, one delete
        // and one failing insert, so the table keeps growing.
        if (model_.size() < 20 || choice < 5)
          InsertOne();
        else if (choice < 8)
          ModifyOne();
        else if (choice < 9)
          DeleteOne();
        else
          FailingInsert();
        // A failed ASSERT leaves only the helper it stands in. Without this test the loop would go
        // on with a model and a table that no longer match.
        if (HasFatalFailure()) return;
      }
      if (mode_ == kSharedInTransactions) directory_->Commit(true);
      SCOPED_TRACE(::testing::Message() << "batch " << batch);
      CheckCursor(*writer_);
      if (HasFatalFailure()) return;
      if (reader_) CheckCursor(*reader_);
      if (HasFatalFailure()) return;
    }
  }

  std::uint16_t language_ = 0;
  TMode mode_ = kExclusive;
  TDataCursor* writer_ = nullptr;
  TDataCursor* reader_ = nullptr;
  std::map<std::int32_t, TModelRow> model_;
  std::int32_t lastRowId_ = 0;
  // The fixed seed makes a failure repeatable. Operations and checks draw from the same generator,
  // so an added draw in CheckCursor changes all later operations, and the modes with a reader part
  // from the exclusive one after the first batch.
  std::mt19937 random_{20240611};
};

TEST_P(CursorViewModelTest, BothCursorsAgreeWithTheModel) { Run(10, 200); }

std::string CaseName(const ::testing::TestParamInfo<TModelCase>& info) {
  static const char* modes[] = {"Exclusive", "Shared", "SharedInTransactions"};
  // The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores, and it must differ for each case.
  return std::string(info.param.Language == 0 ? "Plain" : "Czech") + modes[info.param.Mode];
}

INSTANTIATE_TEST_SUITE_P(Tables, CursorViewModelTest,
                         ::testing::Values(TModelCase{0, kExclusive}, TModelCase{0, kShared},
                                           TModelCase{0, kSharedInTransactions}, TModelCase{1029, kExclusive},
                                           TModelCase{1029, kShared}, TModelCase{1029, kSharedInTransactions}),
                         CaseName);

}  // namespace
}  // namespace vellum
