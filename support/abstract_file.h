#pragma once
// One file of the process as all its handlers share it: the handle ids with their
// positions, the table of locked byte ranges and the object's own lock. The physical and
// in-memory files derive from it.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/critical_section.h"
#include <map>

#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

// A locked byte range: its first and last byte and its length.
struct TLockEntry {
  std::int32_t First;
  std::int32_t Last;
  std::int32_t Length;
};

// A handle id given out by Open and the position it reads and writes at.
struct THandleEntry {
  std::int32_t Id;
  std::int32_t Position;
};

// Seek origins.
inline constexpr std::int32_t kSeekFromStart = 0;
inline constexpr std::int32_t kSeekFromCurrent = 1;
inline constexpr std::int32_t kSeekFromEnd = 2;

// Sizes, positions and lengths are signed 32-bit: files are limited to 2 GB.
class TAbstractFile : public TEngineHeapObject {
 public:
  explicit TAbstractFile(std::string_view fileName);
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;
  virtual ~TAbstractFile();

  virtual bool IsInMemory() const = 0;

  // Index of the first handle entry with the id; -1 when none or nothing is open.
  virtual std::int32_t FindHandle(std::int32_t id);
  // Open and CreateNew return the new handle id (the number of entries after the append)
  // or a negated engine error code.
  virtual std::int32_t CreateNew();
  virtual std::int32_t Open();
  virtual void Close(std::int32_t id);
  // 0 or a negated engine error code.
  virtual std::int32_t Rename(std::string_view newName);
  virtual std::int32_t Delete();
  // Bytes transferred at the handle's position, which moves past them; a write of 0
  // bytes cuts the file at the position. 0 for an unknown id, -1 for a failure.
  virtual std::int32_t Read(std::int32_t id, void* buffer, std::int32_t count);
  virtual std::int32_t Write(std::int32_t id, const void* buffer, std::int32_t count);
  virtual bool Flush();
  // The new position (0 for an unknown id).
  virtual std::int32_t Seek(std::int32_t id, std::int32_t offset, std::int32_t origin);
  // Exclusive and non-blocking: refused when the range overlaps any locked range,
  // whoever locked it. Unlocking needs the exact first byte and length.
  virtual bool LockRange(std::int32_t start, std::int32_t length);
  virtual bool UnlockRange(std::int32_t start, std::int32_t length);

  void Enter() { lock_.Enter(); }
  void Leave() { lock_.Leave(); }

  std::int32_t LockCount() const { return lockTable_.Count; }
  const TLockEntry* LockAt(std::int32_t index) const { return lockTable_.At<TLockEntry>(index); }
  std::int32_t HandleCount() const { return handleTable_.Count; }

  bool Exclusive = false;
  bool ReadOnly = false;        // the file has the read-only attribute
  bool OpenedReadOnly = false;  // handed back to openers as their ReadOnly
  bool Temporary = false;
  std::string FileName;
  std::int32_t Size = 0;  // the logical size of an in-memory file
  std::int32_t OpenCount = 0;

 protected:
  THandleEntry* HandleAt(std::int32_t index) const { return handleTable_.At<THandleEntry>(index); }
  // The lock table's bookkeeping, shared by both kinds of file.
  bool RangeIsFree(std::int32_t start, std::int32_t length) const;
  void AddLockEntry(std::int32_t start, std::int32_t length);
  // Index of the entry with exactly this first byte and length; -1 when none.
  std::int32_t FindLockEntry(std::int32_t start, std::int32_t length) const;
  void RemoveLockEntry(std::int32_t index);

 private:
  platform::TCriticalSection lock_;
  TSystemList lockTable_;
  // The lock table's entries by first byte (with their places in the table), so that
  // a process holding many record locks tests a range without walking them all.
  std::multimap<std::int32_t, std::int32_t> lockIndex_;
  TSystemList handleTable_;
};

// Holds a file object's lock for a scope.
class TFileLockGuard {
 public:
  explicit TFileLockGuard(TAbstractFile& file) : file_(file) { file_.Enter(); }
  ~TFileLockGuard() { file_.Leave(); }
  TFileLockGuard(const TFileLockGuard&) = delete;
  TFileLockGuard& operator=(const TFileLockGuard&) = delete;

 private:
  TAbstractFile& file_;
};

}  // namespace vellum
