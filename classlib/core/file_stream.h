#pragma once
// A stream over a file on disk. File names are texts in the ANSI code page with either
// separator; a name that does not exist as written is found without regard to case.
#include <cstdint>
#include <string>

#include "classlib/core/stream.h"
#include "platform/file.h"

namespace classlib {

// Open modes: one access mode with one share mode, or fmCreate.
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;
// Creates the file (or empties an existing one), opened exclusively for writing.
inline constexpr std::uint16_t fmCreate = 0xFFFF;

class TFileStream : public TStream {
 public:
  // EFCreateError 'Cannot create file "<name>"' or EFOpenError 'Cannot open file
  // "<name>"' when the file cannot be had. Exclusive share modes take an exclusive
  // share lock, the others a shared one; a write access to a read-only file is refused.
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;

  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  platform::TFileDescriptor fd_ = platform::kNoFile;
  bool readOnly_ = false;
  std::int64_t position_ = 0;
};

}  // namespace classlib
