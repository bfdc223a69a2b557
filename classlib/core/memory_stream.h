#pragma once
// A stream over a block of memory that grows as it is written.
#include <string>
#include <vector>

#include "classlib/core/stream.h"

namespace classlib {

class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  // Writing beyond the end grows the block, zero-filling any gap.
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  // Growing zero-fills; the position stays where it was.
  void SetSize(std::int64_t size) override;

  const char* Memory() const { return data_.data(); }
  char* Memory() { return data_.data(); }
  // Empties the stream.
  void Clear();

  // The whole of source (from its beginning) becomes the stream's bytes; position 0.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  // Writes the whole block to dest at its position.
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& fileName);

 private:
  std::vector<char> data_;
  std::int64_t position_ = 0;
};

}  // namespace classlib
