#pragma once
// TCursorIndexScope: a step of the cursor that works on another index (the filters'
// counts and bitmaps, the index of record slots) puts the current index and its
// descriptor copies back when it ends, also on an exception.
#include "engine/data_cursor.h"

namespace vellum {

class TCursorIndexScope {
 public:
  explicit TCursorIndexScope(TDataCursor& cursor) : cursor_(cursor), saved_(cursor.SaveIndex()) {}
  ~TCursorIndexScope() { cursor_.RestoreIndex(saved_); }
  TCursorIndexScope(const TCursorIndexScope&) = delete;
  TCursorIndexScope& operator=(const TCursorIndexScope&) = delete;

 private:
  TDataCursor& cursor_;
  TDataCursor::TIndexSnapshot saved_;
};

}  // namespace vellum
