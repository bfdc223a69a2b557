#pragma once
// TBufferStore: clean buffers that a table file's cache gave up, kept so that a later
// miss on the same key can take the buffer back instead of reading and loading it from
// the file again. A buffer is either in the cache or here, never in both, and only
// buffers equal to what the file holds come here. The store is bounded by a number of
// buffers and by the memory they occupy; past either bound the least recently stored
// buffers leave first. Its owner empties it wherever it drops its cache, so the change
// detection that makes the cache stale makes the store stale too.
//
// Keys are looked up through an open-addressing table with linear probing (deletion
// shifts the following entries back), and the stored buffers form a chain in storing
// order; the arrays are allocated once, at the first store, and never per buffer. Each
// bucket holds its key beside the slot number, so that probing and the shifts of a
// deletion read the table alone, not the slots.
#include <cstdint>
#include <vector>

namespace vellum {

template <class TBuffer>
class TBufferStore {
 public:
  TBufferStore(std::int32_t maxBuffers, std::int64_t maxBytes) : maxBuffers_(maxBuffers), maxBytes_(maxBytes) {}
  TBufferStore(const TBufferStore&) = delete;
  TBufferStore& operator=(const TBufferStore&) = delete;

  // The buffer kept under the key, which leaves the store; nullptr when there is none.
  TBuffer* Take(std::int32_t key) {
    if (count_ == 0) return nullptr;
    const std::int32_t bucket = FindBucket(key);
    if (bucket < 0) return nullptr;
    const std::int32_t slot = buckets_[static_cast<std::size_t>(bucket)].Slot;
    TBuffer* buffer = slots_[static_cast<std::size_t>(slot)].Buffer;
    RemoveBucket(bucket);
    FreeSlot(slot);
    return buffer;
  }

  // Keeps a buffer under its key; a buffer already kept under the key is replaced.
  // Buffers that leave, the replaced one and those past the bounds, go to release; so
  // does the new one when it alone passes the memory bound.
  template <class TRelease>
  void Put(std::int32_t key, TBuffer* buffer, std::int64_t bytes, TRelease&& release) {
    if (maxBuffers_ <= 0 || bytes > maxBytes_) {
      release(buffer);
      return;
    }
    if (slots_.empty()) Allocate();
    if (TBuffer* old = Take(key)) release(old);
    while (count_ >= maxBuffers_ || bytes_ + bytes > maxBytes_) release(TakeOldest());
    const std::int32_t slot = freeHead_;
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    freeHead_ = s.Newer;
    s.Key = key;
    s.Buffer = buffer;
    s.Bytes = bytes;
    s.Older = newest_;
    s.Newer = -1;
    if (newest_ >= 0) slots_[static_cast<std::size_t>(newest_)].Newer = slot;
    newest_ = slot;
    if (oldest_ < 0) oldest_ = slot;
    std::size_t b = Home(key);
    while (buckets_[b].Slot >= 0) b = (b + 1) & mask_;
    buckets_[b] = TBucket{slot, key};
    ++count_;
    bytes_ += bytes;
  }

  // Every kept buffer goes to release; the store is empty afterwards.
  template <class TRelease>
  void DropAll(TRelease&& release) {
    while (count_ > 0) release(TakeOldest());
  }

  // New bounds; what was kept goes to release first.
  template <class TRelease>
  void SetLimits(std::int32_t maxBuffers, std::int64_t maxBytes, TRelease&& release) {
    DropAll(release);
    maxBuffers_ = maxBuffers;
    maxBytes_ = maxBytes;
    slots_.clear();
    buckets_.clear();
  }

  std::int32_t Count() const { return count_; }
  std::int64_t Bytes() const { return bytes_; }
  std::int32_t MaxBuffers() const { return maxBuffers_; }
  std::int64_t MaxBytes() const { return maxBytes_; }

 private:
  struct TBucket {
    std::int32_t Slot = -1;  // -1: empty
    std::int32_t Key = 0;
  };
  struct TSlot {
    std::int32_t Key = 0;
    TBuffer* Buffer = nullptr;
    std::int64_t Bytes = 0;
    std::int32_t Older = -1;  // stored before this one; in the free list, unused
    std::int32_t Newer = -1;  // stored after this one; in the free list, the next free slot
  };

  void Allocate() {
    slots_.resize(static_cast<std::size_t>(maxBuffers_));
    for (std::int32_t i = 0; i < maxBuffers_; ++i) slots_[static_cast<std::size_t>(i)].Newer = i + 1 < maxBuffers_ ? i + 1 : -1;
    freeHead_ = 0;
    // At most half the buckets are used, so that probes stay short.
    std::size_t size = 2;
    std::int32_t bits = 1;
    for (; size < 2 * static_cast<std::size_t>(maxBuffers_); size <<= 1) ++bits;
    buckets_.assign(size, TBucket());
    mask_ = size - 1;
    shift_ = 64 - bits;
  }

  std::size_t Home(std::int32_t key) const {
    // Keys are page offsets (low bits all zero) or record numbers: the high bits of the
    // product spread both.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) * 0x9E3779B97F4A7C15ull) >>
                                    shift_);
  }

  std::int32_t FindBucket(std::int32_t key) const {
    for (std::size_t b = Home(key);; b = (b + 1) & mask_) {
      if (buckets_[b].Slot < 0) return -1;
      if (buckets_[b].Key == key) return static_cast<std::int32_t>(b);
    }
  }

  // Empties a bucket and moves back the entries of the probe run behind it that would
  // otherwise no longer be found.
  void RemoveBucket(std::int32_t bucket) {
    std::size_t hole = static_cast<std::size_t>(bucket);
    buckets_[hole] = TBucket();
    for (std::size_t b = (hole + 1) & mask_; buckets_[b].Slot >= 0; b = (b + 1) & mask_) {
      const std::size_t home = Home(buckets_[b].Key);
      // The entry may fill the hole when its home does not lie cyclically in (hole, b].
      const bool reachable = hole < b ? (home > hole && home <= b) : (home > hole || home <= b);
      if (reachable) continue;
      buckets_[hole] = buckets_[b];
      buckets_[b] = TBucket();
      hole = b;
    }
  }

  // Out of the storing chain and into the free list.
  void FreeSlot(std::int32_t slot) {
    TSlot& s = slots_[static_cast<std::size_t>(slot)];
    if (s.Older >= 0) slots_[static_cast<std::size_t>(s.Older)].Newer = s.Newer; else oldest_ = s.Newer;
    if (s.Newer >= 0) slots_[static_cast<std::size_t>(s.Newer)].Older = s.Older; else newest_ = s.Older;
    --count_;
    bytes_ -= s.Bytes;
    s.Buffer = nullptr;
    s.Bytes = 0;
    s.Older = -1;
    s.Newer = freeHead_;
    freeHead_ = slot;
  }

  TBuffer* TakeOldest() { return Take(slots_[static_cast<std::size_t>(oldest_)].Key); }

  std::int32_t maxBuffers_;
  std::int64_t maxBytes_;
  std::vector<TSlot> slots_;
  std::vector<TBucket> buckets_;
  std::size_t mask_ = 0;
  std::int32_t shift_ = 63;
  std::int32_t freeHead_ = -1;
  std::int32_t oldest_ = -1;
  std::int32_t newest_ = -1;
  std::int32_t count_ = 0;
  std::int64_t bytes_ = 0;
};

}  // namespace vellum
