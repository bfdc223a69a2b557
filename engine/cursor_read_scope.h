#pragma once
// The bracket of every cursor operation that reads the table: the change check on entry,
// and the table's reader byte given back on every way out.
//
// Giving the byte back can fail (10242). A destructor must not throw, so the release at
// the normal end is a call of its own, made by ReadingTable after the operation's body;
// its failure then reaches the caller. When the body leaves by an exception, the
// destructor gives the byte back and drops a failure of that: the exception in flight is
// the one reported.
#include <type_traits>
#include <utility>

#include "engine/data_cursor.h"

namespace vellum {

enum class TReadCheck {
  // The cursor's change check (CheckForChanges): counters, or the reader byte under
  // strict change detection.
  Counters,
  // The reader byte is taken whatever the session's change detection (CheckChanged).
  ReaderByte,
  // The body makes the check itself, because it wants its answer.
  InBody,
};

class TCursorReadScope {
 public:
  explicit TCursorReadScope(TDataCursor& cursor, TReadCheck check = TReadCheck::Counters) : cursor_(cursor) {
    try {
      if (check == TReadCheck::Counters)
        cursor_.CheckForChanges();
      else if (check == TReadCheck::ReaderByte)
        cursor_.CheckChanged();
    } catch (...) {
      // The check may fail after it took the reader byte.
      ReleaseQuietly();
      throw;
    }
  }
  ~TCursorReadScope() {
    if (!released_) ReleaseQuietly();
  }
  TCursorReadScope(const TCursorReadScope&) = delete;
  TCursorReadScope& operator=(const TCursorReadScope&) = delete;

  // The normal end: gives the reader byte back and raises the failure of that.
  void Release() {
    released_ = true;
    cursor_.EndRead();
  }

 private:
  void ReleaseQuietly() noexcept {
    released_ = true;
    try {
      cursor_.EndRead();
    } catch (...) {
      // Only reached while another failure leaves the operation; that one is reported.
    }
  }

  TDataCursor& cursor_;
  bool released_ = false;
};

// Runs the body of a reading operation inside the bracket and returns its result; the
// reader byte's release comes after the body, so that its failure is raised.
template <class Body>
decltype(auto) ReadingTable(TDataCursor& cursor, TReadCheck check, Body&& body) {
  TCursorReadScope scope(cursor, check);
  if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
    body();
    scope.Release();
  } else {
    auto result = body();
    scope.Release();
    return result;
  }
}

template <class Body>
decltype(auto) ReadingTable(TDataCursor& cursor, Body&& body) {
  return ReadingTable(cursor, TReadCheck::Counters, std::forward<Body>(body));
}

}  // namespace vellum
