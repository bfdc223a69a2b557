// Text comparison and LIKE: Czech (ICU collation over code page 1250) against language
// 0 (bytes) on short keys, and LIKE with a leading "%" over 4 KB texts, with SQLite's
// LIKE on the same texts as the peer.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "support/collation.h"
#include "support/match_like.h"

namespace {

// Short keys of the kind an index holds: Czech words in code page 1250.
std::vector<std::string> ShortKeys() {
  // A hex escape takes in every hex digit after it, so "\xE8" and "a" are separate literals:
  // joined, they would read as the single escape \xE8a, too large for a char.
  static const char* const syllables[] = {"ce", "na", "\xE8" "a", "s", "d\xF9", "m", "hra", "d", "cha",
                                          "ta", "i", "van", "\x9E" "e", "\xF8" "i", "p\xE1", "ko"};
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 1024; ++i) {
    std::string key;
    // Two to five syllables for each key. The seed is fixed, so all three comparisons run over the
    // same 1024 keys.
    int parts = 2 + static_cast<int>(random() % 4);
    for (int p = 0; p < parts; ++p) key += syllables[random() % (sizeof(syllables) / sizeof(syllables[0]))];
    keys.push_back(key);
  }
  return keys;
}

void CompareKeys(benchmark::State& state, std::uint16_t language, bool caseInsensitive) {
  std::vector<std::string> keys = ShortKeys();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& a = keys[i & 1023];
    // The mask wraps the index at 1024 keys, a power of two. The partner's index differs from i by
    // 6i + 3, which is odd, so a key is never paired with its own slot: i = 0 pairs 0 with 3, i =
    // 1 pairs 1 with 10, i = 1023 pairs 1023 with 1020.
    const std::string& b = keys[(i * 7 + 3) & 1023];
    benchmark::DoNotOptimize(vellum::CompareStrings(language, 0, a.c_str(), b.c_str(), 0, caseInsensitive));
    ++i;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_CompareLanguageZero(benchmark::State& state) { CompareKeys(state, 0, false); }
void BM_CompareCzech(benchmark::State& state) { CompareKeys(state, 1029, false); }
void BM_CompareCzechCaseInsensitive(benchmark::State& state) { CompareKeys(state, 1029, true); }
BENCHMARK(BM_CompareLanguageZero);
BENCHMARK(BM_CompareCzech);
BENCHMARK(BM_CompareCzechCaseInsensitive);

// 4 KB of text with the searched word at its end.
std::string LongText() {
  std::mt19937 random(11);
  std::string text;
  while (text.size() < 4090) text += static_cast<char>('a' + random() % 26);
  // The filler is 4090 letters without a space and the ending adds 7 characters, 4097 bytes in
  // all.
  return text + " kordal";
}

// SQLite's LIKE on the same text and pattern, in nanoseconds per match.
double SqliteLikeNanoseconds(const std::string& text, const char* pattern) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT ?1 LIKE ?2", -1, &statement, nullptr);
  // SQLITE_STATIC makes no copy, so text and pattern must outlive the statement. Bindings survive
  // sqlite3_reset, so binding once serves all the runs.
  sqlite3_bind_text(statement, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
  sqlite3_bind_text(statement, 2, pattern, -1, SQLITE_STATIC);
  const int runs = 2000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    sqlite3_step(statement);
    benchmark::DoNotOptimize(sqlite3_column_int(statement, 0));
    // Without the reset the next step would finish the statement instead of evaluating LIKE again.
    // The measured time therefore holds the step and reset as well as the match.
    sqlite3_reset(statement);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return std::chrono::duration<double, std::nano>(elapsed).count() / runs;
}

void MatchLong(benchmark::State& state, std::uint16_t language) {
  const std::string text = LongText();
  const char* pattern = "%kordal";
  // The peer is timed before our clock starts, so its 2000 runs stay out of our mean.
  double peer = SqliteLikeNanoseconds(text, pattern);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(vellum::MatchLike(language, 0, text.c_str(), pattern));
  double ours = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["sqlite_ns"] = peer;
  // Below 1 our match is the faster: 500 ns against 1000 ns gives 0.5.
  state.counters["ours_per_sqlite"] = ours / peer;
  state.SetLabel("in memory on both sides, mean of the runs");
}

void BM_MatchLikeLanguageZero(benchmark::State& state) { MatchLong(state, 0); }
void BM_MatchLikeCzech(benchmark::State& state) { MatchLong(state, 1029); }
BENCHMARK(BM_MatchLikeLanguageZero);
BENCHMARK(BM_MatchLikeCzech);

}  // namespace

BENCHMARK_MAIN();
