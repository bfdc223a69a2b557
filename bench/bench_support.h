#pragma once
// Shared by the benchmarks: elapsed time and SQLite statements that must not fail.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vellum::bench {

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    std::abort();
  }
}

}  // namespace vellum::bench
