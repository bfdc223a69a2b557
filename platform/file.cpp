/*
 * Implements file access on POSIX calls, passing failures on through the last OS error. An open
 * file holds a flock share lock for as long as its descriptor lives, while byte ranges are locked
 * separately with fcntl. Deleting and renaming first take the exclusive share lock on a descriptor
 * of their own, so they fail while another open holds the file. Operations that change or lock
 * files first ask FileFaultStrikes, and a fault that strikes is reported from errno like a real
 * failure.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file_faults.h"
#include "platform/os_error.h"

namespace platform {
namespace {

// open() that retries when a signal interrupts it.
TFileDescriptor OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // Close-on-exec keeps the descriptor out of started programs, where an inherited copy would
    // also keep the share lock alive after this process closed its own.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The lock belongs to this open of the file, so two opens within one process conflict just as two
// processes do. LOCK_NB makes a conflict fail at once instead of waiting. Closing the last
// descriptor of the open releases it.
bool TakeShareLock(TFileDescriptor fd, TShareMode share) {
  int operation = (share == TShareMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

// Refuses directories and descriptors that fstat fails on; devices and pipes pass.
bool IsRegularFile(TFileDescriptor fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

// Closes fd keeping the error that made the caller give up.
void Abandon(TFileDescriptor fd, std::uint32_t error) {
  ::close(fd);
  // Set after the close, and from a value the caller took before it, since close may change errno.
  SetLastOSError(error);
}

// A new descriptor holding the exclusive share lock: proof that no other open holds the
// file. kNoFile with the error set otherwise.
TFileDescriptor ProbeUnshared(const std::string& path) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer. Reading rights are enough,
  // as flock does not ask for write access.
  TFileDescriptor fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    FailWithErrno();
    return kNoFile;
  }
  if (!TakeShareLock(fd, TShareMode::Exclusive)) {
    Abandon(fd, OSErrorFromErrno(errno));
    return kNoFile;
  }
  return fd;
}

// Second half of a rename between file systems. The caller keeps the source's share lock during
// the copy. O_EXCL refuses an existing target, and a failed copy removes the new file again. The
// old name goes only after fsync, so a crash during the copy cannot cost the only complete data.
bool CopyAcrossDevices(const std::string& path, const std::string& newPath, TFileDescriptor source) {
  struct stat st {};
  if (::fstat(source, &st) != 0) return FailWithErrno();
  TFileDescriptor target = OpenRetrying(newPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, st.st_mode & 07777);
  if (target < 0) return FailWithErrno();
  std::vector<char> buffer(65536);
  std::int64_t offset = 0;
  for (;;) {
    std::int64_t n = FileReadAt(source, buffer.data(), static_cast<std::int64_t>(buffer.size()), offset);
    if (n < 0 || (n > 0 && FileWriteAt(target, buffer.data(), n, offset) != n)) {
      // Saved first, because the close and unlink that follow are free to disturb the error state.
      std::uint32_t error = GetLastOSError();
      ::close(target);
      ::unlink(newPath.c_str());
      return FailWith(error);
    }
    if (n == 0) break;
    offset += n;
  }
  if (::fsync(target) != 0) {
    std::uint32_t error = OSErrorFromErrno(errno);
    ::close(target);
    ::unlink(newPath.c_str());
    return FailWith(error);
  }
  ::close(target);
  if (::unlink(path.c_str()) != 0) return FailWithErrno();
  return true;
}

}  // namespace

bool FileIsReadOnly(const std::string& path, bool& readOnly) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FailWithErrno();
  // Looks at the permission bits alone, not at what this process may do: 0444 is read-only, 0644
  // and 0464 are not.
  readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return true;
}

bool FileExistsOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// readOnly works both ways: true on entry asks for reading only, and it comes back true when a
// read-only file system forced that. Missing write permission is not softened in this way; it
// fails the open.
TFileDescriptor FileOpen(const std::string& path, TShareMode share, bool& readOnly, bool noFollow) {
  int follow = noFollow ? O_NOFOLLOW : 0;
  TFileDescriptor fd = kNoFile;
  if (!readOnly) {
    fd = OpenRetrying(path, O_RDWR | follow);
    // EISDIR, too, goes on to the read-only open, so that a directory ends in the access-denied
    // error below.
    if (fd < 0 && errno == EROFS) {
      readOnly = true;
    } else if (fd < 0 && errno != EISDIR) {
      FailWithErrno();
      return kNoFile;
    }
  }
  if (fd < 0) fd = OpenRetrying(path, O_RDONLY | follow);
  if (fd < 0) {
    FailWithErrno();
    return kNoFile;
  }
  if (!IsRegularFile(fd)) {
    Abandon(fd, kOSErrorAccessDenied);
    return kNoFile;
  }
  if (!TakeShareLock(fd, share)) {
    Abandon(fd, OSErrorFromErrno(errno));
    return kNoFile;
  }
  return fd;
}

TFileDescriptor FileCreate(const std::string& path, bool temporary) {
  if (FileFaultStrikes(TFileOperation::Create)) {
    FailWithErrno();
    return kNoFile;
  }
  // A temporary file must be new, is no symbolic link and is private to its owner. Other files may
  // exist already and are opened without O_TRUNC, because the lock is not held yet.
  TFileDescriptor fd = temporary ? OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)
                                 : OpenRetrying(path, O_RDWR | O_CREAT, 0666);
  if (fd < 0) {
    FailWithErrno();
    return kNoFile;
  }
  if (!IsRegularFile(fd)) {
    Abandon(fd, kOSErrorAccessDenied);
    return kNoFile;
  }
  if (!TakeShareLock(fd, TShareMode::Exclusive)) {
    Abandon(fd, OSErrorFromErrno(errno));
    return kNoFile;
  }
  // Emptied only under the exclusive lock; cutting earlier would destroy a file that another open
  // is using.
  if (!temporary && ::ftruncate(fd, 0) != 0) {
    Abandon(fd, OSErrorFromErrno(errno));
    return kNoFile;
  }
  return fd;
}

void FileClose(TFileDescriptor fd) {
  if (fd >= 0) ::close(fd);
}

// Repeats pread until count bytes are in or the file ends, so a short result means end of file:
// 100 bytes asked at offset 60 of an 80-byte file give 20. The descriptor's own position is
// neither used nor moved.
std::int64_t FileReadAt(TFileDescriptor fd, void* buffer, std::int64_t count, std::int64_t offset) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, static_cast<std::size_t>(count - done), offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWithErrno();
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Returns count or -1, never a partial count; after an error part of the data may already be in
// the file.
std::int64_t FileWriteAt(TFileDescriptor fd, const void* buffer, std::int64_t count, std::int64_t offset) {
  if (FileFaultStrikes(TFileOperation::Write)) {
    FailWithErrno();
    return -1;
  }
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buffer) + done, static_cast<std::size_t>(count - done),
                         offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWithErrno();
      return -1;
    }
    // Without this a write that makes no progress would loop forever.
    if (n == 0) {
      FailWith(kOSErrorDiskFull);
      return -1;
    }
    done += n;
  }
  return done;
}

bool FileTruncate(TFileDescriptor fd, std::int64_t size) {
  // Cutting a file is a write of the file layer (a write of 0 bytes).
  if (FileFaultStrikes(TFileOperation::Write)) return FailWithErrno();
  int result;
  do {
    result = ::ftruncate(fd, size);
  } while (result < 0 && errno == EINTR);
  return result == 0 || FailWithErrno();
}

bool FileFlush(TFileDescriptor fd) {
  if (FileFaultStrikes(TFileOperation::Flush)) return FailWithErrno();
  // fdatasync writes the data and the metadata needed to read it back, such as a new size, but may
  // leave out the time stamps.
  return ::fdatasync(fd) == 0 || FailWithErrno();
}

std::int64_t FileSize(TFileDescriptor fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    FailWithErrno();
    return -1;
  }
  return st.st_size;
}

// Open-file-description locks belong to the open file rather than the process: two opens in one
// process conflict, and closing one does not drop the other's locks. The call does not wait. A
// write lock needs a descriptor open for writing, and length 0 reaches to the end of the file
// however far it grows.
bool FileLockRange(TFileDescriptor fd, std::int64_t start, std::int64_t length, bool writable) {
  struct flock lock {};
  lock.l_type = writable ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // These lock commands require a zero l_pid and fail with EINVAL otherwise.
  lock.l_pid = 0;
  if (!FileFaultStrikes(TFileOperation::Lock) && ::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  // Both codes mean that another holder has the range; callers see one lock violation for either.
  if (errno == EAGAIN || errno == EACCES) return FailWith(kOSErrorLockViolation);
  return FailWithErrno();
}

bool FileUnlockRange(TFileDescriptor fd, std::int64_t start, std::int64_t length) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  if (FileFaultStrikes(TFileOperation::Unlock)) return FailWithErrno();
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || FailWithErrno();
}

bool FileDelete(const std::string& path) {
  if (FileFaultStrikes(TFileOperation::Delete)) return FailWithErrno();
  TFileDescriptor probe = ProbeUnshared(path);
  if (probe < 0) return false;
  struct stat st {};
  if (::fstat(probe, &st) != 0) {
    Abandon(probe, OSErrorFromErrno(errno));
    return false;
  }
  // unlink asks only for rights on the directory, so files without any write bit must be refused
  // here.
  if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    Abandon(probe, kOSErrorAccessDenied);
    return false;
  }
  // The share lock is held until the name is gone, so no other open can slip in.
  if (::unlink(path.c_str()) != 0) {
    Abandon(probe, OSErrorFromErrno(errno));
    return false;
  }
  ::close(probe);
  return true;
}

bool FileRename(const std::string& path, const std::string& newPath) {
  if (FileFaultStrikes(TFileOperation::Rename)) return FailWithErrno();
  TFileDescriptor probe = ProbeUnshared(path);
  if (probe < 0) return false;
  // The flag makes an existing target an error, where a plain rename would silently replace it.
  bool done = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0;
  if (!done && errno == EINVAL) {
    // A file system without RENAME_NOREPLACE: link and unlink never replace either.
    done = ::link(path.c_str(), newPath.c_str()) == 0 && ::unlink(path.c_str()) == 0;
  }
  // The probe doubles as the source of the copy, and stays open until the copy is done so that its
  // lock keeps others out.
  if (!done && errno == EXDEV) {
    done = CopyAcrossDevices(path, newPath, probe);
    ::close(probe);
    return done;
  }
  if (!done) {
    Abandon(probe, OSErrorFromErrno(errno));
    return false;
  }
  ::close(probe);
  return true;
}

// Takes no probe, unlike FileDelete: the name goes even while the file is open or write-protected,
// and existing descriptors keep working until closed.
bool FileUnlink(const std::string& path) {
  if (FileFaultStrikes(TFileOperation::Delete)) return FailWithErrno();
  return ::unlink(path.c_str()) == 0 || FailWithErrno();
}

}  // namespace platform
