/*
 * Keeps the state that a file's handlers share: the open handles with their positions, the logical
 * size and the locked byte ranges. No bytes are transferred here; Read and Write check the request
 * and move the position and size, leaving the buffer untouched. A handle call takes the object's
 * lock, turns the id into a table index with FindHandle and works on that entry before the lock is
 * released. The lock table helpers take no lock themselves, so LockRange and UnlockRange hold it
 * around them. lockTable_ holds the range entries and lockIndex_ finds them by first byte, so both
 * must change together.
 */
#include "support/abstract_file.h"

#include <algorithm>

namespace vellum {

TAbstractFile::TAbstractFile(std::string_view fileName) : FileName(fileName) {}

TAbstractFile::~TAbstractFile() {
  for (std::int32_t i = 0; i < lockTable_.Count; ++i) {
    auto* entry = lockTable_.At<TLockEntry>(i);
    EngineFree(entry);
  }
  for (std::int32_t i = 0; i < handleTable_.Count; ++i) {
    auto* entry = handleTable_.At<THandleEntry>(i);
    EngineFree(entry);
  }
}

std::int32_t TAbstractFile::FindHandle(std::int32_t id) {
  if (OpenCount <= 0) return -1;
  for (std::int32_t i = 0; i < handleTable_.Count; ++i)
    if (HandleAt(i)->Id == id) return i;
  return -1;
}

std::int32_t TAbstractFile::CreateNew() {
  TFileLockGuard guard(*this);
  // The qualified call runs this class's Open even when a derived class overrides it. Open takes
  // the lock a second time, so the critical section must let the same thread enter again.
  std::int32_t id = TAbstractFile::Open();
  Size = 0;
  return id;
}

std::int32_t TAbstractFile::Open() {
  TFileLockGuard guard(*this);
  auto* entry = static_cast<THandleEntry*>(EngineAlloc(sizeof(THandleEntry)));
  handleTable_.Add(entry);
  ++OpenCount;
  // The id is the number of entries: after a close it can repeat an id still in use,
  // and both handles then share the first entry of that id.
  entry->Id = handleTable_.Count;
  entry->Position = 0;
  return entry->Id;
}

void TAbstractFile::Close(std::int32_t id) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindHandle(id);
  if (index < 0) return;
  THandleEntry* entry = HandleAt(index);
  EngineFree(entry);
  // Deleting can shift later entries, so an index from FindHandle holds only until the lock is
  // released.
  handleTable_.Delete(index);
  --OpenCount;
}

std::int32_t TAbstractFile::Rename(std::string_view newName) {
  FileName = newName;
  return 0;
}

std::int32_t TAbstractFile::Delete() { return 0; }

std::int32_t TAbstractFile::Read(std::int32_t id, void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindHandle(id);
  if (index < 0) return 0;
  THandleEntry* entry = HandleAt(index);
  // Seek may leave the position outside the file, so it is tested here. A position equal to Size
  // passes and yields 0 bytes. With Size 100 and position 90, a request for 20 returns 10 and the
  // next one 0.
  if (entry->Position < 0 || entry->Position > Size || count <= 0) return 0;
  std::int32_t n = std::min(count, Size - entry->Position);
  entry->Position += n;
  return n;
}

std::int32_t TAbstractFile::Write(std::int32_t id, const void* buffer, std::int32_t count) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindHandle(id);
  if (index < 0) return 0;
  THandleEntry* entry = HandleAt(index);
  // Nothing is written before the start or past 2 GB.
  if (entry->Position < 0 || count < 0 || count > INT32_MAX - entry->Position) return 0;
  // The cut works in both directions: in a file of 200 bytes, position 50 makes the size 50 and
  // position 300 makes it 300.
  if (count == 0) {
    Size = entry->Position;
    return 0;
  }
  entry->Position += count;
  Size = std::max(Size, entry->Position);
  return count;
}

bool TAbstractFile::Flush() { return true; }

std::int32_t TAbstractFile::Seek(std::int32_t id, std::int32_t offset, std::int32_t origin) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindHandle(id);
  if (index < 0) return 0;
  THandleEntry* entry = HandleAt(index);
  switch (origin) {
    case kSeekFromStart: entry->Position = offset; break;
    case kSeekFromCurrent: entry->Position += offset; break;
    // The offset counts backwards from the end: with Size 100, an offset of 10 gives position 90.
    case kSeekFromEnd: entry->Position = Size - offset; break;
    default: break;
  }
  return entry->Position;
}

bool TAbstractFile::RangeIsFree(std::int32_t start, std::int32_t length) const {
  // The sum is taken in 64 bits because start + length can pass the 32-bit maximum.
  const std::int64_t last = static_cast<std::int64_t>(start) + length - 1;
  auto overlaps = [&](const TLockEntry* e) {
    return (e->First <= start && start <= e->Last) || (start <= e->First && e->First <= last);
  };
  // Locked ranges never overlap one another: beyond the entries that start at the
  // range's first byte or inside it, only the one starting just before it can reach it.
  auto after = lockIndex_.upper_bound(start);
  if (after != lockIndex_.end() && after->first <= last) return false;
  // Walks back over entries with the same first byte and stops after the first one below start.
  // With 0..9 and 20..29 locked, start 10 and length 10 is free, while length 11 reaches byte 20
  // and was already refused above.
  for (auto it = after; it != lockIndex_.begin();) {
    --it;
    const TLockEntry* e = lockTable_.At<TLockEntry>(it->second);
    if (overlaps(e)) return false;
    if (it->first < start) break;
  }
  return true;
}

void TAbstractFile::AddLockEntry(std::int32_t start, std::int32_t length) {
  auto* entry = static_cast<TLockEntry*>(EngineAlloc(sizeof(TLockEntry)));
  entry->First = start;
  entry->Last = static_cast<std::int32_t>(static_cast<std::int64_t>(start) + length - 1);
  entry->Length = length;
  // The index gets the place the entry is about to take, which is the count before the append. If
  // the append throws, the handler below removes exactly this pair, so the index never points past
  // the table.
  lockIndex_.emplace(start, lockTable_.Count);
  try {
    lockTable_.Add(entry);
  } catch (...) {
    EngineFree(entry);
    auto range = lockIndex_.equal_range(start);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == lockTable_.Count) {
        lockIndex_.erase(it);
        break;
      }
    throw;
  }
}

std::int32_t TAbstractFile::FindLockEntry(std::int32_t start, std::int32_t length) const {
  auto range = lockIndex_.equal_range(start);
  for (auto it = range.first; it != range.second; ++it)
    if (lockTable_.At<TLockEntry>(it->second)->Length == length) return it->second;
  return -1;
}

void TAbstractFile::RemoveLockEntry(std::int32_t index) {
  // Several entries may share a first byte, so the place in the table decides which pair goes.
  auto forget = [this](std::int32_t first, std::int32_t at) {
    auto range = lockIndex_.equal_range(first);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == at) {
        lockIndex_.erase(it);
        return;
      }
    }
  };
  auto* entry = lockTable_.At<TLockEntry>(index);
  forget(entry->First, index);
  // The last entry takes the free place, so that removing costs no move of the table.
  const std::int32_t lastIndex = lockTable_.Count - 1;
  // With three entries, removing index 0 puts entry 2 in place 0 and changes its index pair from 2
  // to 0. Place 2 is then deleted. Indexes obtained before this call may therefore mean another
  // entry afterwards.
  if (index != lastIndex) {
    auto* moved = lockTable_.At<TLockEntry>(lastIndex);
    forget(moved->First, lastIndex);
    lockIndex_.emplace(moved->First, index);
    lockTable_.Put(index, moved);
  }
  lockTable_.Delete(lastIndex);
  EngineFree(entry);
}

bool TAbstractFile::LockRange(std::int32_t start, std::int32_t length) {
  TFileLockGuard guard(*this);
  // The test and the insertion share one guard, so no other thread can lock an overlapping range
  // between them.
  if (!RangeIsFree(start, length)) return false;
  AddLockEntry(start, length);
  return true;
}

bool TAbstractFile::UnlockRange(std::int32_t start, std::int32_t length) {
  TFileLockGuard guard(*this);
  std::int32_t index = FindLockEntry(start, length);
  if (index < 0) return false;
  RemoveLockEntry(index);
  return true;
}

}  // namespace vellum
