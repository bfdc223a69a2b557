#pragma once
// A view of a file in memory, for a file that no other process of the engine may
// change: one opened with the exclusive share lock. A read or a write of bytes the view
// covers is a copy, without a system call, into the same file cache of the operating
// system that pread and pwrite use (a flush of the descriptor writes it to disk as it
// writes theirs). The view is made at the first access from the file's size then; bytes
// past it (a file grown since) go through the descriptor until enough such accesses make
// the view follow the file's size. Writes go through the descriptor while file faults
// are armed for a test.
//
// Another program can still cut the file (the share lock is advisory), and a write into
// the file cache can fail for want of disk space. Either would end the process with
// SIGBUS; instead the signal handler puts a page of zeros in place of the page touched
// and marks the view, the copy is thrown away and the caller reads or writes through
// the descriptor, which reports the short file or the full disk as it always does.
// (The rest of the last page past a new end reads as zeros, as if that program had
// overwritten it.)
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
  // The same for a write, on a view of a descriptor opened for writing.
  bool WriteAt(TFileDescriptor fd, const void* buffer, std::int64_t count, std::int64_t offset);
  // Whether the view may be written (the descriptor is open for writing); set before the
  // first access.
  void SetWritable(bool writable);
  // Gives the view up (before the file is cut or closed); the next read makes it anew.
  void Drop();

  std::int64_t Length() const { return length_; }

 private:
  bool Map(TFileDescriptor fd);
  // The view brought to the file's size now: grown, or given up when the file shrank.
  void Follow(TFileDescriptor fd);
  // The view's bytes at offset when it covers count of them there, made or followed as
  // the accesses past it ask; nullptr otherwise.
  std::uint8_t* Cover(TFileDescriptor fd, std::int64_t count, std::int64_t offset);
  // After a copy: false, the view given up, when a page of it faulted meanwhile.
  bool Intact();

  std::uint8_t* base_ = nullptr;
  bool writable_ = false;
  std::int64_t length_ = 0;
  std::int32_t slot_ = -1;     // the view's entry in the signal handler's table
  std::int32_t outside_ = 0;   // accesses past the view since it was made (or tried)
  bool tried_ = false;         // a view was tried since the last Drop
};

}  // namespace platform
