// The browser's main window over the 10,000-record database, offscreen: the time from
// a click on a category switch to the grid's count showing the new result, through the
// program's own code (the switch, the statement, the query's opening, the count, the
// record shown). SQLite, in memory with the same rows, counts the same condition as a
// reference for the statement alone (reads only, so its journal does not matter).
// And the time from a simple search's click to its result (the filter on the query,
// the count, the marker, the record shown), beside SQLite counting the same LIKE
// condition over the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/klapka.h"
#include "app/main_window.h"
#include "app/prepinac.h"
#include "app/program_folder.h"
#include "app/program_start.h"
#include "app/sample/sample_folder.h"
#include "app/sample/sample_records.h"
#include "bench/bench_support.h"
#include "classlib/forms/application.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/services.h"

namespace {

constexpr int kRecords = 10000;
constexpr char kLargeSection[] = "4";

// No message box or shell on a benchmark's run: an error report ends it.
class TQuietServices : public classlib::TFormsServices {
 public:
  int MessageBox(classlib::TCustomForm*, const std::string& text, const std::string&, int) override {
    std::fprintf(stderr, "message box: %s\n", text.c_str());
    std::abort();
  }
  bool ShellOpen(const std::string&) override { return true; }
  void SetScreenCursor(classlib::TCursor) override {}
};

struct TBrowser {
  TBrowser() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    folder = std::filesystem::temp_directory_path() / ("kordal-bench-" + std::to_string(::getpid()));
    kordal::sample::TSampleOptions options;
    options.Folder = folder.string();
    options.Overwrite = true;
    options.LargeCount = kRecords;
    kordal::sample::WriteSampleFolder(options);
    static char name[] = "bench_browser";
    static char* argv[] = {name, nullptr};
    classlib::InitApplication(1, argv);
    classlib::SetFormsServices(&services);
    kordal::SetProgramFolder(folder.string());
    kordal::RegisterProgram();
    kordal::CreateWindows();
    kordal::CommandLineSection = kLargeSection;
    kordal::Form1->Show();
  }
  ~TBrowser() {
    classlib::SetFormsServices(nullptr);
    classlib::DoneApplication();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  TQuietServices services;
};

// Made by the first benchmark that needs it, freed before the program's exit: Qt's
// application object must go while Qt's own statics are still there.
std::unique_ptr<TBrowser> browser;

TBrowser& Browser() {
  if (!browser) browser = std::make_unique<TBrowser>();
  return *browser;
}

void BM_SwitchClickToCount(benchmark::State& state) {
  Browser();
  kordal::TForm1* form = kordal::Form1;
  kordal::TPrepinac* category = form->CheckBox3;
  int shown = 0;
  for (auto _ : state) {
    classlib::SimulateClick(category, 3, 3);
    shown = std::stoi(form->Label5->Caption());
    benchmark::DoNotOptimize(shown);
  }
  state.counters["count"] = shown;
}
BENCHMARK(BM_SwitchClickToCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The rows of the large database in an SQLite database in memory, table "velka".
sqlite3* SqliteWithSameRows() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  vellum::bench::Exec(db, "CREATE TABLE velka (p TEXT, r TEXT, name TEXT, otazka TEXT, odpoved TEXT, ccd TEXT)");
  vellum::bench::Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO velka VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
  for (const kordal::sample::TSampleRecord& r : kordal::sample::LargeRecords(kRecords)) {
    std::string p = std::to_string(r.Issue) + "/2003", c = std::to_string(r.Category);
    sqlite3_bind_text(insert, 1, p.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, c.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, r.Title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, r.Question.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, r.Answer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, r.FilePath.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  vellum::bench::Exec(db, "COMMIT");
  return db;
}

// The same rows and the same two conditions (all issues; categories 2 to 8, then 1 to 8).
void BM_SqliteCountSameCondition(benchmark::State& state) {
  sqlite3* db = SqliteWithSameRows();
  std::string issues;
  for (const char* prefix : {"1/", "2/", "3/", "4/", "5/", "6/", "7/", "8/", "9/", "10", "11", "12"})
    issues += std::string(issues.empty() ? "" : " OR ") + "substr(p, 1, 2) = '" + prefix + "'";
  const std::string without1 = "SELECT COUNT(*) FROM velka WHERE (" + issues +
                               ") AND (r = '2' OR r = '3' OR r = '4' OR r = '5' OR r = '6' OR r = '7' OR r = '8')";
  const std::string all = "SELECT COUNT(*) FROM velka WHERE (" + issues +
                          ") AND (r = '1' OR r = '2' OR r = '3' OR r = '4' OR r = '5' OR r = '6' OR r = '7' OR r = '8')";
  bool flip = false;
  int count = 0;
  for (auto _ : state) {
    // Prepared anew each time, as every click gives the query a new text.
    sqlite3_stmt* select = nullptr;
    const std::string& sql = (flip = !flip) ? without1 : all;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    sqlite3_step(select);
    count = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(count);
  }
  state.counters["count"] = count;
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteCountSameCondition)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The simple search of word in all three fields: the time (the benchmark's own) from the
// click of but_najit to its count, marker and record; between searches the search
// filter is cleared, untimed. The peer, prepared once, counts the records whose
// lower-cased fields are LIKE %lowered% (SQLite's lower() knows A to Z only, so it gets
// the word lower-cased already).
void SimpleSearch(benchmark::State& state, const std::string& word, const std::string& lowered) {
  using Clock = std::chrono::steady_clock;
  Browser();
  kordal::TForm1* form = kordal::Form1;
  sqlite3* db = SqliteWithSameRows();
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT COUNT(*) FROM velka WHERE lower(name) LIKE ?1 OR lower(otazka) LIKE ?1 OR "
                     "lower(odpoved) LIKE ?1",
                     -1, &count, nullptr);
  const std::string pattern = "%" + lowered + "%";
  Clock::duration ours{}, peer{};
  int shown = 0, counted = 0;
  for (auto _ : state) {
    form->but_zrusitClick(form->but_zrusit);
    form->Edit1->SetText(word);
    Clock::time_point start = Clock::now();
    classlib::SimulateClick(form->but_najit, 3, 3);
    shown = std::stoi(form->Label5->Caption());
    const Clock::duration searched = Clock::now() - start;
    ours += searched;
    state.SetIterationTime(std::chrono::duration<double>(searched).count());
    start = Clock::now();
    sqlite3_reset(count);
    sqlite3_bind_text(count, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(count);
    counted = sqlite3_column_int(count, 0);
    peer += Clock::now() - start;
  }
  sqlite3_finalize(count);
  sqlite3_close(db);
  state.counters["count"] = shown;
  state.counters["sqlite_count"] = counted;
  state.counters["sqlite_ms"] = std::chrono::duration<double, std::milli>(peer).count() / state.iterations();
  state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(peer);
}
void BM_SimpleSearchToResult(benchmark::State& state) { SimpleSearch(state, "Windows", "windows"); }
// "POČÍTAČ": Czech capitals, lower-cased under the session's language ("počítač" for SQLite).
void BM_SimpleSearchCzechToResult(benchmark::State& state) {
  SimpleSearch(state, "PO\xC8\xCDTA\xC8", "po\xE8\xEDta\xE8");
}
BENCHMARK(BM_SimpleSearchToResult)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_SimpleSearchCzechToResult)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  browser.reset();
  return 0;
}
