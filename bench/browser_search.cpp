// The browser's simple search on the large sample database (kordal_sample --large
// 10000, section 4: all issues and categories, 10,000 records), timed in the program's
// own code path on Qt's offscreen platform: from the click of the search button to the
// count, the marker and the current record of its result (the main window's
// but_najitClick, its filter on the query, the count and the record shown). Goal:
// under 100 ms. Between two searches the search filter is cleared, untimed; the time
// column is the search's alone.
//
// Peer: SQLite over the same 10,000 rows in a file of the same folder, the statement
// SELECT COUNT(*) ... WHERE lower(name) LIKE '%w%' OR lower(otazka) LIKE '%w%' OR
// lower(odpoved) LIKE '%w%' and the first row of the result, prepared once. Both only
// read (journal and synchronous play no part); the ratio is our time / SQLite's.
//   hits     "windows": a word found in many records
//   czech    "POČÍTAČ": Czech capitals, lower-cased under the session's language
//   none     "xqzw": no record; the message box (answered at once) and the reset
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/klapka.h"
#include "bench/browser_fixture.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"

namespace {

using Clock = std::chrono::steady_clock;
using kordal::bench::Browser;

// The peer's count of the records whose name, otazka or odpoved holds the word.
class TPeerSearch {
 public:
  TPeerSearch() {
    sqlite3_prepare_v2(Browser().Peer(),
                       "SELECT COUNT(*) FROM t WHERE lower(name) LIKE ?1 OR lower(otazka) LIKE ?2 OR "
                       "lower(odpoved) LIKE ?3",
                       -1, &count_, nullptr);
  }
  ~TPeerSearch() { sqlite3_finalize(count_); }
  // The time of one SQLite search for the lower-cased word.
  Clock::duration Search(const std::string& lowered) {
    const Clock::time_point start = Clock::now();
    const std::string pattern = "%" + lowered + "%";
    sqlite3_reset(count_);
    for (int i = 1; i <= 3; ++i) sqlite3_bind_text(count_, i, pattern.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(count_) != SQLITE_ROW) std::abort();
    count_found_ = sqlite3_column_int(count_, 0);
    return Clock::now() - start;
  }
  int Count() const { return count_found_; }

 private:
  sqlite3_stmt* count_ = nullptr;
  int count_found_ = 0;
};

// word: as typed; lowered: as SQLite's peer gets it (its lower() knows A to Z only).
void SimpleSearch(benchmark::State& state, const std::string& word, const std::string& lowered) {
  Browser();
  TPeerSearch peerSearch;
  Clock::duration ours{}, peer{};
  int found = 0;
  for (auto _ : state) {
    kordal::Form1->but_zrusitClick(kordal::Form1->but_zrusit);
    kordal::Form1->Edit1->SetText(word);
    const Clock::time_point start = Clock::now();
    classlib::SimulateClick(kordal::Form1->but_najit, 3, 3);
    const Clock::duration searched = Clock::now() - start;
    ours += searched;
    state.SetIterationTime(std::chrono::duration<double>(searched).count());
    found = std::stoi(kordal::Form1->Label5->Caption());
    peer += peerSearch.Search(lowered);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_per_search"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["sqlite_ms"] = std::chrono::duration<double, std::milli>(peer).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(peer).count();
  state.counters["found"] = found;
  state.counters["sqlite_found"] = peerSearch.Count();
}

void BM_SimpleSearchHits(benchmark::State& state) { SimpleSearch(state, "Windows", "windows"); }
// "POČÍTAČ" and "počítač" in code page 1250.
void BM_SimpleSearchCzech(benchmark::State& state) {
  SimpleSearch(state, "PO\xC8\xCDTA\xC8", "po\xE8\xEDta\xE8");
}
void BM_SimpleSearchNone(benchmark::State& state) { SimpleSearch(state, "xqzw", "xqzw"); }

BENCHMARK(BM_SimpleSearchHits)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_SimpleSearchCzech)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_SimpleSearchNone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kordal::bench::RunBenchmarks(argc, argv); }
