// Cursor filters: every filter of a table of cases selects the same records whether
// indexes answer it or records are tested one by one, and the same records a plain
// evaluation of its tree selects, under both kinds of language, with NULLs among the
// values; the view across record changes; callbacks, clones and the filter errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/filter.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_evaluator.h"
#include "expressions/expression_tree.h"
#include "expressions/value_conversions.h"
#include "support/records_bitmap.h"
#include "table_file_fakes.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::RaisedCode;
using testing::TTableBuilder;

namespace fi = file_integers;

// The fields of the test tables, by number.
enum TField : std::uint16_t { fId = 1, fI, fS, fF, fB, fSM, fW, fBC, fM };

// One row; an empty optional is a NULL.
struct TValues {
  // A nil text is a NULL.
  TValues(std::int32_t id = 0, std::optional<std::int32_t> i = std::nullopt, const char* s = nullptr,
          std::optional<double> f = std::nullopt)
      : Id(id), I(i), F(f) {
    if (s) S = s;
  }
  std::int32_t Id = 0;
  std::optional<std::int32_t> I;
  std::optional<std::string> S;
  std::optional<double> F;
  std::optional<bool> B;
  std::optional<std::int16_t> SM;
  std::optional<std::uint16_t> W;
  std::optional<std::int64_t> BC;  // the stored form: digits at scale 2, then the scale digit
};

// The ways a test table is indexed.
enum class TIndexing { None, Ascending, Descending, Compound };

// Builds the same rows into tables with different indexes and offers two ways to list what a
// filter selects: through the cursor's view, and by evaluating the filter's tree on the stored
// records. The tests compare the two lists.
class CursorFiltersTest : public EngineTest {
 protected:
  // The cursors work on the directory of the base fixture, so they are destroyed before the base
  // tears it down.
  void TearDown() override {
    cursors_.clear();
    EngineTest::TearDown();
  }

  // The fields must be added in the order of TField, since fields are numbered as they are added
  // and the tests address them by those numbers. The memo comes last so that the other numbers
  // hold with or without it.
  void CreateTable(const std::string& name, std::uint16_t language, TIndexing indexing, bool withMemo = false) {
    TTableBuilder b;
    b.Field("ID", kFieldTypeInteger);
    b.Field("I", kFieldTypeInteger);
    b.Field("S", kFieldTypeString, 8);
    b.Field("F", kFieldTypeFloat);
    b.Field("B", kFieldTypeBoolean);
    b.Field("SM", kFieldTypeSmallInt);
    b.Field("W", kFieldTypeWord);
    b.Field("BC", kFieldTypeBCD);
    b.FieldAt(fBC).Scale = 2;
    if (withMemo) b.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    // Without indexes the records stay in insertion order.
    if (indexing != TIndexing::None) b.Primary({fId});
    // A table without a primary index has to be allowed explicitly; with an index kind chosen, the
    // primary on ID makes that unnecessary.
    b.Header().AllowEmptyPrimary = indexing == TIndexing::None;
    if (indexing == TIndexing::Ascending) {
      b.Secondary("BY_I", {fI});
      b.Secondary("BY_S", {fS});
      // The second index on S folds case, so that case-insensitive comparisons have an index of
      // their own beside the case-sensitive one.
      b.Secondary("BY_S_CI", {fS}).CaseInsensitive = 1;
      b.Secondary("BY_F", {fF});
      b.Secondary("BY_B", {fB});
      b.Secondary("BY_SM", {fSM});
      b.Secondary("BY_W", {fW});
      b.Secondary("BY_BC", {fBC});
    } else if (indexing == TIndexing::Descending) {
      b.Secondary("I_DOWN", {fI}).Descending = 1;
      b.Secondary("S_DOWN", {fS}).Descending = 1;
      TEngineIndexDesc& folded = b.Secondary("S_CI_DOWN", {fS});
      folded.Descending = 1;
      folded.CaseInsensitive = 1;
      b.Secondary("F_DOWN", {fF}).Descending = 1;
      b.Secondary("BC_DOWN", {fBC}).Descending = 1;
    } else if (indexing == TIndexing::Compound) {
      // Each of the two fields leads one of the compound indexes, so that a condition on either
      // can be answered from a first key field.
      b.Secondary("I_S", {fI, fS});
      b.Secondary("S_I", {fS, fI});
    }
    b.Header().LanguageID = language;
    b.Header().BlobBlockSize = 512;
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }

  // Opens one more cursor on the table and keeps it until TearDown. The returned reference stays
  // good when further cursors are opened, because the vector moves its pointers and not the
  // cursors they own. The query source setting has to be made before the open.
  TDataCursor& Open(const std::string& name, bool physical = false) {
    auto cursor = std::make_unique<TDataCursor>(directory_);
    cursor->SetTableName(name);
    cursor->SetQuerySource(physical);
    cursor->Open();
    cursors_.push_back(std::move(cursor));
    return *cursors_.back();
  }

  // Builds a record image for a row. Fields without a value are written as NULL. It serves for
  // inserts and changes and also for search keys and range ends, where just the indexed fields
  // matter.
  static std::vector<std::uint8_t> Image(TDataCursor& c, const TValues& v) {
    std::vector<std::uint8_t> image(c.GetRecordSize(), 0);
    c.InitRecord(image.data());
    std::uint8_t value[kFieldValueSize] = {};
    fi::PutI32(value, v.Id);
    c.PutField(fId, image.data(), false, value);
    // Clears the shared buffer before each store: a text then ends in a zero byte, and nothing of
    // the previous field remains behind a shorter value. A null pointer in place of the buffer
    // writes a NULL.
    auto put = [&](TField field, bool has, auto store) {
      std::memset(value, 0, sizeof value);
      if (has) store();
      c.PutField(field, image.data(), false, has ? value : nullptr);
    };
    put(fI, v.I.has_value(), [&] { fi::PutI32(value, *v.I); });
    put(fS, v.S.has_value(), [&] { std::memcpy(value, v.S->data(), v.S->size()); });
    put(fF, v.F.has_value(), [&] { fi::PutDouble(value, *v.F); });
    put(fB, v.B.has_value(), [&] { fi::PutU16(value, *v.B ? 1 : 0); });
    put(fSM, v.SM.has_value(), [&] { fi::PutU16(value, static_cast<std::uint16_t>(*v.SM)); });
    put(fW, v.W.has_value(), [&] { fi::PutU16(value, *v.W); });
    put(fBC, v.BC.has_value(), [&] { fi::PutI64(value, *v.BC); });
    return image;
  }

  static void Insert(TDataCursor& c, const TValues& v) {
    std::vector<std::uint8_t> image = Image(c, v);
    c.InsertRecord(image.data(), false);
  }

  // Puts the cursor on the record with the id.
  static bool SeekId(TDataCursor& c, std::int32_t id) {
    // The search walks the cursor's current view, so a record hidden by an active filter or range
    // is not found. On success the cursor stays on the record, ready to be changed or deleted; on
    // failure it has run to the end.
    c.First();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0)
      if (IdOf(c, image.data()) == id) return true;
    return false;
  }

  static bool DeleteId(TDataCursor& c, std::int32_t id) {
    if (!SeekId(c, id)) return false;
    std::vector<std::uint8_t> image(c.GetRecordSize());
    // The image handed to DeleteRecord is read from the record the cursor now stands on.
    if (c.GetCurrentRecord(image.data(), false) != 0) return false;
    c.DeleteRecord(image.data(), true);
    return true;
  }

  static std::int32_t IdOf(TDataCursor& c, const std::uint8_t* image) {
    bool isNull = false;
    std::uint8_t value[kFieldValueSize] = {};
    c.GetField(fId, image, isNull, value);
    return fi::GetI32(value);
  }

  // The ids of the view, in the cursor's order, sorted.
  static std::vector<std::int32_t> ViewIds(TDataCursor& c) {
    std::vector<std::int32_t> ids;
    c.First();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) ids.push_back(IdOf(c, image.data()));
    // Sorting makes lists comparable between cursors that walk different indexes. The walk moves
    // the cursor to the end, so a caller that needs a position must set it again.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The ids of the records the filter's tree holds for, evaluated on every active
  // record without bitmaps or indexes.
  static std::vector<std::int32_t> Evaluated(TDataCursor& c, const TFilter& filter) {
    std::vector<std::int32_t> ids;
    // Goes through the record slots by number instead of through the cursor's view, so active
    // filters and ranges do not narrow the result and the cursor is not moved.
    for (std::int32_t n = 1; n <= c.GetPhysicalRecordCount(); ++n) {
      TRecord* record = nullptr;
      if (!c.Table()->GetRecord(nullptr, n, false, false, kReadForward, record)) continue;
      // Deleted slots still take up numbers and must be skipped, or their old values would be
      // evaluated as well.
      if (record->Status() == kRecordActive) {
        TExpToken* result = EvaluateExpression(filter.Tree(), record->Image(), &c, c.LanguageID(), c.SortID(),
                                               &TDataCursor::FilterColumnValue);
        // Any form of true in the boolean result is brought to one nonzero value before the test.
        if (NormalizeBoolean(result->GetValue<std::uint16_t>()) != 0) ids.push_back(IdOf(c, record->Image()));
        // The evaluation hands its result token to the caller, who gives it back here.
        PutExpToken(result);
      }
      // Each record that GetRecord delivered is released, whether it was active or deleted.
      c.Table()->ReleaseRecord(record);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The rows of every test table: each value list cycles at its own pace, so that
  // NULLs, duplicates, zeros and negative values meet in many combinations.
  static std::vector<TValues> Rows(std::int32_t count = 140) {
    const std::vector<std::optional<std::int32_t>> ints = {-7, -2, 0, 1, 3, 5, 5, 8, 12, std::nullopt};
    const std::vector<std::optional<std::string>> texts = {"ab",    "AB",    "Ab",   "abc",   "b",  "B",
                                                           "ba",    "chata", "cesta", "hrad", "ihned", "a",
                                                           "zz\xFF", "abcdefgh", std::nullopt};
    const std::vector<std::optional<double>> floats = {-1.5, -0.5, 0.0, 0.25, 1.5, 2.75, std::nullopt};
    const std::vector<std::optional<bool>> bools = {false, true, std::nullopt};
    const std::vector<std::optional<std::int16_t>> smalls = {-3, 0, 4, std::nullopt};
    const std::vector<std::optional<std::uint16_t>> words = {0, 2, 7, 65535, std::nullopt};
    const std::vector<std::optional<std::int64_t>> bcds = {-1252, 2, 502, 3002, std::nullopt};
    std::vector<TValues> rows;
    // The rows depend on nothing but i, so tables filled alike hold equal rows, and a shorter list
    // is the beginning of a longer one. The first row is id 1 with I -7, S "ab", F -1.5 and B
    // false.
    for (std::int32_t i = 0; i < count; ++i) {
      TValues v;
      v.Id = i + 1;
      v.I = ints[(i * 7) % ints.size()];
      // A step of 5 through 15 texts would reach just positions 0, 5 and 10. The shift by i / 14
      // moves these on after 14 rows, so the whole list is covered within 70.
      v.S = texts[(i * 5 + i / 14) % texts.size()];
      v.F = floats[(i * 3) % floats.size()];
      v.B = bools[(i / 2) % bools.size()];
      v.SM = smalls[(i * 11) % smalls.size()];
      v.W = words[(i * 13) % words.size()];
      // The added i / 5 changes the pairing with the other lists of five after each run of five
      // rows; without it one BC value would keep meeting the same W value.
      v.BC = bcds[(i * 17 + i / 5) % bcds.size()];
      rows.push_back(v);
    }
    return rows;
  }

  // Rows are inserted in id order. At least 99 are needed, because ids 4, 50 and 99 are deleted
  // again and each must be found. The cursor used here stays open along with those opened later.
  void Fill(const std::string& name, std::int32_t count = 140) {
    TDataCursor& c = Open(name);
    for (const TValues& v : Rows(count)) Insert(c, v);
    // A few deleted slots among the records.
    for (std::int32_t id : {4, 50, 99}) ASSERT_TRUE(DeleteId(c, id));
  }

  // Owns the cursors in the order they were opened; tests that need the first one take it from the
  // front.
  std::vector<std::unique_ptr<TDataCursor>> cursors_;
};

// ---------------------------------------------------------------------------------
// The table of cases

struct TFilterCase {
  // The filter text as AddFilter receives it. The two flags below it are passed on unchanged.
  const char* Text;
  bool CaseInsensitive = false;
  bool NoPartial = false;
  // The level the root must reach on the ascending indexes without a language; -1 when
  // it may be any.
  int Level = -1;
};

// Level 2 marks a filter that the indexes answer whole, 1 one they narrow but that still needs
// record tests, and 0 one that is left to record tests. So "I > 2 AND S LIKE '%b%'" reaches 1,
// while the same two conditions joined by OR stay at 0, as a record failing the first may pass the
// second. NULLs compare as zero, which is why "I > -5" selects them too.
const TFilterCase kCases[] = {
    {"I = 5", false, false, 2},
    {"I <> 5", false, false, 2},
    {"I > 3", false, false, 2},
    {"I < 3", false, false, 2},
    {"I >= -2", false, false, 2},
    {"I <= 0", false, false, 2},
    {"I > -5", false, false, 2},  // a NULL's zero passes
    {"I < 7", false, false, 2},
    {"I > 2147483647", false, false, 2},
    {"I < -2147483648", false, false, 2},
    {"I >= -2147483648", false, false, 2},
    {"5 < I", false, false, 2},
    {"5 >= I", false, false, 2},
    {"NOT (I > 5)", false, false, 2},
    {"I IS NULL", false, false, 2},
    {"I IS NOT NULL", false, false, 2},
    {"I = NULL", false, false, 2},
    {"I <> NULL", false, false, 2},
    {"I IN (1, 3, 5)", false, false, 2},
    {"I IN (1, NULL)"},
    {"I NOT IN (1, 3)", false, false, 2},
    {"I BETWEEN -1 AND 4", false, false, 2},
    {"I BETWEEN 2 AND 4", false, false, 2},
    {"I NOT BETWEEN 2 AND 4", false, false, 2},
    {"I BETWEEN 4 AND 2", false, false, 2},
    {"I >= 2.5", false, false, 2},
    {"S = 'ab'", false, false, 2},
    {"S <> 'ab'", false, false, 2},
    {"S = 'ab*'"},
    {"S = 'ab*'", false, true},
    {"S = 'c*'"},
    {"S = 'ch*'"},
    {"S LIKE 'a%'"},
    {"S LIKE '%b'", false, false, 0},
    {"S > 'b'"},
    {"S < 'b'"},
    {"S >= 'B'"},
    {"S <= 'ch'"},
    {"S > 'zz\xFF\xFF\xFF\xFF\xFF\xFF'"},
    {"S BETWEEN 'a' AND 'c'"},
    {"S = 'abcdefghijk'", false, false, 0},
    {"S = 'abcdefgh'"},
    {"S = 'ab'", true},
    {"S <> 'ab'", true},
    {"S = 'ab*'", true},
    {"UPPER(S) = 'AB'", false, false, 0},
    {"UPPER(S) = 'ab'", false, false, 0},
    {"S IN ('ab', 'b', 'chata')"},
    {"S IS NULL", false, false, 2},
    {"S = ''"},
    {"S > ''"},
    {"F > 0.25", false, false, 2},
    {"F <= 0", false, false, 2},
    {"F < -0.5", false, false, 2},
    {"F >= -1", false, false, 2},
    {"B = TRUE", false, false, 2},
    {"B", false, false, 2},
    {"NOT B", false, false, 2},
    {"B <> FALSE", false, false, 2},
    {"SM > -1", false, false, 2},
    {"SM < 1", false, false, 2},
    {"W > 3", false, false, 2},
    {"W <= 65535", false, false, 2},
    {"BC > -1", false, false, 2},
    {"BC = 0", false, false, 2},
    {"BC >= 0.5", false, false, 2},
    {"BC < 3", false, false, 2},
    {"ID > 10 AND ID < 20", false, false, 2},
    {"ID >= 20 AND ID <= 130", false, false, 2},
    {"ID > 100 AND ID < 10", false, false, 2},
    {"ID IN (5, 50, 120) AND ID > 10", false, false, 2},
    {"ID BETWEEN 10 AND 90 AND ID < 30", false, false, 2},
    {"ID > 10 AND ID <> 12", false, false, 2},
    {"I > 2 AND S = 'ab'", false, false, 2},
    {"I > 2 OR S = 'b'", false, false, 2},
    {"I > 2 AND S LIKE '%b%'", false, false, 1},
    {"S LIKE '%b%' AND I > 2", false, false, 1},
    {"I > 2 OR S LIKE '%b%'", false, false, 0},
    {"(I = 1 OR I = 3) AND NOT (S = 'b')", false, false, 2},
    {"NOT (I > 2 AND S LIKE '%b%')", false, false, 1},
    {"NOT (I > 2 OR F < 0)", false, false, 2},
    {"I > 0 AND (F < 0 OR S LIKE '%a%') AND NOT (SM = 0)", false, false, 1},
    {"I + 1 > 3", false, false, 0},
    {"-I > 3", false, false, 0},
    {"I IS NULL OR S IS NULL", false, false, 2},
};

// One run of the case table: the language and index kind of the table, whether filters are added
// with the complement option, and whether the cursors open as a query source in physical order.
struct TSetting {
  const char* What;
  std::uint16_t Language;
  TIndexing Indexing;
  bool Complement;
  bool Physical;
};

class FilterCaseTest : public CursorFiltersTest, public ::testing::WithParamInterface<TSetting> {};

// Three answers are compared for each case: the tree evaluated on the stored records, the view of
// a table without indexes, and the view of an indexed table. The first is the yardstick, since it
// uses neither bitmaps nor indexes.
TEST_P(FilterCaseTest, IndexAnswersEqualRecordTestsAndThePlainEvaluation) {
  const TSetting& setting = GetParam();
  CreateTable("PLAIN", setting.Language, TIndexing::None);
  CreateTable("INDEXED", setting.Language, setting.Indexing);
  Fill("PLAIN");
  Fill("INDEXED");
  TDataCursor& plain = Open("PLAIN", setting.Physical);
  TDataCursor& indexed = Open("INDEXED", setting.Physical);
  for (const TFilterCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Text) + (c.CaseInsensitive ? " (case-insensitive)" : "") +
                 (c.NoPartial ? " (no partial)" : ""));
    // Both cursors get the same text and flags, so a difference in the results can come from
    // nothing but the indexes.
    TFilter* scanned = plain.AddFilter(nullptr, c.Text, nullptr, true, nullptr, false, setting.Complement,
                                       c.CaseInsensitive, c.NoPartial);
    TFilter* served = indexed.AddFilter(nullptr, c.Text, nullptr, true, nullptr, false, setting.Complement,
                                        c.CaseInsensitive, c.NoPartial);
    // Without indexes there is nothing to answer from, so each filter must be left to record
    // tests.
    EXPECT_EQ(scanned->OptimizeLevel(), 0);
    // The expected levels hold for this one combination: a language or another set of indexes may
    // leave more to the record tests.
    if (c.Level >= 0 && setting.Language == 0 && setting.Indexing == TIndexing::Ascending) {
      EXPECT_EQ(served->OptimizeLevel(), c.Level);
    }
    plain.ActivateFilter(scanned);
    indexed.ActivateFilter(served);
    // Reading the slots directly, this list is not affected by the filter just activated on the
    // same cursor.
    const std::vector<std::int32_t> evaluated = Evaluated(plain, *scanned);
    const std::vector<std::int32_t> byScan = ViewIds(plain);
    const std::vector<std::int32_t> byIndex = ViewIds(indexed);
    EXPECT_EQ(byScan, evaluated);
    EXPECT_EQ(byIndex, evaluated);
    EXPECT_EQ(indexed.GetRecordCount(), static_cast<std::int32_t>(evaluated.size()));
    // Active filters narrow the view together, so a filter left in place would mix into the next
    // case. The cases also outnumber the filters a cursor can hold.
    plain.DropFilter(scanned);
    indexed.DropFilter(served);
  }
}

// The Level column of the cases is checked under the first two settings; the others compare the
// selected records alone. The first column becomes the test's name and must stay distinct.
const TSetting kSettings[] = {
    {"language 0 ascending indexes", 0, TIndexing::Ascending, false, false},
    {"language 0 ascending indexes through complements", 0, TIndexing::Ascending, true, false},
    {"language 0 descending indexes", 0, TIndexing::Descending, false, false},
    {"language 0 descending indexes through complements", 0, TIndexing::Descending, true, true},
    {"Czech ascending indexes", 1029, TIndexing::Ascending, true, false},
    {"Czech descending indexes in physical order", 1029, TIndexing::Descending, true, true},
    {"English ascending indexes in physical order", 1033, TIndexing::Ascending, false, true},
};

INSTANTIATE_TEST_SUITE_P(Settings, FilterCaseTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return testing::CaseName(info.param.What); });

// ---------------------------------------------------------------------------------
// The walk along a filtered index

// Where a cursor stands after one move.
struct TStop {
  // What the move returned: the engine's code for reads, 1 or 0 for a key search that did or did
  // not match, and 0 for moves that return nothing.
  std::int32_t Code = 0;
  std::int32_t Record = 0;
  std::int32_t Number = 0;
  std::int32_t Position = 0;
  bool Bof = false;
  bool Eof = false;
  // Compares each member, so two cursors agree on a stop just when the code, the record, both
  // numbers and both end flags are the same.
  bool operator==(const TStop&) const = default;
  friend void PrintTo(const TStop& s, std::ostream* out) {
    *out << "{code " << s.Code << ", record " << s.Record << ", number " << s.Number << ", position " << s.Position
         << (s.Bof ? ", BOF" : "") << (s.Eof ? ", EOF" : "") << "}";
  }
};

// One filter on one active index. Bounded tells whether the cursor is expected to confine its walk
// to part of the index; the records and positions seen must be the same either way.
struct TWalkCase {
  const char* What;
  std::uint16_t Language;
  TIndexing Indexing;
  // The index the cursors are switched to before the filter is added.
  const char* Index;
  const char* Filter;
  // The walk keeps to the keys the filter's ranges leave on the index.
  bool Bounded;
  // A key range on I from 0 to 8 as well.
  bool WithRange = false;
  friend void PrintTo(const TWalkCase& w, std::ostream* out) { *out << w.What << ": " << w.Filter; }
};

// A filter that matches nothing, such as "I > 100" where the largest value is 12, still bounds the
// walk: an empty stretch of keys is a bound too. No bound is expected for a condition on a field
// that does not lead the active index, for "<>", or for a LIKE that opens with a wildcard.
const TWalkCase kWalkCases[] = {
    {"equal", 0, TIndexing::Ascending, "BY_I", "I = 5", true},
    {"above, open", 0, TIndexing::Ascending, "BY_I", "I > 3", true},
    {"from, closed", 0, TIndexing::Ascending, "BY_I", "I >= 3", true},
    {"below, open, with the NULLs' zero", 0, TIndexing::Ascending, "BY_I", "I < 3", true},
    {"up to, closed", 0, TIndexing::Ascending, "BY_I", "I <= 1", true},
    {"open below, closed above", 0, TIndexing::Ascending, "BY_I", "I > -2 AND I <= 8", true},
    {"between", 0, TIndexing::Ascending, "BY_I", "I BETWEEN 1 AND 5", true},
    {"a list", 0, TIndexing::Ascending, "BY_I", "I IN (-7, 8)", true},
    {"the NULLs", 0, TIndexing::Ascending, "BY_I", "I IS NULL", true},
    {"nothing", 0, TIndexing::Ascending, "BY_I", "I > 100", true},
    {"partial text", 0, TIndexing::Ascending, "BY_S", "S = 'ab*'", true},
    {"a range and a test", 0, TIndexing::Ascending, "BY_I", "I > 3 AND S LIKE '%b%'", true},
    {"either of two ranges", 0, TIndexing::Ascending, "BY_I", "I = -2 OR I = 12", true},
    {"a band of two wide ranges", 0, TIndexing::Ascending, "BY_I", "I >= 0 AND I <= 3", true},
    {"two ranges that do not meet", 0, TIndexing::Ascending, "BY_I", "I > 8 AND I < 0", true},
    {"a list inside a range", 0, TIndexing::Ascending, "BY_I", "I IN (-7, 3, 8) AND I > 0", true},
    {"the NULLs' zero and the NULLs", 0, TIndexing::Ascending, "BY_I", "I < 1 AND I IS NULL", true},
    {"inside a key range", 0, TIndexing::Ascending, "BY_I", "I > 3", true, true},
    {"across a key range's end", 0, TIndexing::Ascending, "BY_I", "I >= 5", true, true},
    {"outside a key range", 0, TIndexing::Ascending, "BY_I", "I > 8", true, true},
    {"descending, above", 0, TIndexing::Descending, "I_DOWN", "I > 3", true},
    {"descending, up to", 0, TIndexing::Descending, "I_DOWN", "I <= 1", true},
    {"first field of a compound key", 0, TIndexing::Compound, "I_S", "I >= 3", true},
    {"first field of a compound key, equal", 0, TIndexing::Compound, "I_S", "I = 5", true},
    {"text under a language, equal", 1029, TIndexing::Ascending, "BY_S", "S = 'ab'", true},
    {"text under a language, a partial left to the test", 1029, TIndexing::Ascending, "BY_S", "S = 'ch*'", false},
    {"text under a language, above", 1029, TIndexing::Ascending, "BY_S", "S > 'b'", true},
    {"text under a language, between", 1029, TIndexing::Ascending, "BY_S", "S BETWEEN 'a' AND 'c'", true},
    {"text under a language, a band", 1029, TIndexing::Ascending, "BY_S", "S > 'b' AND S <= 'hrad'", true},
    {"text under a language, compound", 1029, TIndexing::Compound, "S_I", "S < 'ch'", true},
    {"a test the index cannot answer", 0, TIndexing::Ascending, "BY_I", "S LIKE '%b%'", false},
    {"another index's range", 0, TIndexing::Ascending, "BY_I", "S = 'ab'", false},
    {"unequal", 0, TIndexing::Ascending, "BY_I", "I <> 5", false},
};

// Compares a cursor whose walk is confined to the keys its filter allows with one that visits each
// key of the index. Walk records the state after a fixed script of moves, and ExpectSameWalks sets
// the two recordings side by side.
class BoundedWalkTest : public CursorFiltersTest {
 protected:
  // Every move of the navigation, and where the cursor stands after it.
  static std::vector<TStop> Walk(TDataCursor& c) {
    std::vector<TStop> stops;
    std::vector<std::uint8_t> image(c.GetRecordSize());
    // The move is the argument of the call, so it has been made by the time the cursor's state is
    // read here.
    auto note = [&](std::int32_t code) {
      stops.push_back({code, c.CurrentRecordNumber(), c.GetRecordNumber(), c.Position(), c.IsBOF(), c.IsEOF()});
    };
    c.First();
    note(0);
    // The loop also notes the read that fails, with its code and end flags. The call after it
    // shows that another read past the end behaves alike in both cursors.
    for (std::int32_t code = 0; code == 0;) note(code = c.GetNextRecord(image.data()));
    note(c.GetNextRecord(image.data()));
    c.Last();
    note(0);
    for (std::int32_t code = 0; code == 0;) note(code = c.GetPriorRecord(image.data()));
    note(c.GetPriorRecord(image.data()));
    const std::int32_t count = c.GetRecordCount();
    // Covers numbers below the first, the first two, the middle, the last, one past it and far
    // beyond.
    for (std::int32_t n : {-1, 0, 1, 2, count / 2, count, count + 1, 100000}) {
      c.SetRecordNumber(n);
      note(0);
    }
    c.First();
    // The skips add up from wherever the last one ended: two short ones near the start, one far
    // past the end, one back, one far past the start, then forward again.
    for (std::int32_t n : {3, -2, 100000, -1, -100000, 1, 7}) {
      c.Skip(n);
      note(0);
    }
    // Nearest searches for keys of every part of the index, visible or not.
    for (const TValues& v : Rows(400)) {
      if (v.Id % 23 != 0) continue;
      std::vector<std::uint8_t> key = Image(c, v);
      note(c.FindKey(key.data(), false, 0, 0, true, nullptr) ? 1 : 0);
    }
    return stops;
  }

  static void ExpectSameWalks(TDataCursor& bounded, TDataCursor& everyKey) {
    // A walk begins with First, so earlier positions of the cursors do not matter.
    const std::vector<TStop> expected = Walk(everyKey);
    const std::vector<TStop> walked = Walk(bounded);
    // The count takes no change check: both cursors have had theirs now.
    EXPECT_EQ(bounded.GetRecordCount(), everyKey.GetRecordCount());
    // Views of different sizes give recordings of different lengths. Stopping here keeps the loop
    // below from reading past the shorter one.
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], expected[i]) << "move " << i;
  }
};

class FilteredWalkTest : public BoundedWalkTest, public ::testing::WithParamInterface<TWalkCase> {};

// Two cursors on the same table get the same index, range and filter and differ in the bounded
// walk setting alone.
TEST_P(FilteredWalkTest, KeepsPositionsEndsAndEntriesOfTheWalkOverEveryKey) {
  const TWalkCase& w = GetParam();
  CreateTable("T", w.Language, w.Indexing);
  // Enough records for the index to span many leaves.
  Fill("T", 3000);
  TDataCursor& bounded = Open("T");
  TDataCursor& everyKey = Open("T");
  // Switched off before the filter is activated, so that this cursor serves as the reference from
  // the start.
  everyKey.SetBoundedViewWalk(false);
  for (TDataCursor* c : {&bounded, &everyKey}) {
    c->SwitchIndexByName(w.Index);
    if (w.WithRange) {
      // Just one key field counts in the range, so the id of 0 in both images plays no part. The
      // ends 0 and 8 belong to the range.
      std::vector<std::uint8_t> low = Image(*c, {0, 0}), high = Image(*c, {0, 8});
      c->SetRange(low.data(), 1, high.data(), 1, false);
    }
    c->ActivateFilter(c->AddFilter(nullptr, w.Filter, nullptr, true, nullptr, false, true, false, false));
  }
  // Without this check a cursor that quietly fell back to visiting each key would pass the
  // comparison below.
  EXPECT_EQ(bounded.ViewBound() != nullptr, w.Bounded);
  EXPECT_EQ(everyKey.ViewBound(), nullptr);
  EXPECT_EQ(ViewIds(bounded), ViewIds(everyKey));
  ExpectSameWalks(bounded, everyKey);
}

INSTANTIATE_TEST_SUITE_P(Filters, FilteredWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return testing::CaseName(info.param.What); });

// The bounded cursor keeps its view record by record through its own inserts, changes
// and deletes; the cursor that walks every key finds the view anew after each. A change
// by a third cursor reaches both through the change check.
TEST_F(BoundedWalkTest, FollowsRecordsEnteringAndLeavingTheView) {
  CreateTable("T", 0, TIndexing::Ascending);
  Fill("T", 1500);
  TDataCursor& bounded = Open("T");
  TDataCursor& everyKey = Open("T");
  TDataCursor& other = Open("T");
  everyKey.SetBoundedViewWalk(false);
  for (TDataCursor* c : {&bounded, &everyKey}) {
    c->SwitchIndexByName("BY_I");
    // Of the values in the rows only 5 lies between 3 and 8, so at first the view holds one run of
    // equal keys.
    c->ActivateFilter(c->AddFilter(nullptr, "I > 3 AND I < 8", nullptr, true, nullptr, false, true, false, false));
  }
  ASSERT_NE(bounded.ViewBound(), nullptr);
  std::vector<std::uint8_t> image(bounded.GetRecordSize());
  auto changeI = [&](TDataCursor& c, std::int32_t to) {
    std::uint8_t value[kFieldValueSize] = {};
    fi::PutI32(value, to);
    c.PutField(fI, image.data(), false, value);
    c.ModifyRecord(image.data(), true, false);
  };

  Insert(bounded, {2001, 5, "new"});  // into the view
  Insert(bounded, {2002, 9, "new"});  // beyond its keys
  Insert(bounded, {2003, -7, "new"});  // before them
  ExpectSameWalks(bounded, everyKey);

  bounded.First();
  ASSERT_EQ(bounded.GetNextRecord(image.data()), 0);
  changeI(bounded, 12);  // leaves the view past its last key
  bounded.Last();
  ASSERT_EQ(bounded.GetPriorRecord(image.data()), 0);
  // 4 lies inside the open limit 3, so the record stays in the view but moves in front of the 5s.
  changeI(bounded, 4);  // moves to its first key
  ExpectSameWalks(bounded, everyKey);

  bounded.First();
  // The view still holds about 300 records here, so the hundredth lies inside it, away from both
  // ends.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bounded.GetNextRecord(image.data()), 0);
  bounded.DeleteRecord(image.data(), false);
  ExpectSameWalks(bounded, everyKey);

  // This cursor has no filter, so it can find record 2002, whose 9 hides it from the other two.
  ASSERT_TRUE(SeekId(other, 2002));
  ASSERT_EQ(other.GetCurrentRecord(image.data(), false), 0);
  changeI(other, 6);  // joins the view from outside it
  // The bound must outlast a change made through another cursor; otherwise the comparison would no
  // longer test a bounded walk.
  ASSERT_NE(bounded.ViewBound(), nullptr);
  ExpectSameWalks(bounded, everyKey);
  const std::vector<std::int32_t> ids = ViewIds(bounded);
  // Exactly once: a record that joins the view late must neither be missed nor be entered twice.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 2002), 1);
}

// ---------------------------------------------------------------------------------
// Particular answers

class CursorFilterTest : public CursorFiltersTest {
 protected:
  // Five rows small enough to work out each answer by hand. Row 4 has NULL in I, S and F, and the
  // spellings of "summer" tell case-sensitive results from folded ones.
  void SetUp() override {
    CursorFiltersTest::SetUp();
    CreateTable("T", 0, TIndexing::Ascending);
    TDataCursor& c = Open("T");
    Insert(c, {1, 4, "Summer", 1.5});
    Insert(c, {2, 5, "sun", -1.0});
    Insert(c, {3, 6, "SUMMER", 0.0});
    Insert(c, {4, std::nullopt, nullptr, std::nullopt});
    Insert(c, {5, -3, "abc", 2.0});
  }

  std::vector<std::int32_t> Filtered(const std::string& text, bool caseInsensitive = false) {
    // The cursor that SetUp opened.
    TDataCursor& c = *cursors_.front();
    TFilter* f = c.AddFilter(nullptr, text, nullptr, true, nullptr, false, true, caseInsensitive, false);
    c.ActivateFilter(f);
    std::vector<std::int32_t> ids = ViewIds(c);
    // Dropping the filter brings the full view back, so calls do not influence each other.
    c.DropFilter(f);
    return ids;
  }
};

// "5 < I" must be read as "I > 5", which leaves the 6 of record 3. Swapping the operands without
// turning the operator round would select records 1, 4 and 5 instead.
TEST_F(CursorFilterTest, AConstantOnTheLeftIsMirrored) {
  EXPECT_EQ(Filtered("5 < I"), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(Filtered("5 >= I"), (std::vector<std::int32_t>{1, 2, 4, 5}));  // the NULL's zero too
  EXPECT_EQ(Filtered("NOT (I > 5)"), (std::vector<std::int32_t>{1, 2, 4, 5}));
}

// A test against NULL finds the missing values, while an ordinary comparison takes a NULL as zero
// or empty text. So record 4 passes "I > -4" but not "I > 0". For "S < 'a'" it joins "Summer" and
// "SUMMER", whose capitals sort before small letters without a language.
TEST_F(CursorFilterTest, NullTestsAndComparisonsOfNulls) {
  EXPECT_EQ(Filtered("I = NULL"), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(Filtered("I <> NULL"), (std::vector<std::int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(Filtered("I > -4"), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Filtered("I > 0"), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Filtered("S < 'a'"), (std::vector<std::int32_t>{1, 3, 4}));
}

TEST_F(CursorFilterTest, PartialAndCaseInsensitiveComparisons) {
  EXPECT_EQ(Filtered("S = 'Su*'"), (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Filtered("S = 'su*'", true), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(Filtered("S = 'summer'", true), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Filtered("S LIKE 'SU%'"), (std::vector<std::int32_t>{3}));
  EXPECT_EQ(Filtered("UPPER(S) = 'SUMMER'"), (std::vector<std::int32_t>{1, 3}));
  // UPPER yields capitals, which a text in small letters cannot equal in a case-sensitive
  // comparison.
  EXPECT_EQ(Filtered("UPPER(S) = 'summer'"), (std::vector<std::int32_t>{}));
}

TEST_F(CursorFilterTest, TextErrorsReadAsFilterErrorsOfTheTable) {
  TDataCursor& c = *cursors_.front();
  // Returns the text of the error, or "no error" when the filter is accepted; that text contains
  // none of the phrases searched for, so the check fails then too.
  auto message = [&](const std::string& text) {
    try {
      c.AddFilter(nullptr, text, nullptr, true, nullptr, false, true, false, false);
    } catch (const EVellumEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), kErrFilter);
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message("").find("Filter error for table 'T.DAT' - filter expression is empty"), std::string::npos)
      << message("");
  EXPECT_NE(message("I + 1").find("filter expression must be a boolean expression"), std::string::npos);
  EXPECT_NE(message("NOSUCH = 1").find("Filter error for table 'T.DAT' - "), std::string::npos)
      << message("NOSUCH = 1");
  // A filter whose text is refused leaves nothing behind in the cursor.
  EXPECT_EQ(c.FilterCount(), 0);
}

// A filter belongs to the cursor that made it. Another cursor refuses it, and replacing the tree
// is refused as well while the filter is inactive.
TEST_F(CursorFilterTest, UnknownFiltersAndTheSixtyFifthFilterAreRefused) {
  TDataCursor& c = *cursors_.front();
  TDataCursor& other = Open("T");
  TFilter* foreign = other.AddFilter(nullptr, "I > 0", nullptr, true, nullptr, false, true, false, false);
  EXPECT_EQ(RaisedCode([&] { c.ActivateFilter(foreign); }), kErrFilterHandle);
  EXPECT_EQ(RaisedCode([&] { c.DropFilter(foreign); }), kErrFilterHandle);
  TFilter* inactive = c.AddFilter(nullptr, "I > 0", nullptr, true, nullptr, false, true, false, false);
  TExpToken* tree = GetExpToken();
  EXPECT_EQ(RaisedCode([&] { c.ReplaceFilterTree(tree, inactive); }), kErrFilterHandle);
  // The refused call did not take the tree over, so it is still the test's to give back.
  PutExpToken(tree);
  // Starts at 1 because the inactive filter above already takes one place. After the loop the
  // cursor is full and one more is refused.
  for (std::int32_t i = 1; i < TDataCursor::kMaxFilters; ++i)
    c.AddFilter(nullptr, "I > 0", nullptr, true, nullptr, false, true, false, false);
  EXPECT_EQ(RaisedCode([&] { c.AddFilter(nullptr, "I > 0", nullptr, true, nullptr, false, true, false, false); }),
            kErrTooManyFilters);
}

// Counts the records the callback is asked about and lets through those with an even id.
struct TCallbackLog {
  // Needed to read the id from the image, since the callback receives only the user data and the
  // record.
  TDataCursor* Cursor = nullptr;
  std::vector<std::int32_t> Asked;
};

// The user data is the pointer given to AddFilter with the callback. Each call is logged before
// the answer, so Asked also holds the records that are turned away.
bool EvenIds(void* userData, const std::uint8_t* image, std::int32_t) {
  auto& log = *static_cast<TCallbackLog*>(userData);
  bool isNull = false;
  std::uint8_t value[kFieldValueSize] = {};
  log.Cursor->GetField(fId, image, isNull, value);
  const std::int32_t id = fi::GetI32(value);
  log.Asked.push_back(id);
  return id % 2 == 0;
}

TEST_F(CursorFilterTest, ACallbackAfterAnExpressionIsAskedOnlyAboutTheRecordsThatPassIt) {
  TDataCursor& c = *cursors_.front();
  TCallbackLog log;
  log.Cursor = &c;
  // Added first, yet marked to stay behind the other filters, so the expression added next takes
  // position 0.
  TFilter* callback = c.AddFilter(&log, {}, nullptr, false, &EvenIds, true, true, false, false);
  TFilter* expression = c.AddFilter(nullptr, "I >= 5", nullptr, true, nullptr, false, true, false, false);
  ASSERT_EQ(c.FilterAt(0), expression);  // the filters after others stay behind
  c.ActivateFilter(expression);
  c.ActivateFilter(callback);
  // The order in which records are put to the callback is not part of the test.
  std::sort(log.Asked.begin(), log.Asked.end());
  EXPECT_EQ(log.Asked, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2}));
  // Without the expression the callback judges every record.
  c.DeactivateFilter(expression);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2, 4}));
  // A null filter stands for the cursor's whole set: here both are switched on again, and further
  // down DeactivateFilter uses it to switch off what is left.
  c.ActivateFilter(nullptr);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2}));
  c.DropFilter(expression);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2, 4}));
  c.DeactivateFilter(nullptr);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(CursorFilterTest, ReplacingTheTreeOfAnActiveFilterRebuildsItsRecords) {
  TDataCursor& c = *cursors_.front();
  TFilter* f = c.AddFilter(nullptr, "I > 4", nullptr, true, nullptr, false, true, false, false);
  c.ActivateFilter(f);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2, 3}));
  // The donor is never activated; it serves to turn the text into a tree. A copy is handed over,
  // so each filter keeps a tree of its own.
  TFilter* donor = c.AddFilter(nullptr, "F <= 0", nullptr, false, nullptr, false, true, false, false);
  c.ReplaceFilterTree(CopyExpressionTree(donor->Tree()), f);
  // Records 2 and 3 have -1.0 and 0.0 in F, and the NULL of record 4 counts as zero. The view
  // changes without the filter being activated again.
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2, 3, 4}));
  c.DropFilter(f);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// The clone takes over both filters along with which of them is active. Had "I = 5" become active
// in the clone, its view would shrink to record 2.
TEST_F(CursorFilterTest, ACloneSeesTheSameRecords) {
  TDataCursor& c = *cursors_.front();
  TFilter* f = c.AddFilter(nullptr, "S = 'su*'", nullptr, true, nullptr, false, true, true, false);
  c.AddFilter(nullptr, "I = 5", nullptr, true, nullptr, false, true, false, false);  // stays inactive
  c.ActivateFilter(f);
  // The caller owns the clone, which is destroyed at the end of the test, before the fixture's
  // cursors.
  std::unique_ptr<TDataCursor> clone(c.Clone());
  EXPECT_EQ(clone->FilterCount(), 2);
  EXPECT_EQ(ViewIds(*clone), ViewIds(c));
  EXPECT_EQ(ViewIds(*clone), (std::vector<std::int32_t>{1, 2, 3}));
}

// ---------------------------------------------------------------------------------
// Record changes while filtered

class FilterChangeTest : public CursorFiltersTest, public ::testing::WithParamInterface<bool> {};

// One filter can be answered from an index and the other has to test records, so a changed record
// must be judged anew by both ways. At the start the view holds records 6, 12 and 18.
TEST_P(FilterChangeTest, TheViewFollowsInsertsChangesAndDeletes) {
  const bool physical = GetParam();
  CreateTable("T", 0, TIndexing::Ascending);
  TDataCursor& c = Open("T", physical);
  for (std::int32_t id = 1; id <= 20; ++id) Insert(c, {id, id % 7, id % 3 == 0 ? "ab" : "xy"});
  TFilter* served = c.AddFilter(nullptr, "I > 3", nullptr, true, nullptr, false, true, false, false);
  TFilter* tested = c.AddFilter(nullptr, "S LIKE '%b'", nullptr, true, nullptr, false, true, false, false);
  c.ActivateFilter(served);
  c.ActivateFilter(tested);
  // Works the expected view out afresh from the stored records, so it can be called after each
  // step. The intersection needs sorted lists, which Evaluated returns. It moves the cursor, so
  // steps that need a position go back to First.
  auto check = [&] {
    // What the view holds equals the two trees evaluated on every record now.
    std::vector<std::int32_t> a = Evaluated(c, *served), b = Evaluated(c, *tested), both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    EXPECT_EQ(ViewIds(c), both);
    EXPECT_EQ(c.GetRecordCount(), static_cast<std::int32_t>(both.size()));
  };
  check();
  Insert(c, {21, 6, "cb"});  // passes both
  Insert(c, {22, 1, "cb"});  // fails the index-served one
  Insert(c, {23, 6, "cd"});  // fails the tested one
  check();
  const std::vector<std::int32_t> afterInserts = ViewIds(c);
  EXPECT_EQ(std::count(afterInserts.begin(), afterInserts.end(), 21), 1);

  auto modify = [&](std::int32_t id, const TValues& now) {
    c.DeactivateFilter(nullptr);
    ASSERT_TRUE(SeekId(c, id));
    std::vector<std::uint8_t> image = Image(c, now);
    c.ModifyRecord(image.data(), true, false);
    c.ActivateFilter(nullptr);
  };
  modify(21, {21, 2, "cb"});  // leaves the view
  modify(22, {22, 9, "zb"});  // joins it
  check();

  // Changes while the filters stay active, on a record of the view.
  c.First();
  std::vector<std::uint8_t> image(c.GetRecordSize());
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  const std::int32_t first = IdOf(c, image.data());
  std::vector<std::uint8_t> changed = Image(c, {first, 0, "ab"});
  c.ModifyRecord(changed.data(), true, false);
  check();
  const std::vector<std::int32_t> afterChange = ViewIds(c);
  EXPECT_EQ(std::count(afterChange.begin(), afterChange.end(), first), 0);
  c.First();
  ASSERT_EQ(c.GetNextRecord(image.data()), 0);
  // The record that led the view has just left it, so this deletes the one that followed.
  c.DeleteRecord(image.data(), false);
  check();
  Insert(c, {24, 5, "qb"});
  check();
}

INSTANTIATE_TEST_SUITE_P(Orders, FilterChangeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "physical" : "by_index"; });

TEST_F(CursorFiltersTest, AnInsertShowsOnlyInsideTheRangeAndThroughEveryFilter) {
  CreateTable("T", 0, TIndexing::Ascending);
  TDataCursor& c = Open("T");
  for (std::int32_t id = 1; id <= 10; ++id) Insert(c, {id, id, "ab"});
  c.SwitchIndexByName("BY_I");
  std::vector<std::uint8_t> low = Image(c, {0, 3}), high = Image(c, {0, 8});
  c.SetRange(low.data(), 1, high.data(), 1, false);
  TFilter* f = c.AddFilter(nullptr, "S = 'ab'", nullptr, true, nullptr, false, true, false, false);
  c.ActivateFilter(f);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8}));
  Insert(c, {11, 5, "ab"});  // inside, passes
  Insert(c, {12, 9, "ab"});  // outside the range
  Insert(c, {13, 4, "cd"});  // inside, fails
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{3, 4, 5, 6, 7, 8, 11}));
}

TEST_F(CursorFiltersTest, AMemoIsReadWholeForItsTest) {
  CreateTable("M", 0, TIndexing::None, true);
  TDataCursor& c = Open("M");
  // With blocks of 512 bytes this filler alone spans several blocks and puts the searched word at
  // offset 3000. A test that read only the beginning of the memo would find nothing.
  const std::string long1(3000, 'x');
  for (std::int32_t id = 1; id <= 6; ++id) {
    std::vector<std::uint8_t> image = Image(c, {id});
    // Record 5 gets no memo and is the one that the NULL test at the end must select.
    if (id != 5) {
      ASSERT_EQ(c.OpenBlob(fM, image.data(), kBlobWrite, false, 1), 0);
      const std::string text = long1 + (id % 2 == 0 ? "Needle" : "hay") + std::to_string(id);
      ASSERT_EQ(c.WriteBlob(fM, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    }
    c.InsertRecord(image.data(), false);
  }
  TFilter* f = c.AddFilter(nullptr, "LOWER(M) LIKE '%needle%'", nullptr, true, nullptr, false, true, false, false);
  c.ActivateFilter(f);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{2, 4, 6}));
  // Testing the memos opened them for reading; none of those buffers may remain, or a long scan
  // would run into the limit on open BLOBs.
  EXPECT_EQ(c.OpenBlobCount(), 0);
  TFilter* empty = c.AddFilter(nullptr, "M IS NULL", nullptr, true, nullptr, false, true, false, false);
  c.DeactivateFilter(f);
  c.ActivateFilter(empty);
  EXPECT_EQ(ViewIds(c), (std::vector<std::int32_t>{5}));
}

}  // namespace
}  // namespace vellum
