#pragma once
// Files on disk with the original platform's sharing rules: a shared or exclusive share
// lock per open (flock), byte-range locks that belong to the open file description
// (F_OFD_SETLK), and delete and rename that refuse a file another process holds open.
// Every failure returns -1 or false and sets the last OS error (platform/os_error.h).
#include <cstdint>
#include <string>

namespace platform {

using TFileDescriptor = int;
inline constexpr TFileDescriptor kNoFile = -1;

enum class TShareMode { Shared, Exclusive };

// Whether the file has no write permission bits (the read-only attribute).
bool FileIsReadOnly(const std::string& path, bool& readOnly);
// A file (anything but a directory) exists under the name.
bool FileExistsOnDisk(const std::string& path);

// Opens an existing file for reading and writing, or for reading only when readOnly is
// set or the file lies on a read-only mount (readOnly then becomes true), and takes the
// share lock. noFollow refuses a symbolic link (temporary files). A conflict with
// another process's share lock is a sharing violation.
TFileDescriptor FileOpen(const std::string& path, TShareMode share, bool& readOnly, bool noFollow);
// Creates the file, or opens an existing one, takes the exclusive share lock and only
// then truncates it. A temporary file is created with O_EXCL | O_NOFOLLOW and mode 0600,
// so an existing name fails with kOSErrorFileExists.
TFileDescriptor FileCreate(const std::string& path, bool temporary);
void FileClose(TFileDescriptor fd);

// Whole transfers at an offset (short only at the end of the file); -1 on failure.
std::int64_t FileReadAt(TFileDescriptor fd, void* buffer, std::int64_t count, std::int64_t offset);
std::int64_t FileWriteAt(TFileDescriptor fd, const void* buffer, std::int64_t count, std::int64_t offset);
bool FileTruncate(TFileDescriptor fd, std::int64_t size);
bool FileFlush(TFileDescriptor fd);
std::int64_t FileSize(TFileDescriptor fd);

// An exclusive, non-blocking lock of the byte range on the open file description (a
// read lock on a descriptor opened read-only, where a write lock is not allowed).
// Locks of one description never conflict with each other: callers that want
// conflicts inside the process keep their own table.
bool FileLockRange(TFileDescriptor fd, std::int64_t start, std::int64_t length, bool writable);
bool FileUnlockRange(TFileDescriptor fd, std::int64_t start, std::int64_t length);

// Deletes the file; refuses one without write permission bits (access denied) or one
// that another open holds (sharing violation).
bool FileDelete(const std::string& path);
// Renames the file, never replacing an existing one; refuses a file that another open
// holds; across file systems the file is copied and the original deleted.
bool FileRename(const std::string& path, const std::string& newPath);
// Removes the name without any checks (delete-on-close of temporary files).
bool FileUnlink(const std::string& path);

}  // namespace platform
