#pragma once
// TCursorReadScope: a cursor operation that reads the table. It looks for changes by
// other processes on entry and gives the reader byte back on every way out.
#include "engine/data_cursor.h"

namespace vellum {

struct TCursorReadScope {
  TDataCursor& cursor;
  explicit TCursorReadScope(TDataCursor& c) : cursor(c) { cursor.CheckForChanges(); }
  ~TCursorReadScope() { cursor.EndRead(); }
  TCursorReadScope(const TCursorReadScope&) = delete;
  TCursorReadScope& operator=(const TCursorReadScope&) = delete;
};

}  // namespace vellum
