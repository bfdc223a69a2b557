/*
 * Carries out the operations on a disk file through one descriptor and one position. CreateNew or
 * the first Open sets fd_, Read and Write work at position_ and advance it, Seek moves it, and the
 * last Close gives the descriptor back. Each of these runs under TFileLockGuard, so descriptor and
 * position can't change between its steps. Failures to create, open, rename or delete come back as
 * negated engine codes; Read, Write and Seek return just -1.
 */
#include "support/physical_file.h"

#include "platform/os_error.h"
#include "support/engine_errors.h"

namespace vellum {

TPhysicalFile::~TPhysicalFile() {
  // After the last Close there is no descriptor left; a file still open here gets the same
  // clean-up as in Close.
  if (fd_ == platform::kNoFile) return;
  view_.Drop();
  if (deleteOnClose_) platform::FileUnlink(FileName);
  platform::FileClose(fd_);
}

// Has to run straight after the failing call, before another system call can replace the thread's
// last error.
std::int32_t TPhysicalFile::MapOSError() { return MapOSError(platform::GetLastOSError()); }

// Callers that return a handle id or 0 on success negate the code, which keeps failures apart from
// results. Several OS errors fold into one code.
std::int32_t TPhysicalFile::MapOSError(std::uint32_t osError) {
  switch (osError) {
    case platform::kOSErrorFileNotFound:
    case platform::kOSErrorPathNotFound:
    case platform::kOSErrorFileNameTooLong:  // never cut a name that is too long
      return kErrInvalidPath;
    case platform::kOSErrorTooManyOpenFiles: return kErrTooManyFiles;
    case platform::kOSErrorAccessDenied:
    case platform::kOSErrorSharingViolation:
    case 65:  // network access denied
      return kErrAccessDenied;
    case platform::kOSErrorInvalidHandle: return kErrFileHandle;
    case platform::kOSErrorNotEnoughMemory: return kErrNoMemory;
    case platform::kOSErrorInvalidDrive: return kErrDevice;
    case platform::kOSErrorNotSameDevice: return kErrTableMoved;
    case platform::kOSErrorFileExists: return kErrTableExists;
    default: return kErrOsUnknown;
  }
}

std::int32_t TPhysicalFile::CreateNew() {
  TFileLockGuard guard(*this);
  view_.Drop();
  platform::TFileDescriptor fd = platform::FileCreate(FileName, Temporary);
  // The descriptor is checked in a local first, so a failed creation leaves fd_ as it was.
  if (fd == platform::kNoFile) return -MapOSError();
  fd_ = fd;
  position_ = 0;
  deleteOnClose_ = false;  // a new temporary file must survive until it is opened again
  viewed_ = false;
  ReadOnly = false;
  OpenedReadOnly = false;
  return TAbstractFile::CreateNew();
}

std::int32_t TPhysicalFile::Open() {
  TFileLockGuard guard(*this);
  // Later opens reuse the descriptor, its mode and its current position.
  if (OpenCount <= 0) {
    OpenedReadOnly = false;
    bool readOnly = false;
    // The attribute is read first because it decides the access that FileOpen asks for.
    if (!platform::FileIsReadOnly(FileName, readOnly)) return -MapOSError();
    platform::TShareMode share = Exclusive ? platform::TShareMode::Exclusive : platform::TShareMode::Shared;
    platform::TFileDescriptor fd = platform::FileOpen(FileName, share, readOnly, Temporary);
    if (fd == platform::kNoFile) return -MapOSError();
    fd_ = fd;
    ReadOnly = readOnly;
    OpenedReadOnly = readOnly;
    position_ = 0;
    deleteOnClose_ = Temporary;
    viewed_ = Exclusive;
    view_.SetWritable(!readOnly);
  }
  return TAbstractFile::Open();
}

void TPhysicalFile::Close(std::int32_t id) {
  TFileLockGuard guard(*this);
  // OpenCount is tested after the base class has handled the id, as just the last Close may
  // release the descriptor.
  TAbstractFile::Close(id);
  if (OpenCount > 0 || fd_ == platform::kNoFile) return;
  // The view holds the open file, and with it the share lock, until it is given up.
  view_.Drop();
  viewed_ = false;
  // The name goes while the descriptor is still held, so the file can't be opened by name once its
  // share lock is released.
  if (deleteOnClose_) platform::FileUnlink(FileName);
  platform::FileClose(fd_);
  fd_ = platform::kNoFile;
  deleteOnClose_ = false;
}

std::int32_t TPhysicalFile::Rename(std::string_view newName) {
  TFileLockGuard guard(*this);
  std::string target(newName);
  if (!platform::FileRename(FileName, target)) return -MapOSError();
  // Changed just on success: after a failed rename the file still goes by its old name.
  FileName = target;
  return 0;
}

std::int32_t TPhysicalFile::Delete() {
  TFileLockGuard guard(*this);
  return platform::FileDelete(FileName) ? 0 : -MapOSError();
}

std::int32_t TPhysicalFile::Read(std::int32_t id, void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  if (FindHandle(id) < 0 || count <= 0) return 0;
  // A view that can't serve the range falls through to a plain read, which may return less: with
  // 20 bytes left at position 100, a count of 50 gives 20 and moves the position to 120.
  if (viewed_ && view_.ReadAt(fd_, buffer, count, position_)) {
    position_ += count;
    return count;
  }
  std::int64_t n = platform::FileReadAt(fd_, buffer, count, position_);
  if (n < 0) return -1;
  position_ += static_cast<std::int32_t>(n);
  return static_cast<std::int32_t>(n);
}

std::int32_t TPhysicalFile::Write(std::int32_t id, const void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  if (FindHandle(id) < 0) return 0;
  // A count of 0 sets the file's end at the current position.
  if (count == 0) {
    // No view may reach past the new end.
    view_.Drop();
    return platform::FileTruncate(fd_, position_) ? 0 : -1;
  }
  // Nothing is written past 2 GB.
  if (count < 0 || count > INT32_MAX - position_) {
    // With position_ at 2147483600 there is room for 47 bytes, so a count of 48 ends here. The
    // test subtracts from INT32_MAX because position_ + count could overflow.
    platform::SetLastOSError(platform::kOSErrorDiskFull);
    return -1;
  }
  if (viewed_ && view_.WriteAt(fd_, buffer, count, position_)) {
    position_ += count;
    return count;
  }
  std::int64_t n = platform::FileWriteAt(fd_, buffer, count, position_);
  if (n < 0) return -1;
  position_ += static_cast<std::int32_t>(n);
  return static_cast<std::int32_t>(n);
}

bool TPhysicalFile::Flush() {
  TFileLockGuard guard(*this);
  return fd_ != platform::kNoFile && platform::FileFlush(fd_);
}

std::int32_t TPhysicalFile::Seek(std::int32_t id, std::int32_t offset, std::int32_t origin) {
  TFileLockGuard guard(*this);
  if (FindHandle(id) < 0) return 0;
  // 64 bits hold the sum without overflow, so the range test below sees the true target. A target
  // past the end of the file is accepted.
  std::int64_t target;
  switch (origin) {
    case kSeekFromStart: target = offset; break;
    case kSeekFromCurrent: target = static_cast<std::int64_t>(position_) + offset; break;
    case kSeekFromEnd: {
      std::int64_t size = platform::FileSize(fd_);
      if (size < 0) return -1;
      target = size + offset;
      break;
    }
    default: return position_;
  }
  // A position before the start or past 2 GB fails and leaves the position as it was.
  if (target < 0 || target > INT32_MAX) {
    platform::SetLastOSError(platform::kOSErrorInvalidParameter);
    return -1;
  }
  position_ = static_cast<std::int32_t>(target);
  return position_;
}

bool TPhysicalFile::LockRange(std::int32_t start, std::int32_t length) {
  TFileLockGuard guard(*this);
  // A length of 0 would lock to the end of the file on this platform.
  if (fd_ == platform::kNoFile || start < 0 || length <= 0 || length - 1 > INT32_MAX - start) return false;
  if (!RangeIsFree(start, length)) return false;
  if (!platform::FileLockRange(fd_, start, length, !OpenedReadOnly)) return false;
  // Recorded after the OS has granted the lock, so a refused range leaves no entry behind.
  AddLockEntry(start, length);
  return true;
}

bool TPhysicalFile::UnlockRange(std::int32_t start, std::int32_t length) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindLockEntry(start, length);
  if (index < 0) return false;
  // The entry goes first, so it is gone even when the OS call below fails.
  RemoveLockEntry(index);
  return fd_ != platform::kNoFile && platform::FileUnlockRange(fd_, start, length);
}

}  // namespace vellum
