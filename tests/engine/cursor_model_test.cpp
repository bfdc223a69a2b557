// Thousands of random inserts, modifies and deletes through a cursor, checked after each
// batch against a reference model (a map of rows): the order of every index, record
// counts, ordinal positions, key searches, ranges and BLOB contents. The table has a
// unique primary index, a case-insensitive, a descending and a Czech secondary index,
// and a memo field; its caches are small enough that pages, records and blocks are
// evicted all the time. Shared and exclusive, in and out of transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cursor_record_support.h"
#include "engine/data_table.h"
#include "support/collation.h"

namespace vellum::testing {
namespace {

constexpr std::uint16_t kCzech = 1029;

// RowId is filled in after the insert, from the stored record; it breaks ties between equal keys.
// Num keeps its random value even when NumNull is set, so NumNull must be tested first. An empty
// Memo stands for null, as an empty Name does.
struct TRow {
  std::int32_t RowId = 0;
  std::string Name;  // empty: null
  bool NumNull = false;
  std::int32_t Num = 0;
  std::string Word;
  std::string Memo;
};

using TModel = std::map<std::int32_t, TRow>;

enum class TMode { Shared, Exclusive, SharedTransaction, ExclusiveTransaction };

// Each change the cursor accepts is made in model_ as well, and a refused one leaves model_ alone.
// RandomStep does both sides, Expected and CheckRow derive the right answers from model_, and
// Verify compares them with a cursor.
class CursorModelTest : public RecordCursorTest, public ::testing::WithParamInterface<TMode> {
 protected:
  void SetUp() override {
    RecordCursorTest::SetUp();
    TTableBuilder b;
    id_ = b.Field("id", kFieldTypeInteger);
    name_ = b.Field("name", kFieldTypeString, 30);
    num_ = b.Field("num", kFieldTypeInteger);
    word_ = b.Field("word", kFieldTypeString, 20);
    pad_ = b.Field("pad", kFieldTypeString, 250);
    memo_ = b.Field("memo", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Primary({id_});
    b.Secondary("ci", {name_}).CaseInsensitive = 1;
    b.Secondary("desc", {num_}).Descending = 1;
    b.Secondary("cz", {word_});
    b.Header().LanguageID = kCzech;
    // Small blocks make memos span several of them: one of 300 bytes needs at least five.
    b.Header().BlobBlockSize = 64;
    Create(b);
    cursor_ = &Open("T", Exclusive());
    // Few pages per index, so that every batch evicts and re-reads them.
    cursor_->Table()->IndexFile().SetCacheCapacity(3);
    if (!Exclusive()) observer_ = &Open("T", false);
  }
  // A fatal failure returns from the test body in the middle of a batch, possibly with a
  // transaction still open; it is ended here before the base class tears down.
  void TearDown() override {
    if (directory_->InTransaction()) directory_->Commit(true);
    RecordCursorTest::TearDown();
  }
  bool Exclusive() const { return GetParam() == TMode::Exclusive || GetParam() == TMode::ExclusiveTransaction; }
  bool InTransactions() const {
    return GetParam() == TMode::SharedTransaction || GetParam() == TMode::ExclusiveTransaction;
  }

  // Draws 1 to maxLength / 2 pieces of one or two bytes each, so for 30 at most 15 pieces and 30
  // bytes. The result is never empty, which keeps the empty string free to mean null.
  std::string RandomWord(std::size_t maxLength) {
    // Czech letters of code page 1250 in both cases, and "ch", which sorts after "h".
    static const char* const kPieces[] = {"a",    "\xE1", "b", "c", "\xE8", "ch", "d", "e", "h", "i", "r", "\xF8",
                                          "s",    "\x9A", "z", "\x9E", "A", "\xC1", "C", "\xC8", "H", "R", "\xD8", "Z"};
    std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(kPieces)) - 1);
    std::uniform_int_distribution<std::size_t> length(1, maxLength / 2);
    std::string word;
    const std::size_t n = length(random_);
    for (std::size_t i = 0; i < n; ++i) word += kPieces[piece(random_)];
    return word.substr(0, maxLength);
  }

  TRow RandomRow() {
    TRow row;
    std::uniform_int_distribution<int> percent(0, 99);
    if (percent(random_) >= 5) row.Name = RandomWord(30);
    row.NumNull = percent(random_) < 5;
    // Only 101 different numbers, so equal keys are common and the descending index has to order
    // them by row id.
    row.Num = std::uniform_int_distribution<std::int32_t>(-50, 50)(random_);
    row.Word = RandomWord(20);
    const int memo = percent(random_);
    // Below 20 the memo stays empty; 20 to 94 give up to 300 bytes, 95 to 99 up to 2000. The bytes
    // include zeros, so the length must always be carried along.
    if (memo >= 20) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(1, memo >= 95 ? 2000 : 300)(random_);
      row.Memo.resize(length);
      for (char& c : row.Memo) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random_));
    }
    return row;
  }

  // Fills an image with the row; the memo is written into a newly opened buffer.
  void Fill(Bytes& image, std::int32_t id, const TRow& row, bool memoChanged) {
    TDataCursor& c = *cursor_;
    PutInt(c, image, id_, id);
    PutText(c, image, name_, row.Name);
    if (row.NumNull) {
      PutNull(c, image, num_);
    } else {
      PutInt(c, image, num_, row.Num);
    }
    PutText(c, image, word_, row.Word);
    PutText(c, image, pad_, "pad" + std::to_string(id));
    // Without a memo change the image keeps the BLOB field it was read with, and the caller keeps
    // the old memo in the model.
    if (!memoChanged) return;
    // Truncating first removes the old content, so a shorter memo leaves no old tail and an empty
    // one ends as null, as CheckRow expects. A failed ASSERT leaves only this function; the test
    // loop notices it through HasFatalFailure.
    ASSERT_EQ(c.OpenBlob(memo_, image.data(), kBlobWrite, false, 1), 0);
    ASSERT_EQ(c.TruncateBlob(memo_, image.data(), false, 0), 0);
    if (row.Memo.empty()) return;
    ASSERT_EQ(c.WriteBlob(memo_, image.data(), false, 0, row.Memo.data(), static_cast<std::int32_t>(row.Memo.size())),
              0);
  }

  // Looks for an exact match on the one field of the primary key. It searches whatever index is
  // active, so the primary index must be selected and no range set; Verify leaves the cursor that
  // way.
  bool Seek(TDataCursor& c, std::int32_t id) {
    Bytes key = Blank(c);
    PutInt(c, key, id_, id);
    return c.FindKey(key.data(), false, 1, 0, false, nullptr);
  }

  // About 45 % inserts, 30 % modifies and 25 % deletes. An empty model forces an insert, since
  // there is no row to pick for the other two.
  void RandomStep() {
    TDataCursor& c = *cursor_;
    std::uniform_int_distribution<int> percent(0, 99);
    const int what = percent(random_);
    const bool empty = model_.empty();
    if (empty || what < 45) {
      std::int32_t id = std::uniform_int_distribution<std::int32_t>(1, 100000)(random_);
      if (!empty && what < 3) id = model_.begin()->first;  // a duplicate primary key
      TRow row = RandomRow();
      Bytes image = Blank(c);
      Fill(image, id, row, true);
      // Covers the deliberate duplicate as well as a random id that happens to be taken. The
      // refused insert leaves the memo buffer opened by Fill, which has to be freed or the final
      // OpenBlobCount check fails.
      if (model_.count(id)) {
        EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), kErrDuplicateKey);
        c.FreeBlobBuffers(false);
        return;
      }
      c.InsertRecord(image.data(), true);
      // After an insert the cursor stands on the new record, and the row id given to it is read
      // from there.
      Bytes current = Current(c);
      ASSERT_EQ(GetInt(c, current, id_), id);
      row.RowId = record_image::RowId(current.data());
      model_[id] = row;
      return;
    }
    auto it = model_.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, model_.size() - 1)(random_));
    const std::int32_t id = it->first;
    ASSERT_TRUE(Seek(c, id)) << id << " of " << model_.size() << " count " << c.GetRecordCount()  << " idx " << int(c.IndexNumber()) << " table " << c.GetTableRecordCount() << " first " << c.RangeFirst() << " last " << c.RangeLast() << " bof " << c.IsBOF() << c.IsEOF();
    Bytes image = Current(c);
    if (what < 75) {
      ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
      TRow row = RandomRow();
      // A modify keeps the row id, even when the primary key changes, so the record keeps its
      // place among equal secondary keys.
      row.RowId = it->second.RowId;
      const bool memoChanged = percent(random_) < 50;
      if (!memoChanged) row.Memo = it->second.Memo;
      std::int32_t newId = id;
      if (percent(random_) < 20) newId = std::uniform_int_distribution<std::int32_t>(1, 100000)(random_);
      Fill(image, newId, row, memoChanged);
      // Keeping the own id is no duplicate. After a refusal the buffers and the record are
      // released here, so that the next step starts without them.
      if (newId != id && model_.count(newId)) {
        EXPECT_EQ(RaisedCode([&] { c.ModifyRecord(image.data(), true, true); }), kErrDuplicateKey);
        c.FreeBlobBuffers(false);
        c.UnlockRecord(0);
        return;
      }
      c.ModifyRecord(image.data(), true, true);
      // Erase before assigning: when newId equals id, the other order would drop the row just
      // stored.
      model_.erase(id);
      model_[newId] = row;
      EXPECT_EQ(GetInt(c, Current(c), id_), newId);
      return;
    }
    c.DeleteRecord(image.data(), true);
    model_.erase(id);
  }

  // The ids of the model in the order of an index.
  std::vector<std::int32_t> Expected(const std::string& index) const {
    // The map already yields ascending ids, so the primary index, named "", needs no sort below.
    // The pointers stay valid because model_ does not change here.
    std::vector<std::pair<std::int32_t, const TRow*>> rows;
    for (const auto& [id, row] : model_) rows.emplace_back(id, &row);
    auto text = [](const std::string& s, bool upper) {
      std::string t = s;
      if (upper) UpperCaseLocale(kCzech, 0, t.c_str(), t.data());
      return t;
    };
    auto compareText = [&](const std::string& a, const std::string& b, bool upper) {
      // Nulls come before all text, and two nulls are equal, so the row id decides between them.
      if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
      return CompareStrings(kCzech, 0, text(a, upper).c_str(), text(b, upper).c_str(), 0, false);
    };
    if (index == "ci" || index == "cz") {
      const bool upper = index == "ci";
      std::sort(rows.begin(), rows.end(), [&](const auto& x, const auto& y) {
        const int order = upper ? compareText(x.second->Name, y.second->Name, true)
                                : compareText(x.second->Word, y.second->Word, false);
        // Ties go by row id, not by id: of two equal words, row 7 with id 900 comes before row 9
        // with id 12.
        return order != 0 ? order < 0 : x.second->RowId < y.second->RowId;
      });
    } else if (index == "desc") {
      // Descending as a whole: the nulls (flag 0) last, equal numbers by row id downwards.
      std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
        const auto key = [](const TRow& r) {
          // With number 5 in rows 4 and 9 and a null, the order is (1, 5, 9), (1, 5, 4), then (0,
          // 0, row id). The number of a null row is replaced by 0 so that its leftover value
          // cannot affect the order.
          return std::make_tuple(r.NumNull ? 0 : 1, r.NumNull ? 0 : r.Num, r.RowId);
        };
        return key(*x.second) > key(*y.second);
      });
    }
    std::vector<std::int32_t> ids;
    for (const auto& [id, row] : rows) ids.push_back(id);
    return ids;
  }

  // An id the model does not know makes at() throw, which fails the test. Memos are read only when
  // withMemo is set, which Verify does for the primary index alone.
  void CheckRow(TDataCursor& c, const Bytes& image, std::int32_t id, bool withMemo) {
    const TRow& row = model_.at(id);
    EXPECT_EQ(GetText(c, image, name_), row.Name) << id;
    bool isNull = false;
    const std::int32_t num = GetInt(c, image, num_, &isNull);
    EXPECT_EQ(isNull, row.NumNull) << id;
    if (!row.NumNull) {
      EXPECT_EQ(num, row.Num) << id;
    }
    EXPECT_EQ(GetText(c, image, word_), row.Word) << id;
    if (!withMemo) return;
    Bytes copy = image;
    EXPECT_EQ(IsNull(c, copy, memo_), row.Memo.empty()) << id;
    if (row.Memo.empty()) return;
    ASSERT_EQ(c.OpenBlob(memo_, copy.data(), kBlobRead, false, 1), 0);
    std::int32_t length = 0;
    ASSERT_EQ(c.GetBlobSize(memo_, copy.data(), false, length), 0);
    std::string memo(static_cast<std::size_t>(length), '\0');
    std::int32_t got = 0;
    ASSERT_EQ(c.ReadBlob(memo_, copy.data(), false, 0, memo.data(), length, got), 0);
    EXPECT_EQ(c.FreeBlob(memo_, copy.data(), 1, false), 0);
    // Compared as a bool so that a failure prints the two lengths instead of the binary contents.
    EXPECT_TRUE(memo == row.Memo) << id << ": memo of " << length << " bytes, expected " << row.Memo.size();
  }

  // Works for either cursor and ends on the primary index with no range, as Seek needs in the next
  // batch.
  void Verify(TDataCursor& c) {
    const std::int32_t size = static_cast<std::int32_t>(model_.size());
    // The counts are answered without a change check: the first move takes it.
    c.First();
    ASSERT_EQ(c.GetTableRecordCount(), size);
    for (const std::string index : {"", "ci", "desc", "cz"}) {
      c.SwitchIndexByName(index);
      ASSERT_EQ(c.GetRecordCount(), size) << index;
      const std::vector<std::int32_t> expected = Expected(index);
      std::vector<std::int32_t> seen;
      c.First();
      Bytes image(c.GetRecordSize());
      while (c.GetNextRecord(image.data()) == 0) {
        seen.push_back(GetInt(c, image, id_));
        CheckRow(c, image, seen.back(), index.empty());
        // An ASSERT in CheckRow returns only from CheckRow, so the walk must be stopped here.
        if (HasFatalFailure()) return;
      }
      ASSERT_EQ(seen, expected) << "index '" << index << "'";
      // Ordinal positions from the subtree counts.
      for (int k = 0; k < 5 && size > 0; ++k) {
        // Positions count from 1, so position n matches expected[n - 1].
        const std::int32_t n = std::uniform_int_distribution<std::int32_t>(1, size)(random_);
        c.SetRecordNumber(n);
        EXPECT_EQ(c.GetRecordNumber(), n) << index;
        EXPECT_EQ(GetInt(c, Current(c), id_), expected[n - 1]) << index << " position " << n;
      }
    }
    c.SwitchIndexByName("");
    // Key searches: present ones are found, missing ones give the next key.
    for (int k = 0; k < 20; ++k) {
      const std::int32_t id = std::uniform_int_distribution<std::int32_t>(1, 100000)(random_);
      const bool present = model_.count(id) != 0;
      EXPECT_EQ(Seek(c, id), present) << id;
      // The first id not below the one sought: with rows 10 and 20, a search for 15 must stop on
      // 20, and one for 20 on 20 itself. Past the last id there is no next key to compare.
      auto next = model_.lower_bound(id);
      if (next != model_.end()) {
        Bytes key = Blank(c);
        PutInt(c, key, id_, id);
        c.FindKey(key.data(), false, 1, 0, true, nullptr);
        EXPECT_EQ(GetInt(c, Current(c), id_), next->first) << id;
      }
    }
    // A range of ids.
    const std::int32_t low = std::uniform_int_distribution<std::int32_t>(1, 60000)(random_);
    // high is never below low and at most 100000. Both bounds belong to the range, and a range
    // without rows is a valid case.
    const std::int32_t high = low + std::uniform_int_distribution<std::int32_t>(0, 40000)(random_);
    Bytes lowKey = Blank(c), highKey = Blank(c);
    PutInt(c, lowKey, id_, low);
    PutInt(c, highKey, id_, high);
    c.SetRange(lowKey.data(), 1, highKey.data(), 1, false);
    std::vector<std::int32_t> inRange, seen;
    for (auto it = model_.lower_bound(low); it != model_.end() && it->first <= high; ++it) inRange.push_back(it->first);
    EXPECT_EQ(c.GetRecordCount(), static_cast<std::int32_t>(inRange.size()));
    c.First();
    Bytes image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) seen.push_back(GetInt(c, image, id_));
    EXPECT_EQ(seen, inRange) << "range " << low << ".." << high;
    c.CancelRange();
  }

  // The fixed seed makes a failure repeatable. Each draw shifts all later ones, including those in
  // Verify, so the modes with an observer follow a different sequence.
  std::mt19937 random_{20240312};
  TModel model_;
  TDataCursor* cursor_ = nullptr;
  TDataCursor* observer_ = nullptr;
  std::uint16_t id_ = 0, name_ = 0, num_ = 0, word_ = 0, pad_ = 0, memo_ = 0;
};

TEST_P(CursorModelTest, RandomChangesMatchTheModel) {
  constexpr int kBatches = 12;
  constexpr int kStepsPerBatch = 250;
  for (int batch = 0; batch < kBatches; ++batch) {
    TModel saved;
    // Batches 3, 7 and 11 are rolled back. The model is copied before the first step, since the
    // steps change it as they go.
    const bool rollBack = InTransactions() && batch % 4 == 3;
    if (InTransactions()) {
      directory_->StartTransaction();
      if (rollBack) saved = model_;
    }
    for (int step = 0; step < kStepsPerBatch; ++step) {
      RandomStep();
      if (HasFatalFailure()) return;
    }
    if (InTransactions()) {
      // The changes of a transaction are visible inside it already.
      Verify(*cursor_);
      if (HasFatalFailure()) return;
      if (rollBack) {
        directory_->Rollback();
        model_ = saved;
        // An exclusive cursor takes no change check of its own: it is refreshed, as the
        // data sets are after a rollback.
        cursor_->Refresh();
      } else {
        directory_->Commit(true);
      }
    }
    Verify(*cursor_);
    if (HasFatalFailure()) return;
    // Another cursor of the process sees the same records.
    if (observer_) Verify(*observer_);
    if (HasFatalFailure()) return;
  }
  // New rows come from about 42 % of the steps and deletes take 25 %, a gain of some 42 rows per
  // batch: about 510 after 12 batches, or 380 when three are rolled back.
  EXPECT_GT(model_.size(), 300u);
  // Every memo buffer opened for writing or reading must have been released, on the refused
  // changes too.
  EXPECT_EQ(cursor_->OpenBlobCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CursorModelTest,
                         ::testing::Values(TMode::Shared, TMode::Exclusive, TMode::SharedTransaction,
                                           TMode::ExclusiveTransaction),
                         [](const auto& info) {
                           // The default covers the last mode, so every path returns a name; test
                           // names must be unique within the suite.
                           switch (info.param) {
                             case TMode::Shared: return std::string("Shared");
                             case TMode::Exclusive: return std::string("Exclusive");
                             case TMode::SharedTransaction: return std::string("SharedTransaction");
                             default: return std::string("ExclusiveTransaction");
                           }
                         });

}  // namespace
}  // namespace vellum::testing
