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
#include <filesystem>
#include <string>

#include "app/klapka.h"
#include "app/main_window.h"
#include "app/program_folder.h"
#include "app/program_start.h"
#include "app/sample/sample_records.h"
#include "bench/bench_support.h"
#include "classlib/forms/application.h"
#include "classlib/forms/edit.h"
#include "classlib/forms/input_simulation.h"
#include "classlib/forms/label.h"
#include "classlib/forms/services.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecords = 10000;

// Message boxes answered at once, nothing opened, no cursor shown.
class TQuietServices : public classlib::TFormsServices {
 public:
  int MessageBox(classlib::TCustomForm*, const std::string&, const std::string&, int) override { return classlib::IDOK; }
  bool ShellOpen(const std::string&) override { return true; }
  void SetScreenCursor(classlib::TCursor) override {}
};

class TBrowser {
 public:
  TBrowser() {
    folder_ = std::filesystem::temp_directory_path() / ("kordal-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "private");
    // The tool writes the tables in a process of its own, as the program finds them.
    const std::string command = std::string("'") + KORDAL_SAMPLE_TOOL + "' --large " + std::to_string(kRecords) +
                                " '" + folder_.string() + "' > /dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
    ::setenv("TMPDIR", (folder_ / "private").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "bench-browser";
    static char* argv[] = {name, nullptr};
    classlib::InitApplication(1, argv);
    classlib::SetFormsServices(&services_);
    kordal::SetProgramFolder(folder_.string());
    kordal::RegisterProgram();
    kordal::CreateWindows();
    kordal::CommandLineSection = "4";
    kordal::Form1->Show();
    OpenPeer();
  }
  ~TBrowser() {
    sqlite3_finalize(count_);
    sqlite3_close(db_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The time of one SQLite search for the lower-cased word.
  Clock::duration PeerSearch(const std::string& lowered) {
    const Clock::time_point start = Clock::now();
    const std::string pattern = "%" + lowered + "%";
    sqlite3_reset(count_);
    for (int i = 1; i <= 3; ++i) sqlite3_bind_text(count_, i, pattern.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(count_) != SQLITE_ROW) std::abort();
    peerCount_ = sqlite3_column_int(count_, 0);
    return Clock::now() - start;
  }
  int PeerCount() const { return peerCount_; }

 private:
  void OpenPeer() {
    sqlite3_open((folder_ / "peer.sqlite").c_str(), &db_);
    vellum::bench::Exec(db_, "CREATE TABLE t (p TEXT, r TEXT, name TEXT, otazka TEXT, odpoved TEXT, ccd TEXT)");
    vellum::bench::Exec(db_, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const kordal::sample::TSampleRecord& r : kordal::sample::LargeRecords(kRecords)) {
      const std::string p = std::to_string(r.Issue) + "/2003", c = std::to_string(r.Category);
      const std::string* values[] = {&p, &c, &r.Title, &r.Question, &r.Answer, &r.FilePath};
      for (int i = 0; i < 6; ++i) sqlite3_bind_text(insert, i + 1, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    vellum::bench::Exec(db_, "COMMIT");
    sqlite3_prepare_v2(db_,
                       "SELECT COUNT(*) FROM t WHERE lower(name) LIKE ?1 OR lower(otazka) LIKE ?2 OR "
                       "lower(odpoved) LIKE ?3",
                       -1, &count_, nullptr);
  }

  std::filesystem::path folder_;
  TQuietServices services_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  int peerCount_ = 0;
};

TBrowser& Browser() {
  static TBrowser browser;
  return browser;
}

// word: as typed; lowered: as SQLite's peer gets it (its lower() knows A to Z only).
void SimpleSearch(benchmark::State& state, const std::string& word, const std::string& lowered) {
  TBrowser& browser = Browser();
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
    peer += browser.PeerSearch(lowered);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_per_search"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["sqlite_ms"] = std::chrono::duration<double, std::milli>(peer).count() / n;
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(peer).count();
  state.counters["found"] = found;
  state.counters["sqlite_found"] = browser.PeerCount();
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

BENCHMARK_MAIN();
