/*
 * Reads and writes a disk file at a position kept in the object: each transfer passes position_
 * along and moves it by the bytes done. The constructor ends with an open descriptor or throws, so
 * the other methods count on one.
 */
#include "classlib/core/file_stream.h"

#include "classlib/core/errors.h"
#include "platform/path.h"

namespace classlib {

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName) {
  std::string resolved;
  bool found = platform::ResolveFileName(fileName, resolved);
  if (mode == fmCreate) {
    // A name that does not resolve leaves fd_ at kNoFile and ends in the same exception as a
    // failed creation.
    if (found) fd_ = platform::FileCreate(resolved, false);
    if (fd_ == platform::kNoFile) throw EFCreateError("Cannot create file \"" + fileName + "\"");
    return;
  }
  // The low two bits are the access and the 0xF0 bits the share mode: 0x0012 is read-write,
  // exclusive.
  bool wantWrite = (mode & 3) != fmOpenRead;
  std::uint16_t share = mode & 0xF0;
  readOnly_ = !wantWrite;
  if (found && platform::FileExistsOnDisk(resolved)) {
    fd_ = platform::FileOpen(resolved, share == fmShareExclusive ? platform::TShareMode::Exclusive
                                                                 : platform::TShareMode::Shared,
                             readOnly_, false);
  }
  // readOnly_ was false for a write access, so true here means the file was opened for reading
  // only.
  if (fd_ != platform::kNoFile && wantWrite && readOnly_) {
    platform::FileClose(fd_);
    fd_ = platform::kNoFile;
  }
  if (fd_ == platform::kNoFile) throw EFOpenError("Cannot open file \"" + fileName + "\"");
}

TFileStream::~TFileStream() {
  if (fd_ != platform::kNoFile) platform::FileClose(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  std::int64_t n = platform::FileReadAt(fd_, buffer, count, position_);
  if (n < 0) throw EReadError("Stream read error");
  position_ += n;
  return n;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  // A refused or failed write returns 0, where Read throws.
  if (count <= 0 || readOnly_) return 0;
  std::int64_t n = platform::FileWriteAt(fd_, buffer, count, position_);
  if (n < 0) return 0;
  position_ += n;
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // The size is asked for only when it is needed, as that can throw.
  position_ = SeekTarget(offset, origin, position_, origin == soEnd ? Size() : 0);
  return position_;
}

std::int64_t TFileStream::Size() {
  std::int64_t size = platform::FileSize(fd_);
  if (size < 0) throw EStreamError("Stream read error");
  return size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (size < 0 || readOnly_ || !platform::FileTruncate(fd_, size)) throw EWriteError("Stream write error");
}

}  // namespace classlib
