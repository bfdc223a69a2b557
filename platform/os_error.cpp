/*
 * Keeps one error number per thread and translates errno values into it through a fixed table.
 * Failing code calls FailWithErrno or FailWith, which record the number and return false so that
 * the caller can return it directly; GetLastOSError reads it afterwards. Nothing here resets it on
 * success, so it has a meaning only after a failure.
 */
#include "platform/os_error.h"

#include <cerrno>

namespace platform {
namespace {

thread_local std::uint32_t lastError = kOSErrorNone;

struct ErrnoEntry {
  int error;
  std::uint32_t osError;
};

// errno values and the error numbers the original platform gives for the same failure.
constexpr ErrnoEntry kErrnoTable[] = {
    {0, kOSErrorNone},
    {ENOENT, kOSErrorFileNotFound},
    {ENOTDIR, kOSErrorPathNotFound},
    {ENAMETOOLONG, kOSErrorFileNameTooLong},
    {EMFILE, kOSErrorTooManyOpenFiles},
    {ENFILE, kOSErrorTooManyOpenFiles},
    {EACCES, kOSErrorAccessDenied},
    {EPERM, kOSErrorAccessDenied},
    {EISDIR, kOSErrorAccessDenied},
    {EROFS, kOSErrorAccessDenied},
    {ELOOP, kOSErrorAccessDenied},  // O_NOFOLLOW met a symbolic link
    {ETXTBSY, kOSErrorSharingViolation},
    {EWOULDBLOCK, kOSErrorSharingViolation},  // a share lock held elsewhere
    {EBADF, kOSErrorInvalidHandle},
    {ENOMEM, kOSErrorNotEnoughMemory},
    {ENODEV, kOSErrorInvalidDrive},
    {ENXIO, kOSErrorInvalidDrive},
    {EXDEV, kOSErrorNotSameDevice},
    {EEXIST, kOSErrorFileExists},
    {ENOTEMPTY, kOSErrorAccessDenied},
    {EINVAL, kOSErrorInvalidParameter},
    {ENOSPC, kOSErrorDiskFull},
    {EDQUOT, kOSErrorDiskFull},
    {EFBIG, kOSErrorDiskFull},
    {EIO, kOSErrorIoDevice},
};

}  // namespace

// A value outside the table gives the general failure. Several errno values share one number, so
// the mapping cannot be reversed.
std::uint32_t OSErrorFromErrno(int error) {
  for (const ErrnoEntry& e : kErrnoTable)
    if (e.error == error) return e.osError;
  return kOSErrorGeneralFailure;
}

std::uint32_t GetLastOSError() { return lastError; }
void SetLastOSError(std::uint32_t error) { lastError = error; }

bool FailWithErrno() {
  // errno must still be that of the failed call, so no call that could change it may come between.
  lastError = OSErrorFromErrno(errno);
  return false;
}

bool FailWith(std::uint32_t error) {
  lastError = error;
  return false;
}

}  // namespace platform
