/*
 * Builds sizes, whole-count transfers and copying on the virtual Read, Write and Seek of the
 * concrete streams.
 */
#include "classlib/core/stream.h"

#include <algorithm>
#include <vector>

#include "classlib/core/errors.h"

namespace classlib {

// Measures by seeking to the end, then goes back to the old position.
std::int64_t TStream::Size() {
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count < 0) return 0;
  if (count == 0) {
    // The copy loop reads from the current position; Size puts it back at 0.
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t kChunk = 61440;
  // No larger than the copy needs: 100000 bytes go as 61440 and then 38560.
  std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kChunk)));
  std::int64_t left = count;
  while (left > 0) {
    std::int64_t n = std::min(left, kChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

std::int64_t TStream::SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t position, std::int64_t size) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
  std::int64_t target = 0;
  // Overflow is tested first, so a huge offset cannot wrap round to a position that looks valid.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) throw EStreamError("Invalid stream position");
  return target;
}

}  // namespace classlib
