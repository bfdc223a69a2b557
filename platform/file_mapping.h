#pragma once
// A read-only view of a file in memory, for a file that no other process of the engine
// may change: one opened with the exclusive share lock. A read of bytes the view holds
// is a copy, without a system call; the view is made at the first read from the file's
// size then, and a file that has grown since is read through its descriptor until enough
// such reads make the view follow the file's size.
//
// Another program can still cut the file (the share lock is advisory). Touching a page
// of the view past the new end would end the process with SIGBUS; instead the signal
// handler puts a page of zeros in its place and marks the view, the copy is thrown
// away and the caller reads through the descriptor, which reports the short file as
// any read does. (The rest of the last page past the new end reads as zeros, as if
// that program had overwritten it.)
#include <cstdint>

#include "platform/file.h"

namespace platform {

// One owner reads through a view at a time (the file object's lock serialises them).
class TFileMapping {
 public:
  TFileMapping() = default;
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;
  ~TFileMapping() { Drop(); }

  // Copies count bytes at offset into buffer when the view holds all of them and true;
  // false when the caller must read them through fd.
  bool ReadAt(TFileDescriptor fd, void* buffer, std::int64_t count, std::int64_t offset);
  // Gives the view up (before the file is cut or closed); the next read makes it anew.
  void Drop();

  std::int64_t Length() const { return length_; }

 private:
  bool Map(TFileDescriptor fd);
  // The view brought to the file's size now: grown, or given up when the file shrank.
  void Follow(TFileDescriptor fd);

  const std::uint8_t* base_ = nullptr;
  std::int64_t length_ = 0;
  std::int32_t slot_ = -1;     // the view's entry in the signal handler's table
  std::int32_t outside_ = 0;   // reads past the view since it was made (or tried)
  bool tried_ = false;         // a view was tried since the last Drop
};

}  // namespace platform
