#include "support/records_bitmap.h"

#include <bit>
#include <cstring>

#include "support/engine_errors.h"
#include "support/support_library.h"

namespace vellum {
namespace {

// Mask of the bits of records first..last (1-based, inclusive) inside word w.
std::uint32_t WordMask(std::int32_t w, std::int32_t first, std::int32_t last) {
  std::int32_t lo = w * 32 + 1;
  std::int32_t from = first > lo ? first - lo : 0;
  std::int32_t to = last < lo + 31 ? last - lo : 31;
  if (to < from) return 0;
  std::uint32_t high = to == 31 ? ~0u : (1u << (to + 1)) - 1;
  return high & ~((1u << from) - 1);
}

}  // namespace

TRecordsBitmap::~TRecordsBitmap() { ResizeBuffer(0, kStorageBlock, bits_, storageSize_); }

void TRecordsBitmap::SetRecordCount(std::int32_t n) {
  if (n == recordCount_) return;
  std::int32_t old = recordCount_;
  std::int32_t bits = n <= 0 ? 0 : ((n + 31) / 32) * 32;
  ResizeBuffer(bits / 8, kStorageBlock, bits_, storageSize_);
  recordCount_ = n < 0 ? 0 : n;
  bitCount_ = bits;
  wordCount_ = bits / 32;
  // Storage kept from an earlier use (SetAll, Invert, a larger count) may hold set bits
  // beyond the old count; records that join the set start cleared.
  if (recordCount_ > old) {
    std::int32_t firstWord = old / 32;
    if (old % 32 != 0) {
      bits_[firstWord] &= (1u << (old % 32)) - 1;
      ++firstWord;
    }
    if (wordCount_ > firstWord)
      std::memset(bits_ + firstWord, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(wordCount_ - firstWord));
  }
}

namespace {

// The bits set in words [0, n). Built twice, with the processor's popcount instruction and
// without it, and chosen once when the program loads: without the instruction every
// std::popcount is a call into the compiler's library.
__attribute__((target_clones("popcnt", "default")))
std::int32_t CountWordBits(const std::uint32_t* words, std::int32_t n) {
  std::int32_t count = 0;
  for (std::int32_t w = 0; w < n; ++w) count += std::popcount(words[w]);
  return count;
}

}  // namespace

std::int32_t TRecordsBitmap::Count() const {
  std::int32_t full = recordCount_ / 32;
  std::int32_t count = CountWordBits(bits_, full);
  if (recordCount_ % 32 != 0) count += std::popcount(bits_[full] & ((1u << (recordCount_ % 32)) - 1));
  return count;
}

std::int32_t TRecordsBitmap::CountBefore(std::int32_t r) const {
  if (r <= 1) return 0;
  std::int32_t last = r - 1 < recordCount_ ? r - 1 : recordCount_;
  std::int32_t full = last / 32;
  std::int32_t count = CountWordBits(bits_, full);
  if (last % 32 != 0) count += std::popcount(bits_[full] & ((1u << (last % 32)) - 1));
  return count;
}

bool TRecordsBitmap::FindNext(std::int32_t& r, std::int32_t n, std::int32_t& counter) const {
  if (r < 0) r = 0;
  if (r + 1 > recordCount_) return false;
  std::int32_t found = 0;
  std::int32_t from = r + 1;
  for (std::int32_t w = (from - 1) / 32; w < wordCount_; ++w) {
    std::uint32_t word = bits_[w] & WordMask(w, from, recordCount_);
    while (word) {
      r = w * 32 + std::countr_zero(word) + 1;
      ++counter;
      if (++found == n) return true;
      word &= word - 1;
    }
  }
  return false;
}

bool TRecordsBitmap::FindPrior(std::int32_t& r, std::int32_t n, std::int32_t& counter) const {
  if (r <= 1) return false;
  std::int32_t from = r - 1 < recordCount_ ? r - 1 : recordCount_;
  if (from < 1) return false;
  std::int32_t found = 0;
  for (std::int32_t w = (from - 1) / 32; w >= 0; --w) {
    std::uint32_t word = bits_[w] & WordMask(w, 1, from);
    while (word) {
      std::int32_t bit = 31 - std::countl_zero(word);
      r = w * 32 + bit + 1;
      --counter;
      if (++found == n) return true;
      word &= ~(1u << bit);
    }
  }
  return false;
}

void TRecordsBitmap::AndWith(const TRecordsBitmap& other) {
  std::int32_t words = wordCount_ < other.wordCount_ ? wordCount_ : other.wordCount_;
  for (std::int32_t w = 0; w < words; ++w) bits_[w] &= other.bits_[w];
  for (std::int32_t w = words; w < wordCount_; ++w) bits_[w] = 0;
}

void TRecordsBitmap::OrWith(const TRecordsBitmap& other) {
  std::int32_t words = wordCount_ < other.wordCount_ ? wordCount_ : other.wordCount_;
  for (std::int32_t w = 0; w < words; ++w) bits_[w] |= other.bits_[w];
}

void TRecordsBitmap::Invert() {
  for (std::int32_t w = 0; w < wordCount_; ++w) bits_[w] = ~bits_[w];
}

void TRecordsBitmap::ClearAll() {
  if (storageSize_ > 0) std::memset(bits_, 0, static_cast<std::size_t>(storageSize_));
}

void TRecordsBitmap::SetAll() {
  if (storageSize_ > 0) std::memset(bits_, 0xFF, static_cast<std::size_t>(storageSize_));
}

void TRecordsBitmap::Assign(const TRecordsBitmap& other) {
  ResizeBuffer(other.storageSize_, kStorageBlock, bits_, storageSize_);
  recordCount_ = other.recordCount_;
  bitCount_ = other.bitCount_;
  wordCount_ = other.wordCount_;
  if (other.storageSize_ > 0) std::memcpy(bits_, other.bits_, static_cast<std::size_t>(other.storageSize_));
}

TRecordsBitmapStack::TRecordsBitmapStack() { free_.SetCapacity(512); }

TRecordsBitmapStack::~TRecordsBitmapStack() {
  for (std::int32_t i = 0; i < free_.Count; ++i) delete free_.At<TRecordsBitmap>(i);
  free_.Clear();
}

TRecordsBitmap* TRecordsBitmapStack::Pop() {
  platform::TCriticalSectionGuard guard(lock_);
  if (free_.Count == 0) return new TRecordsBitmap;
  auto* bitmap = static_cast<TRecordsBitmap*>(free_.Last());
  free_.Delete(free_.Count - 1);
  bitmap->ClearAll();
  return bitmap;
}

void TRecordsBitmapStack::Push(TRecordsBitmap*& bitmap) {
  if (!bitmap) return;
  platform::TCriticalSectionGuard guard(lock_);
  free_.Add(bitmap);
  bitmap = nullptr;
}

TRecordsBitmap* GetRecordsBitmap() {
  TRecordsBitmapStack* pool = SupportServices().BitmapPool;
  if (!pool) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return pool->Pop();
}

void PutRecordsBitmap(TRecordsBitmap*& bitmap) {
  if (!bitmap) return;
  TRecordsBitmapStack* pool = SupportServices().BitmapPool;
  if (!pool) {
    delete bitmap;
    bitmap = nullptr;
    return;
  }
  pool->Push(bitmap);
}

}  // namespace vellum
