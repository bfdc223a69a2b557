#pragma once
// A file held in memory (the files of the in-memory database): its bytes live in one
// engine-heap buffer that grows in blocks and never shrinks while the file has bytes.
#include "support/abstract_file.h"

namespace vellum {

class TMemoryFile : public TAbstractFile {
 public:
  static constexpr std::int32_t kBufferBlock = 65535;

  explicit TMemoryFile(std::string_view fileName) : TAbstractFile(fileName) {}
  ~TMemoryFile() override;

  bool IsInMemory() const override { return true; }
  std::int32_t CreateNew() override;
  std::int32_t Read(std::int32_t id, void* buffer, std::int32_t count) override;
  std::int32_t Write(std::int32_t id, const void* buffer, std::int32_t count) override;

  std::int32_t Capacity() const { return capacity_; }
  const std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::int32_t capacity_ = 0;
};

}  // namespace vellum
