#pragma once
// The last operating-system error of the calling thread, kept as the original platform's
// error numbers so that the engine maps one set of numbers to its own codes.
#include <cstdint>

namespace platform {

// The error numbers the file services report.
inline constexpr std::uint32_t kOSErrorNone = 0;
inline constexpr std::uint32_t kOSErrorFileNotFound = 2;
inline constexpr std::uint32_t kOSErrorPathNotFound = 3;
inline constexpr std::uint32_t kOSErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kOSErrorAccessDenied = 5;
inline constexpr std::uint32_t kOSErrorInvalidHandle = 6;
inline constexpr std::uint32_t kOSErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kOSErrorInvalidDrive = 15;
inline constexpr std::uint32_t kOSErrorNotSameDevice = 17;
inline constexpr std::uint32_t kOSErrorGeneralFailure = 31;
inline constexpr std::uint32_t kOSErrorSharingViolation = 32;
inline constexpr std::uint32_t kOSErrorLockViolation = 33;
inline constexpr std::uint32_t kOSErrorFileExists = 80;
inline constexpr std::uint32_t kOSErrorInvalidParameter = 87;
inline constexpr std::uint32_t kOSErrorDiskFull = 112;
inline constexpr std::uint32_t kOSErrorFileNameTooLong = 206;
inline constexpr std::uint32_t kOSErrorIoDevice = 1117;

// The error number that stands for an errno value.
std::uint32_t OSErrorFromErrno(int error);

std::uint32_t GetLastOSError();
void SetLastOSError(std::uint32_t error);
// Records the error number of the current errno and returns false, for failure paths.
bool FailWithErrno();
bool FailWith(std::uint32_t error);

}  // namespace platform
