#pragma once
// Sets of 1-based record numbers kept as bitmaps, and the process-wide pool that
// recycles them.
#include <cstdint>

#include "platform/critical_section.h"
#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

// Record r is bit (r - 1) mod 32 of word (r - 1) div 32. Bits beyond the record count
// carry no meaning; counting and searching never look past it.
class TRecordsBitmap : public TEngineHeapObject {
 public:
  static constexpr std::int32_t kStorageBlock = 1024;

  TRecordsBitmap() = default;
  TRecordsBitmap(const TRecordsBitmap&) = delete;
  TRecordsBitmap& operator=(const TRecordsBitmap&) = delete;
  ~TRecordsBitmap();

  // Existing bits are kept; records added by growing start cleared.
  void SetRecordCount(std::int32_t n);
  bool IsSet(std::int32_t r) const {
    return r > 0 && r <= recordCount_ && ((bits_[(r - 1) >> 5] >> ((r - 1) & 31)) & 1u) != 0;
  }
  void Include(std::int32_t r) {
    if (r > 0 && r <= recordCount_) bits_[(r - 1) >> 5] |= 1u << ((r - 1) & 31);
  }
  void Exclude(std::int32_t r) {
    if (r > 0 && r <= recordCount_) bits_[(r - 1) >> 5] &= ~(1u << ((r - 1) & 31));
  }
  std::int32_t Count() const;
  // Set records among 1..r-1: the position of r inside the set.
  std::int32_t CountBefore(std::int32_t r) const;
  // Moves r to the n-th set record after it, raising counter once for each set record
  // passed; false when fewer than n follow (r then holds the last one found).
  bool FindNext(std::int32_t& r, std::int32_t n, std::int32_t& counter) const;
  // The same downwards; counter goes down once for each set record passed.
  bool FindPrior(std::int32_t& r, std::int32_t n, std::int32_t& counter) const;
  void AndWith(const TRecordsBitmap& other);
  void OrWith(const TRecordsBitmap& other);
  void Invert();
  void ClearAll();
  void SetAll();
  void Assign(const TRecordsBitmap& other);

  std::int32_t RecordCount() const { return recordCount_; }
  std::int32_t BitCount() const { return bitCount_; }
  std::int32_t WordCount() const { return wordCount_; }
  std::int32_t StorageSize() const { return storageSize_; }
  const std::uint32_t* Words() const { return bits_; }

 private:
  std::uint32_t* bits_ = nullptr;
  std::int32_t storageSize_ = 0;
  std::int32_t recordCount_ = 0;
  std::int32_t bitCount_ = 0;
  std::int32_t wordCount_ = 0;
};

class TRecordsBitmapStack : public TEngineHeapObject {
 public:
  TRecordsBitmapStack();
  ~TRecordsBitmapStack();

  // A cleared bitmap: the most recently pushed one, or a new one. Its record count and
  // storage stay as they were; the taker sets its own record count.
  TRecordsBitmap* Pop();
  void Push(TRecordsBitmap*& bitmap);
  std::int32_t PooledCount() const { return free_.Count; }

 private:
  platform::TCriticalSection lock_;
  TSystemList free_;
};

// Pop and Push on the process-wide pool, which exists while the support library runs.
TRecordsBitmap* GetRecordsBitmap();
void PutRecordsBitmap(TRecordsBitmap*& bitmap);

}  // namespace vellum
