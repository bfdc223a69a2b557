#pragma once
// Helpers of the cursor operations that read the table: running a step again while a
// fetch inside it finds the table changed, and giving the reader byte back at the end.
#include "engine/data_cursor.h"

namespace vellum {

// Runs a step until no fetch inside it reports that the table changed.
template <class Step>
void RunStartingOver(Step&& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (const TStartOver&) {
    }
  }
}

// Gives the reader byte back when the operation ends, also on an exception; a failure
// of that must not hide the one being reported. With checkFirst the operation starts
// with the change check (when it fails there is nothing to give back yet).
class TEndReadGuard {
 public:
  explicit TEndReadGuard(TDataCursor& cursor, bool checkFirst = false) : cursor_(cursor) {
    if (checkFirst) cursor_.CheckForChanges();
  }
  ~TEndReadGuard() {
    try {
      cursor_.EndRead();
    } catch (...) {
    }
  }
  TEndReadGuard(const TEndReadGuard&) = delete;
  TEndReadGuard& operator=(const TEndReadGuard&) = delete;

 private:
  TDataCursor& cursor_;
};

}  // namespace vellum
