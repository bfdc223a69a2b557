// Filter evaluation: a numeric and LIKE condition over a million fake rows, and the
// browser's search filter (three LOWER(x) LIKE "%word%" terms joined by OR) over 4 KB
// memo texts, each against SQLite running the same condition over the same rows. Also
// counts the heap allocations that one evaluation takes: node get and put take none.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_engine.h"
#include "expressions/expression_tree.h"
#include "support/engine_heap.h"
#include "support/support_library.h"
#include "tests/expressions/filter_harness.h"

namespace {

std::atomic<std::int64_t> newCalls{0};

}  // namespace

// Every C++ allocation of the process is counted. GCC cannot see that the replaced
// operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  newCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vellum;

struct TEngine {
  TEngine() {
    RegisterExpressionEngine();
    StartSupportLibrary();
  }
  ~TEngine() { StopSupportLibrary(); }
};

// ---- A million rows of a price and a name ----------------------------------------

struct TPriceRow {
  double price;
  char name[21];
};

const std::vector<TPriceRow>& PriceRows() {
  static const std::vector<TPriceRow> rows = [] {
    std::mt19937 random(5);
    std::vector<TPriceRow> v(1'000'000);
    for (TPriceRow& row : v) {
      row.price = static_cast<double>(random() % 10000) / 100.0;
      int length = 3 + static_cast<int>(random() % 15);
      for (int i = 0; i < length; ++i) row.name[i] = static_cast<char>('a' + random() % 6);
      row.name[length] = 0;
    }
    return v;
  }();
  return rows;
}

void PriceRowValue(void*, void* record, TExpToken* result) {
  const auto* row = static_cast<const TPriceRow*>(record);
  if (result->FieldNo == 1) {
    result->SetValue<double>(row->price);
  } else {
    result->SetSize(21);
    std::memcpy(result->Value, row->name, 21);
  }
  result->IsNull = false;
}

TFakeTable PriceTable() {
  return TFakeTable({{"Price", fldFloat, fldstNone, 8, 0}, {"Name", fldString, fldstNone, 21, 0}});
}

// The filter checked and prepared as the table engine does it.
TExpToken* PrepareFilter(TFakeTable& table, const char* text, std::uint16_t language, TFilterOptions options = {}) {
  TFilterHarness harness(table, language);
  return harness.Prepare(text, options);
}

bool Passes(const TExpToken* filter, void* record, std::uint16_t language, TColumnValueCallback callback) {
  TExpToken* value = EvaluateExpression(filter, record, nullptr, language, 0, callback);
  bool passes = value->GetValue<std::uint16_t>() != 0;
  PutExpToken(value);
  return passes;
}

// Heap allocations per evaluation: C++ allocations, and the engine heap's reallocations
// and releases (its compaction counter counts them; a fresh block of an empty buffer
// only ever follows a release).
void CountAllocations(benchmark::State& state, const TExpToken* filter, const std::vector<void*>& records,
                      std::uint16_t language, TColumnValueCallback callback) {
  std::int64_t news = 0, engine = 0;
  const int runs = 1000;
  for (int i = 0; i < runs; ++i) {
    std::int64_t n0 = newCalls.load();
    std::uint32_t e0 = EngineHeapCompactionCounter();
    Passes(filter, records[static_cast<std::size_t>(i) % records.size()], language, callback);
    news += newCalls.load() - n0;
    engine += (EngineHeapCompactionCounter() + 1020 - e0) % 1020;
  }
  state.counters["new_per_eval"] = static_cast<double>(news) / runs;
  state.counters["heap_ops_per_eval"] = static_cast<double>(engine) / runs;
}

// SQLite's time per row for the query over rows already in its table.
// The best of as many runs as the filter's side makes (kRuns).
constexpr int kRuns = 3;
double SqliteNanosecondsPerRow(sqlite3* db, const char* query, std::int64_t rows, std::int64_t& count) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    sqlite3_step(statement);
    count = sqlite3_column_int64(statement, 0);
    best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  return best / static_cast<double>(rows);
}

// Runs the filter over the rows, checks that it passes as many as SQLite's query and
// reports the time per row against SQLite's and the allocations per evaluation.
template <class Row>
void MeasureFilter(benchmark::State& state, const TExpToken* filter, const std::vector<Row>& rows,
                   std::uint16_t language, TColumnValueCallback callback, double peer, std::int64_t sqliteCount) {
  std::int64_t passed = 0, evaluated = 0;
  double best = 1e300;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    passed = 0;
    for (const Row& row : rows)
      passed += Passes(filter, const_cast<Row*>(&row), language, callback) ? 1 : 0;
    evaluated += static_cast<std::int64_t>(rows.size());
    best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  const double ours = best / static_cast<double>(rows.size());
  if (passed != sqliteCount) state.SkipWithError("the engine and SQLite select different rows");
  state.SetItemsProcessed(evaluated);
  state.counters["passed"] = static_cast<double>(passed);
  state.counters["sqlite_ns_per_row"] = peer;
  state.counters["ours_per_sqlite"] = ours / peer;
  state.SetLabel("in memory on both sides, best of " + std::to_string(kRuns));
  std::vector<void*> records;
  for (int i = 0; i < 64; ++i) records.push_back(const_cast<Row*>(&rows[static_cast<std::size_t>(i)]));
  CountAllocations(state, filter, records, language, callback);
}

void BM_PriceAndLikeFilter(benchmark::State& state) {
  TEngine engine;
  const std::vector<TPriceRow>& rows = PriceRows();
  TFakeTable table = PriceTable();
  TExpTreeHolder filter(PrepareFilter(table, "(Price * 2 + 1 > 100) AND (Name LIKE '%ab%')", 0));

  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE t(price REAL, name TEXT); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &insert, nullptr);
  for (const TPriceRow& row : rows) {
    sqlite3_bind_double(insert, 1, row.price);
    sqlite3_bind_text(insert, 2, row.name, -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::int64_t sqliteCount = 0;
  // GLOB is SQLite's case-sensitive LIKE, as the engine's LIKE is.
  double peer = SqliteNanosecondsPerRow(db, "SELECT count(*) FROM t WHERE (price * 2 + 1 > 100) AND (name GLOB '*ab*')",
                                        1'000'000, sqliteCount);
  sqlite3_close(db);

  MeasureFilter(state, filter.Get(), rows, 0, PriceRowValue, peer, sqliteCount);
}
BENCHMARK(BM_PriceAndLikeFilter)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// ---- The browser's search over questions and answers -----------------------------

struct TQuestionRow {
  std::string name, otazka, odpoved;
};

// Titles and 4 KB questions and answers of words; one record in 20 holds the searched
// word, in its answer, near the end.
const std::vector<TQuestionRow>& QuestionRows() {
  static const std::vector<TQuestionRow> rows = [] {
    static const char* const words[] = {"Program", "soubor",  "disk",     "Okno",    "tisk",
                                        "modem",   "pamet",   "zvuk",     "Karta",   "sit",
                                        "hra",     "Ovladac", "jednotka", "adresar", "klavesnice"};
    std::mt19937 random(9);
    auto text = [&](std::size_t bytes) {
      std::string t;
      while (t.size() < bytes) t += std::string(words[random() % 15]) + " ";
      return t;
    };
    std::vector<TQuestionRow> v(2000);
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i].name = text(40);
      v[i].otazka = text(4096);
      v[i].odpoved = text(4096);
      if (i % 20 == 0) v[i].odpoved.replace(4000, 7, "Windows");
    }
    return v;
  }();
  return rows;
}

void QuestionRowValue(void*, void* record, TExpToken* result) {
  const auto* row = static_cast<const TQuestionRow*>(record);
  const std::string& value = result->FieldNo == 1 ? row->name : (result->FieldNo == 2 ? row->otazka : row->odpoved);
  std::int32_t size = result->FieldNo == 1 ? 61 : static_cast<std::int32_t>(value.size()) + 1;
  result->SetSize(size);
  std::memset(result->Value, 0, static_cast<std::size_t>(size));
  std::memcpy(result->Value, value.data(), value.size() < static_cast<std::size_t>(size) ? value.size() : 60);
  result->IsNull = false;
}

void SearchFilter(benchmark::State& state, std::uint16_t language) {
  TEngine engine;
  const std::vector<TQuestionRow>& rows = QuestionRows();
  TFakeTable table({{"name", fldString, fldstNone, 61, 0},
                    {"otazka", fldBlob, fldstMemo, 10, 0},
                    {"odpoved", fldBlob, fldstMemo, 10, 0}});
  const char* text =
      "LOWER(name) LIKE \"%windows%\" OR LOWER(otazka) LIKE \"%windows%\" OR LOWER(odpoved) LIKE \"%windows%\"";
  TExpTreeHolder filter(PrepareFilter(table, text, language, {true, false}));

  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE q(name TEXT, otazka TEXT, odpoved TEXT); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO q VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  for (const TQuestionRow& row : rows) {
    sqlite3_bind_text(insert, 1, row.name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, row.otazka.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, row.odpoved.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::int64_t sqliteCount = 0;
  double peer = SqliteNanosecondsPerRow(db,
                                        "SELECT count(*) FROM q WHERE lower(name) LIKE '%windows%' OR lower(otazka) "
                                        "LIKE '%windows%' OR lower(odpoved) LIKE '%windows%'",
                                        static_cast<std::int64_t>(rows.size()), sqliteCount);
  sqlite3_close(db);

  MeasureFilter(state, filter.Get(), rows, language, QuestionRowValue, peer, sqliteCount);
}

void BM_SearchFilterLanguageZero(benchmark::State& state) { SearchFilter(state, 0); }
void BM_SearchFilterCzech(benchmark::State& state) { SearchFilter(state, 1029); }
BENCHMARK(BM_SearchFilterLanguageZero)->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_SearchFilterCzech)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// ---- Node get and put alone --------------------------------------------------------

void BM_NodeGetPut(benchmark::State& state) {
  TEngine engine;
  TExpToken* warm = GetExpToken();
  PutExpToken(warm);
  std::int64_t n0 = newCalls.load();
  std::uint32_t e0 = EngineHeapCompactionCounter();
  for (auto _ : state) {
    TExpToken* node = GetExpToken();
    benchmark::DoNotOptimize(node);
    PutExpToken(node);
  }
  state.counters["new_calls"] = static_cast<double>(newCalls.load() - n0);
  state.counters["heap_ops"] = static_cast<double>((EngineHeapCompactionCounter() + 1020 - e0) % 1020);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NodeGetPut);

}  // namespace

BENCHMARK_MAIN();
