#include "support/memory_file.h"

#include <cstring>

namespace vellum {

TMemoryFile::~TMemoryFile() { EngineFree(data_); }

std::int32_t TMemoryFile::CreateNew() {
  TFileLockGuard guard(*this);
  std::int32_t id = TAbstractFile::CreateNew();
  ResizeBuffer(0, kBufferBlock, data_, capacity_);
  return id;
}

std::int32_t TMemoryFile::Read(std::int32_t id, void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  std::int32_t n = TAbstractFile::Read(id, buffer, count);
  if (n > 0) std::memcpy(buffer, data_ + HandleAt(FindHandle(id))->Position - n, static_cast<std::size_t>(n));
  return n;
}

std::int32_t TMemoryFile::Write(std::int32_t id, const void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindHandle(id);
  if (index < 0) return 0;
  std::int32_t position = HandleAt(index)->Position;
  if (position < 0 || count < 0 || count > INT32_MAX - position) return 0;
  // The buffer grows before any bookkeeping, so that running out of memory leaves the
  // file as it was.
  if (count == 0)
    ResizeBuffer(position, kBufferBlock, data_, capacity_);
  else if (Size < position + count)
    ResizeBuffer(position + count, kBufferBlock, data_, capacity_);
  // Bytes cut off earlier stay in the buffer; a gap opened past the end reads as zeros.
  if (position > Size) std::memset(data_ + Size, 0, static_cast<std::size_t>(position - Size));
  std::int32_t n = TAbstractFile::Write(id, buffer, count);
  if (n > 0) std::memcpy(data_ + position, buffer, static_cast<std::size_t>(n));
  return n;
}

}  // namespace vellum
