#pragma once
// Shared by the benchmarks: elapsed time, SQLite statements that must not fail, a fresh
// folder, SQLite's settings matched to what the engine's side writes and flushes, and the
// comparison of the two sides as the best of the same number of runs, printed with its
// settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include <time.h>

namespace vellum::bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The thread's processor time in seconds.
inline double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Elapsed and processor time since its start. On a loaded machine the processor time
// shows the work itself; the elapsed time also holds the waits (flushes, other
// processes).
class TStopwatch {
 public:
  double Seconds() const { return bench::Seconds(start_); }
  double Cpu() const { return CpuSeconds() - cpuStart_; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double cpuStart_ = CpuSeconds();
};

inline void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
    std::abort();
  }
}

inline sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
  return statement;
}

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TBenchFolder {
 public:
  TBenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellum-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TBenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What the engine's side of a comparison writes and flushes. SQLite runs with no journal
// (the engine writes none) and syncs exactly where the engine flushes.
enum class TFlushing {
  kReadOnly,          // only reads; a shared table takes its change check per read
  kReadExclusive,     // only reads an exclusive table, which takes no locks
  kExclusiveAtClose,  // an exclusive table writes its caches at close without flushing
  kWriteThrough,      // a shared table writes each change through, without flushing
  kCommitFlushes,     // a commit writes the caches and flushes (fdatasync) the files
  kEveryWrite,        // forced flushing: every write-back is flushed
};

inline const char* PeerPragmas(TFlushing flushing) {
  switch (flushing) {
    case TFlushing::kReadOnly:
    case TFlushing::kWriteThrough:
      return "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF";
    // An exclusive table takes no locks and looks for no changes of other processes.
    case TFlushing::kReadExclusive:
    case TFlushing::kExclusiveAtClose:
      return "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE";
    case TFlushing::kCommitFlushes:
    case TFlushing::kEveryWrite:
      return "PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL";
  }
  return "";
}

inline const char* EngineSide(TFlushing flushing) {
  switch (flushing) {
    case TFlushing::kReadOnly: return "vellum shared, reads only";
    case TFlushing::kReadExclusive: return "vellum exclusive, reads only";
    case TFlushing::kExclusiveAtClose: return "vellum exclusive, written at close, no flush";
    case TFlushing::kWriteThrough: return "vellum shared, each change written, no flush";
    case TFlushing::kCommitFlushes: return "vellum commit flushes (fdatasync)";
    case TFlushing::kEveryWrite: return "vellum forced flushing of every write";
  }
  return "";
}

inline void ApplyPeerSettings(sqlite3* db, TFlushing flushing) {
  Exec(db, PeerPragmas(flushing));
  // A pragma of the locking mode takes effect at the next access.
  if (flushing == TFlushing::kReadExclusive || flushing == TFlushing::kExclusiveAtClose)
    Exec(db, "SELECT COUNT(*) FROM sqlite_master");
}

// One comparison: each run of a side gives its elapsed seconds (and its processor
// seconds where a stopwatch timed it), the best of each side counts, and both sides
// must have run as often. Report prints the ratio of the elapsed times (ours / SQLite's)
// and of the processor times, with the work and the settings as the benchmark's label
// and counters.
class TComparison {
 public:
  TComparison(TFlushing flushing, std::string work) : flushing_(flushing), work_(std::move(work)) {}

  void Ours(double seconds, double cpu = kUnknown) { Add(ours_, oursCpu_, oursRuns_, seconds, cpu); }
  void Peer(double seconds, double cpu = kUnknown) { Add(peer_, peerCpu_, peerRuns_, seconds, cpu); }
  void Ours(const TStopwatch& watch) { Ours(watch.Seconds(), watch.Cpu()); }
  void Peer(const TStopwatch& watch) { Peer(watch.Seconds(), watch.Cpu()); }
  template <class Work>
  void TimeOurs(Work work) {
    const TStopwatch watch;
    work();
    Ours(watch);
  }
  template <class Work>
  void TimePeer(Work work) {
    const TStopwatch watch;
    work();
    Peer(watch);
  }
  double OursBest() const { return ours_; }
  double Ratio() const { return ours_ / peer_; }

  // items: the rows (or operations) of one run, for the rates.
  void Report(benchmark::State& state, double items) const {
    if (oursRuns_ != peerRuns_ || oursRuns_ == 0) state.SkipWithError("the sides ran a different number of times");
    state.counters["vellum_ms"] = ours_ * 1e3;
    state.counters["sqlite_ms"] = peer_ * 1e3;
    state.counters["ratio"] = Ratio();
    if (oursCpu_ != kUnknown && peerCpu_ != kUnknown) state.counters["cpu_ratio"] = oursCpu_ / peerCpu_;
    if (items > 0) {
      state.counters["vellum_per_s"] = items / ours_;
      state.counters["sqlite_per_s"] = items / peer_;
    }
    state.SetLabel(work_ + " | " + EngineSide(flushing_) + " | sqlite " + Settings() + " | best of " +
                   std::to_string(oursRuns_));
  }

 private:
  // The pragmas as "journal_mode=OFF synchronous=FULL".
  std::string Settings() const {
    std::string text;
    for (const char* p = PeerPragmas(flushing_); *p; ++p) {
      if (std::string_view(p).starts_with("PRAGMA ")) {
        p += 6;
        continue;
      }
      if (*p == ';') continue;
      text += *p;
    }
    return text;
  }

  static constexpr double kUnknown = -1;
  // A processor time unknown for any run stays unknown.
  static void Add(double& best, double& bestCpu, int& runs, double seconds, double cpu) {
    best = std::min(best, seconds);
    bestCpu = cpu == kUnknown || (runs > 0 && bestCpu == kUnknown) ? kUnknown : std::min(bestCpu, cpu);
    ++runs;
  }

  TFlushing flushing_;
  std::string work_;
  double ours_ = std::numeric_limits<double>::infinity();
  double peer_ = std::numeric_limits<double>::infinity();
  double oursCpu_ = std::numeric_limits<double>::infinity();
  double peerCpu_ = std::numeric_limits<double>::infinity();
  int oursRuns_ = 0;
  int peerRuns_ = 0;
};

}  // namespace vellum::bench
