#pragma once
// Streams of bytes with 64-bit positions and sizes. A read past the end gives fewer
// bytes (0 at or beyond the end); ReadBuffer and WriteBuffer insist on the whole count.
#include <cstdint>

#include "classlib/core/object.h"

namespace classlib {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // The bytes actually moved; a count of 0 or less moves nothing.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // The new position. A position may lie beyond the end; a negative one is refused
  // with EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  virtual std::int64_t Size();
  // Streams that cannot change their size ignore it.
  virtual void SetSize(std::int64_t size) {}

  // EReadError "Stream read error" when fewer bytes are read.
  void ReadBuffer(void* buffer, std::int64_t count);
  // EWriteError "Stream write error" when fewer bytes are written.
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source's position, or with a count of 0 the whole source
  // from its beginning; gives the bytes copied (none for a negative count).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

 protected:
  // The position for a seek, or EStreamError for a negative one.
  static std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t position, std::int64_t size);
};

}  // namespace classlib
