#pragma once
// The browser's benchmarks: the program's windows on Qt's offscreen platform over the
// large sample database (kordal_sample --large 10000, section 4: all issues and
// categories), and the same 10,000 rows in an SQLite file of the same folder as the
// peer. Both only read, so journal and synchronous play no part.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/program_folder.h"
#include "app/program_start.h"
#include "app/sample/sample_records.h"
#include "bench/bench_support.h"
#include "classlib/forms/application.h"
#include "classlib/forms/services.h"

namespace kordal::bench {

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
    SetProgramFolder(folder_.string());
    RegisterProgram();
    CreateWindows();
    CommandLineSection = "4";
    Form1->Show();
    OpenPeer();
  }
  ~TBrowser() {
    sqlite3_close_v2(db_);
    classlib::SetFormsServices(nullptr);
    classlib::DoneApplication();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The table t of the peer: p, r, name, otazka, odpoved, ccd as the sample holds them.
  sqlite3* Peer() const { return db_; }

 private:
  void OpenPeer() {
    sqlite3_open((folder_ / "peer.sqlite").c_str(), &db_);
    vellum::bench::Exec(db_, "CREATE TABLE t (p TEXT, r TEXT, name TEXT, otazka TEXT, odpoved TEXT, ccd TEXT)");
    vellum::bench::Exec(db_, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const sample::TSampleRecord& r : sample::LargeRecords(kRecords)) {
      const std::string p = std::to_string(r.Issue) + "/2003", c = std::to_string(r.Category);
      const std::string* values[] = {&p, &c, &r.Title, &r.Question, &r.Answer, &r.FilePath};
      for (int i = 0; i < 6; ++i)
        sqlite3_bind_text(insert, i + 1, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    vellum::bench::Exec(db_, "COMMIT");
  }

  std::filesystem::path folder_;
  TQuietServices services_;
  sqlite3* db_ = nullptr;
};

// Made by the first benchmark that needs it.
inline std::unique_ptr<TBrowser>& BrowserInstance() {
  static std::unique_ptr<TBrowser> browser;
  return browser;
}
inline TBrowser& Browser() {
  if (!BrowserInstance()) BrowserInstance() = std::make_unique<TBrowser>();
  return *BrowserInstance();
}

// The benchmarks' main: the browser goes before the program's exit, while Qt's own
// statics are still there for its application object.
inline int RunBenchmarks(int argc, char** argv) {
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  BrowserInstance().reset();
  return 0;
}

}  // namespace kordal::bench
