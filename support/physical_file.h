#pragma once
// A file on disk. One descriptor per object serves every handle id of the process, so
// all of them share one position, one share lock and one set of byte-range locks.
#include "platform/file.h"
#include "platform/file_mapping.h"
#include "support/abstract_file.h"

namespace vellum {

class TPhysicalFile : public TAbstractFile {
 public:
  // fileName is the resolved full name (see TFileList).
  explicit TPhysicalFile(std::string_view fileName) : TAbstractFile(fileName) {}
  ~TPhysicalFile() override;

  bool IsInMemory() const override { return false; }
  // Creates the file exclusively; a temporary file must not exist yet (its name is
  // reported as existing, 13060, so that the caller can choose another).
  std::int32_t CreateNew() override;
  // The first open opens the file (read-only when it has the read-only attribute or
  // lies on a read-only mount); a temporary file is deleted at its last close.
  std::int32_t Open() override;
  void Close(std::int32_t id) override;
  std::int32_t Rename(std::string_view newName) override;
  std::int32_t Delete() override;
  std::int32_t Read(std::int32_t id, void* buffer, std::int32_t count) override;
  std::int32_t Write(std::int32_t id, const void* buffer, std::int32_t count) override;
  bool Flush() override;
  std::int32_t Seek(std::int32_t id, std::int32_t offset, std::int32_t origin) override;
  // The process's own table first, then the lock of the open file description, so
  // that a range is refused on any overlap inside the process as between processes.
  bool LockRange(std::int32_t start, std::int32_t length) override;
  bool UnlockRange(std::int32_t start, std::int32_t length) override;

  // The engine code of the calling thread's last OS error.
  static std::int32_t MapOSError();
  // The engine code of an OS error number.
  static std::int32_t MapOSError(std::uint32_t osError);

  platform::TFileDescriptor Descriptor() const { return fd_; }

 private:
  platform::TFileDescriptor fd_ = platform::kNoFile;
  std::int32_t position_ = 0;  // the one position of all handle ids
  bool deleteOnClose_ = false;
  // A file opened exclusively is read and written through a view of it in memory: no
  // other process of the engine can change it, and an access then costs no system call.
  bool viewed_ = false;
  platform::TFileMapping view_;
};

}  // namespace vellum
