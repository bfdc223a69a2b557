#include "support/records_bitmap.h"

#include <bit>
#include <cstring>

#include "support/engine_errors.h"
#include "support/support_library.h"

namespace vellum {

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

// The bits set in words [0, n), read two words at a time into four sums that do not
// wait on each other. Built twice, with the processor's popcount instruction and
// without it, and chosen once when the program loads: without the instruction every
// std::popcount is a call into the compiler's library.
__attribute__((target_clones("popcnt", "default")))
std::int32_t CountWordBits(const std::uint32_t* words, std::int32_t n) {
  std::uint64_t sums[4] = {};
  std::int32_t w = 0;
  for (; w + 8 <= n; w += 8) {
    std::uint64_t pairs[4];
    std::memcpy(pairs, words + w, sizeof pairs);
    for (int i = 0; i < 4; ++i) sums[i] += static_cast<std::uint64_t>(std::popcount(pairs[i]));
  }
  for (; w < n; ++w) sums[0] += static_cast<std::uint64_t>(std::popcount(words[w]));
  return static_cast<std::int32_t>(sums[0] + sums[1] + sums[2] + sums[3]);
}

// The first word at or after w (up to last) that has a bit set, or last: eight words are
// tested together, as views are often sparse.
std::int32_t SkipZeroWordsUp(const std::uint32_t* words, std::int32_t w, std::int32_t last) {
  for (; w + 8 <= last; w += 8) {
    std::uint64_t pairs[4];
    std::memcpy(pairs, words + w, sizeof pairs);
    if ((pairs[0] | pairs[1] | pairs[2] | pairs[3]) != 0) break;
  }
  while (w < last && words[w] == 0) ++w;
  return w;
}

// The same downwards: the first word at or below w (down to 0) with a bit set, or 0.
std::int32_t SkipZeroWordsDown(const std::uint32_t* words, std::int32_t w) {
  for (; w >= 8; w -= 8) {
    std::uint64_t pairs[4];
    std::memcpy(pairs, words + w - 7, sizeof pairs);
    if ((pairs[0] | pairs[1] | pairs[2] | pairs[3]) != 0) break;
  }
  while (w > 0 && words[w] == 0) --w;
  return w;
}

// Bits 0..bit of a word.
std::uint32_t BitsUpTo(std::int32_t bit) { return bit >= 31 ? ~0u : (1u << (bit + 1)) - 1; }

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
  // Bit b holds record b + 1: the search starts at bit r and ends at the last record's.
  const std::int32_t lastWord = (recordCount_ - 1) / 32;
  const std::uint32_t lastMask = BitsUpTo((recordCount_ - 1) % 32);
  std::int32_t w = r / 32;
  std::uint32_t word = bits_[w] & ~BitsUpTo(r % 32 - 1);
  std::int32_t found = 0;
  for (;;) {
    if (w == lastWord) word &= lastMask;
    while (word) {
      r = w * 32 + std::countr_zero(word) + 1;
      ++counter;
      if (++found == n) return true;
      word &= word - 1;
    }
    if (w == lastWord) return false;
    w = SkipZeroWordsUp(bits_, w + 1, lastWord);
    word = bits_[w];
  }
}

bool TRecordsBitmap::FindPrior(std::int32_t& r, std::int32_t n, std::int32_t& counter) const {
  if (r <= 1) return false;
  std::int32_t from = r - 1 < recordCount_ ? r - 1 : recordCount_;
  if (from < 1) return false;
  std::int32_t w = (from - 1) / 32;
  std::uint32_t word = bits_[w] & BitsUpTo((from - 1) % 32);
  std::int32_t found = 0;
  for (;;) {
    while (word) {
      std::int32_t bit = 31 - std::countl_zero(word);
      r = w * 32 + bit + 1;
      --counter;
      if (++found == n) return true;
      word &= ~(1u << bit);
    }
    if (w == 0) return false;
    w = SkipZeroWordsDown(bits_, w - 1);
    word = bits_[w];
  }
}

// The loops work on local copies of the pointers and counts: a store through the
// 32-bit words may otherwise change the counts as far as the compiler knows, which
// keeps it from handling several words at once.
void TRecordsBitmap::AndWith(const TRecordsBitmap& other) {
  std::uint32_t* bits = bits_;
  const std::uint32_t* others = other.bits_;
  const std::int32_t count = wordCount_;
  const std::int32_t words = count < other.wordCount_ ? count : other.wordCount_;
  for (std::int32_t w = 0; w < words; ++w) bits[w] &= others[w];
  for (std::int32_t w = words; w < count; ++w) bits[w] = 0;
}

void TRecordsBitmap::OrWith(const TRecordsBitmap& other) {
  std::uint32_t* bits = bits_;
  const std::uint32_t* others = other.bits_;
  const std::int32_t words = wordCount_ < other.wordCount_ ? wordCount_ : other.wordCount_;
  for (std::int32_t w = 0; w < words; ++w) bits[w] |= others[w];
}

void TRecordsBitmap::Invert() {
  std::uint32_t* bits = bits_;
  const std::int32_t count = wordCount_;
  for (std::int32_t w = 0; w < count; ++w) bits[w] = ~bits[w];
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
