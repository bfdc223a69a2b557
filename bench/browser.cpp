// The browser's main window over the 10,000-record database, offscreen: the time from
// a click on a category switch to the grid's count showing the new result, through the
// program's own code (the switch, the statement, the query's opening, the count, the
// record shown). Goal: under 30 ms. The click toggles category 1, so the runs
// alternate between categories 2 to 8 and all eight.
//
// Peer: SQLite over the same rows counts the same condition, the statement prepared
// anew each time as every click gives the query a new text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "app/prepinac.h"
#include "bench/browser_fixture.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"

namespace {

using kordal::bench::Browser;

void BM_SwitchClickToCount(benchmark::State& state) {
  Browser();
  kordal::TForm1* form = kordal::Form1;
  int shown = 0;
  for (auto _ : state) {
    classlib::SimulateClick(form->CheckBox3, 3, 3);
    shown = std::stoi(form->Label5->Caption());
    benchmark::DoNotOptimize(shown);
  }
  state.counters["count"] = shown;
}
BENCHMARK(BM_SwitchClickToCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SqliteCountSameCondition(benchmark::State& state) {
  sqlite3* db = Browser().Peer();
  std::string issues;
  for (const char* prefix : {"1/", "2/", "3/", "4/", "5/", "6/", "7/", "8/", "9/", "10", "11", "12"})
    issues += std::string(issues.empty() ? "" : " OR ") + "substr(p, 1, 2) = '" + prefix + "'";
  const std::string without1 = "SELECT COUNT(*) FROM t WHERE (" + issues +
                               ") AND (r = '2' OR r = '3' OR r = '4' OR r = '5' OR r = '6' OR r = '7' OR r = '8')";
  const std::string all = "SELECT COUNT(*) FROM t WHERE (" + issues +
                          ") AND (r = '1' OR r = '2' OR r = '3' OR r = '4' OR r = '5' OR r = '6' OR r = '7' OR r = '8')";
  bool flip = false;
  int count = 0;
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    const std::string& sql = (flip = !flip) ? without1 : all;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    sqlite3_step(select);
    count = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(count);
  }
  state.counters["count"] = count;
}
BENCHMARK(BM_SqliteCountSameCondition)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return kordal::bench::RunBenchmarks(argc, argv); }
