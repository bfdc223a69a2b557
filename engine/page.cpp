/*
 * Holds one index page in memory as a run of equal-sized entries, and splits, merges and relinks
 * pages as entries come and go. Unpack expands stored bytes into entries and undoes leaf
 * compression; Pack is its reverse. Searches leave their result in UpdatePosition or ReadPosition,
 * and inserts and deletes work at UpdatePosition. They climb the tree through Parent and the
 * parent's own UpdatePosition, so a descent must have set both along the whole path; Parent is not
 * part of the stored page. After keys of a compressed leaf change, its per-entry counts and
 * packedSize_ must be recomputed before Pack.
 */
#include "engine/page.h"

#include <bit>
#include <cstring>

#include "engine/index_links.h"
#include "engine/index_file.h"
#include "support/engine_errors.h"
#include "support/records_bitmap.h"

namespace vellum {

using namespace file_integers;

namespace {

constexpr bool kNativeLittleEndian = std::endian::native == std::endian::little;

// Offsets inside an unpacked entry, after the key. The integers are in the machine's
// order; on a little-endian machine key, pointer and count are laid out as stored.
constexpr std::int32_t kPointerAt = 0;
constexpr std::int32_t kCountAt = 4;
// The duplicate and trailing counts are adjacent 16-bit words, so one four-byte store at this
// offset clears both.
constexpr std::int32_t kDuplicateAt = 8;
constexpr std::int32_t kTrailingAt = 10;

// These helpers go through memcpy because the integers follow a key of arbitrary length and so may
// lie at an unaligned address.
std::int32_t LoadInt(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void StoreInt(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }
std::uint16_t LoadWord(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void StoreWord(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// A link or child offset read from disk: 0 or a page boundary.
bool IsPageOffset(std::int32_t offset) { return offset >= 0 && offset % kIndexPageSize == 0; }

// Zero bytes counted backward from key[end - 1], at most limit.
std::int32_t TrailingZeros(const std::uint8_t* key, std::int32_t end, std::int32_t limit) {
  std::int32_t t = 0;
  while (t < limit && key[end - 1 - t] == 0) ++t;
  return t;
}

// Counts the bytes both keys share from the front, at most limit, so neither key is read beyond
// it.
std::int32_t LeadingEqual(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit) {
  std::int32_t p = 0;
  while (p < limit && a[p] == b[p]) ++p;
  return p;
}

}  // namespace

// Releases a fetched page when the scope ends, also on an exception.
class TPageHold {
 public:
  // A null file or page makes the hold do nothing. It cannot be copied, since two holds on one
  // page would release it twice.
  TPageHold(TIndexFile* file, TPage* page) : file_(file), page_(page) {}
  ~TPageHold() {
    if (file_ && page_) file_->ReleasePage(page_);
  }
  TPageHold(const TPageHold&) = delete;
  TPageHold& operator=(const TPageHold&) = delete;

 private:
  TIndexFile* file_;
  TPage* page_;
};

TPage::TPage(TIndexFile* indexFile) : indexFile_(indexFile) {}

TPage::~TPage() { EngineFree(entries_); }

// The entries are dropped before keySize_ changes because clearing them depends on the old entry
// size. With an unchanged key size the entries stay, even if the order or compression differs.
void TPage::SetSettings(std::uint8_t indexNumber, std::uint16_t keySize, bool descending, bool unique,
                        std::uint8_t compression) {
  // Entries of another key size mean nothing under the new one.
  if (keySize != keySize_) ResizeEntries(0);
  indexNumber_ = indexNumber;
  keySize_ = keySize;
  descending_ = descending;
  unique_ = unique;
  compression_ = compression;
}

// Callers rely on the error leaving by exception: after a failed check they go straight on to use
// the value that was checked.
void TPage::Corrupt() const {
  const std::string table = indexFile_ ? indexFile_->TableName() : std::string();
  SignalEngineError(kErrIndexCorrupt, table, "", "", "");
}

// Sets the count and grows the buffer if needed. Entries given up by shrinking are zeroed, which
// keeps the bytes behind the last entry zero; entries gained by growing are left for the caller to
// fill. Growing may move the buffer, so pointers from Entry() must be taken again afterwards.
// Modified is not touched.
void TPage::ResizeEntries(std::int32_t n) {
  std::int64_t bytes = static_cast<std::int64_t>(n) * EntrySize();
  if (bytes > entriesCapacity_) ResizeBuffer(static_cast<std::int32_t>(bytes), kEntryBufferStep, entries_, entriesCapacity_);
  if (n < entryCount_) {
    std::memset(entries_ + bytes, 0, static_cast<std::size_t>(static_cast<std::int64_t>(entryCount_ - n) * EntrySize()));
  }
  entryCount_ = n;
}

void TPage::SetEntryCount(std::int32_t n) {
  if (n == entryCount_) return;
  ResizeEntries(n);
  Modified = true;
}

void TPage::SetPrior(std::int32_t offset) {
  if (offset == prior_) return;
  prior_ = offset;
  Modified = true;
}

void TPage::SetNext(std::int32_t offset) {
  if (offset == next_) return;
  next_ = offset;
  Modified = true;
}

void TPage::SetPageType(std::uint8_t type) {
  if (type == type_) return;
  type_ = type;
  Modified = true;
}

std::int32_t TPage::Capacity() const {
  // The divisors exceed the stored sizes of k + 8 and k + 4, so a page within its capacity fits
  // its area. A compressed leaf's entry takes at least 6 bytes, two of counts and four of pointer,
  // which gives only an upper bound there; the real limit is packedSize_.
  if (IsInternal()) return kPageEntryArea / (keySize_ + 10);
  if (compression_ == kCompressNone) return kPageEntryArea / (keySize_ + 6);
  return kPageEntryArea / 6;
}

bool TPage::Overflows() const {
  if (IsCompressedLeaf()) return packedSize_ > kPageEntryArea;
  return entryCount_ > Capacity();
}

// ---- loading and storing ----

void TPage::Unpack(std::uint8_t* bytes, bool blank) {
  // The caller's buffer is decoded in place, and header_ is taken afterwards, so it holds the
  // readable form.
  if (indexFile_ && indexFile_->Encrypted()) indexFile_->UnscrambleRun(bytes, kIndexPageSize);
  std::memcpy(header_, bytes, kPageHeaderSize);
  std::uint8_t type = bytes[page_header_offset::kType];
  std::int32_t count = GetU16(bytes + page_header_offset::kEntryCount);
  std::int32_t prior = GetI32(bytes + page_header_offset::kPrior);
  std::int32_t next = GetI32(bytes + page_header_offset::kNext);
  std::uint16_t packed = GetU16(bytes + page_header_offset::kPackedSize);
  // The header is judged before type_ and the links are assigned, so a rejected page does not take
  // over bad links.
  if (type > kPageRootLeaf || !IsPageOffset(prior) || !IsPageOffset(next)) Corrupt();

  type_ = type;
  prior_ = prior;
  next_ = next;
  packedSize_ = packed;
  UpdatePosition = 1;
  Parent = 0;
  Free = false;
  Modified = false;
  // A blank page is taken as empty whatever count its bytes carry.
  if (blank || count == 0) {
    ResizeEntries(0);
    return;
  }

  // Capacity() depends on type_, so this test has to come after the type is set. It bounds count
  // before memory is sized from it.
  if (keySize_ < 1 || keySize_ > kMaxKeySize || count > Capacity()) {
    ResizeEntries(0);
    Corrupt();
  }
  // Every byte of the loaded entries is written below, so only a shrinking buffer needs
  // clearing.
  ResizeEntries(count);
  if (IsLeaf() && compression_ != kCompressNone) {
    UnpackCompressed(bytes, count);
    return;
  }
  const std::int32_t k = keySize_;
  const bool internal = IsInternal();
  const std::int32_t stored = k + (internal ? 8 : 4);
  const std::uint8_t* p = bytes + kPageHeaderSize;
  for (std::int32_t i = 1; i <= count; ++i, p += stored) {
    std::uint8_t* e = Entry(i);
    // Leaf entries are stored without a subtree count, so that field is set to zero below instead
    // of being read.
    if constexpr (kNativeLittleEndian) {
      // The stored entry is the front of the unpacked one: key, pointer, subtree count.
      std::memcpy(e, p, static_cast<std::size_t>(stored));
    } else {
      std::memcpy(e, p, static_cast<std::size_t>(k));
      StoreInt(e + k + kPointerAt, GetI32(p + k));
      if (internal) StoreInt(e + k + kCountAt, GetI32(p + k + 4));
    }
    if (!internal) StoreInt(e + k + kCountAt, 0);
    StoreInt(e + k + kDuplicateAt, 0);  // both counts
    if (internal) {
      std::int32_t pointer = LoadInt(e + k + kPointerAt);
      // A child can never be at offset 0, which stands for no page in the links. Leaf pointers are
      // record numbers and are not checked here.
      if (pointer <= 0 || !IsPageOffset(pointer)) {
        ResizeEntries(0);
        Corrupt();
      }
    }
  }
}

// Rebuilds each key from the one before it, so entries must be decoded in order. An entry is two
// bytes of counts, the stored middle of the key, sometimes the key's last four bytes, then the
// pointer. With compression both, a non-unique key of 20 bytes, p = 6 and t = 5, the middle is 20
// - 6 - 5 - 4 = 5 bytes and the entry takes 2 + 5 + 4 + 4 = 15.
void TPage::UnpackCompressed(const std::uint8_t* bytes, std::int32_t count) {
  const std::int32_t k = keySize_;
  std::int32_t pos = kPageHeaderSize;
  const std::int32_t end = kPageHeaderSize + kPageEntryArea;
  // Drops the entries first, so a page that fails halfway is not left with partly decoded keys.
  auto fail = [this]() {
    ResizeEntries(0);
    Corrupt();
  };
  for (std::int32_t i = 1; i <= count; ++i) {
    std::uint8_t* e = Entry(i);
    const std::uint8_t* previous = i > 1 ? Entry(i - 1) : nullptr;
    std::int32_t p = 0, t = 0, stored = 0, size = 0;
    bool rowIdTail = false;
    // Every form starts with two bytes of counts.
    if (pos + 2 > end) fail();
    switch (compression_) {
      case kCompressDuplicates:
        // The first entry has no predecessor to copy from, so its shared length is taken as 0
        // whatever is stored.
        p = i == 1 ? 0 : GetU16(bytes + pos);
        if (p > k) fail();
        stored = k - p;
        break;
      case kCompressTrailing:
        t = GetU16(bytes + pos);
        // In a non-unique index the last four key bytes are stored apart, and the zeros counted
        // are those in front of them. Otherwise nonzero tail bytes would hide the padding before
        // them.
        rowIdTail = !unique_;
        if (t > (unique_ ? k : k - 4)) fail();
        stored = k - t - (rowIdTail ? 4 : 0);
        break;
      default:  // both
        p = i == 1 ? 0 : bytes[pos];
        t = bytes[pos + 1];
        if (p > k) fail();
        // The tail is separate only if at least one byte remains in front of it. With k = 20 and p
        // = 17 the shared part already reaches into the last four bytes, so the remaining three
        // are stored plainly. CompressEntry and Pack use the same condition; all three must agree
        // or entries are misread.
        rowIdTail = !unique_ && k - p >= 5;
        if (t > k - p - (rowIdTail ? 4 : 0)) fail();
        stored = k - p - t - (rowIdTail ? 4 : 0);
        break;
    }
    size = 2 + stored + (rowIdTail ? 4 : 0) + 4;
    // Checked before the copies below, so neither a negative length nor a read past the entry area
    // can occur.
    if (stored < 0 || pos + size > end) fail();
    const std::uint8_t* src = bytes + pos + 2;
    if (p > 0) std::memcpy(e, previous, static_cast<std::size_t>(p));
    std::memcpy(e + p, src, static_cast<std::size_t>(stored));
    std::memset(e + p + stored, 0, static_cast<std::size_t>(t));
    src += stored;
    if (rowIdTail) {
      std::memcpy(e + k - 4, src, 4);
      src += 4;
    }
    StoreInt(e + k + kPointerAt, GetI32(src));
    StoreInt(e + k + kCountAt, 0);
    StoreWord(e + k + kDuplicateAt, static_cast<std::uint16_t>(p));
    StoreWord(e + k + kTrailingAt, static_cast<std::uint16_t>(t));
    pos += size;
  }
  // The sum of what was read: the size that later inserts and deletes adjust.
  packedSize_ = static_cast<std::uint16_t>(pos - kPageHeaderSize);
}

// For a compressed leaf this relies on the counts kept in the entry, so it gives the old size
// until CompressEntry rewrites them. The 6 is two bytes of counts plus the pointer.
std::int32_t TPage::StoredEntrySize(std::int32_t i) const {
  const std::int32_t k = keySize_;
  if (IsInternal()) return k + 8;
  switch (compression_) {
    case kCompressNone:
      return k + 4;
    case kCompressDuplicates:
      return k - DuplicateAt(i) + 6;
    case kCompressTrailing:
      return k - TrailingAt(i) + 6;
    default:
      return k - DuplicateAt(i) - TrailingAt(i) + 6;
  }
}

// Writes the whole page into bytes, which must have room for kIndexPageSize. A page marked Free is
// written with a count of 0 and no entries, though its entries stay in memory.
void TPage::Pack(std::uint8_t* bytes) {
  // The header's 13 bytes are all written; behind the entries the page is zero.
  bytes[page_header_offset::kType] = type_;
  PutU16(bytes + page_header_offset::kEntryCount, Free ? 0 : static_cast<std::uint16_t>(entryCount_));
  PutI32(bytes + page_header_offset::kPrior, prior_);
  PutI32(bytes + page_header_offset::kNext, next_);
  PutU16(bytes + page_header_offset::kPackedSize, packedSize_);
  std::uint8_t* out = bytes + kPageHeaderSize;
  std::uint8_t* const end = bytes + kIndexPageSize;
  if (!Free && entryCount_ > 0) {
    const std::int32_t k = keySize_;
    const bool compressed = IsCompressedLeaf();
    // A page that is too full must have been split before it gets here; it is refused rather than
    // cut short.
    if (compressed ? packedSize_ > kPageEntryArea : entryCount_ > Capacity()) Corrupt();
    if (!compressed) {
      // Within the capacity the stored entries fit the page: key and pointer (and an
      // internal entry's count) as they lie at the start of each entry in memory.
      const std::int32_t stored = k + (IsInternal() ? 8 : 4);
      const std::uint8_t* e = entries_;
      const std::int32_t size = EntrySize();
      std::int32_t i = 1;
      if constexpr (kNativeLittleEndian) {
        // Short entries (from 8 to 16 stored bytes, of at least 16 in memory) are copied
        // as 16 bytes each: the excess falls where the next entry is copied. The last one
        // is copied exactly, so nothing lands beyond the entries.
        if (stored >= 8 && stored <= 16 && size >= 16)
          for (; i < entryCount_; ++i, e += size, out += stored) std::memcpy(out, e, 16);
      }
      for (; i <= entryCount_; ++i, e += size, out += stored) {
        if constexpr (kNativeLittleEndian) {
          std::memcpy(out, e, static_cast<std::size_t>(stored));
        } else {
          std::memcpy(out, e, static_cast<std::size_t>(k));
          PutI32(out + k, LoadInt(e + k + kPointerAt));
          if (IsInternal()) PutI32(out + k + 4, LoadInt(e + k + kCountAt));
        }
      }
    } else {
      for (std::int32_t i = 1; i <= entryCount_; ++i) {
        const std::uint8_t* e = Entry(i);
        // Checks each entry against the page end as well as the total, so an entry whose counts
        // disagree with packedSize_ cannot write beyond the buffer.
        if (out + StoredEntrySize(i) > end) Corrupt();
        const std::int32_t pointer = LoadInt(e + k + kPointerAt);
        std::int32_t p = DuplicateAt(i), t = TrailingAt(i);
        bool rowIdTail = false;
        if (compression_ == kCompressBoth) {
          out[0] = static_cast<std::uint8_t>(p);
          out[1] = static_cast<std::uint8_t>(t);
          rowIdTail = !unique_ && k - p >= 5;
        } else if (compression_ == kCompressDuplicates) {
          PutU16(out, static_cast<std::uint16_t>(p));
        } else {
          PutU16(out, static_cast<std::uint16_t>(t));
          rowIdTail = !unique_;
        }
        out += 2;
        // The length must match what UnpackCompressed derives from the same counts, since it is
        // not stored itself.
        std::int32_t stored = k - p - t - (rowIdTail ? 4 : 0);
        std::memcpy(out, e + p, static_cast<std::size_t>(stored));
        out += stored;
        if (rowIdTail) {
          std::memcpy(out, e + k - 4, 4);
          out += 4;
        }
        PutI32(out, pointer);
        out += 4;
      }
    }
  }
  std::memset(out, 0, static_cast<std::size_t>(end - out));
  // The copy is made before scrambling, so header_ holds the readable header, as it does after
  // Unpack.
  std::memcpy(header_, bytes, kPageHeaderSize);
  if (indexFile_ && indexFile_->Encrypted()) indexFile_->ScrambleRun(bytes, kIndexPageSize);
  Modified = false;
}

// Leaves PageOffset and the index settings as they are. The page becomes an empty, unlinked root
// that counts as unmodified.
void TPage::Clear() {
  // Bytes beyond the entries are always zero.
  ResizeEntries(0);
  UpdatePosition = 1;
  ReadPosition = 1;
  Parent = 0;
  packedSize_ = 0;
  type_ = kPageRoot;
  prior_ = 0;
  next_ = 0;
  Free = false;
  Modified = false;
}

// Settings come first so that both pages have the same entry size when the entries are copied as
// one block. The copy also takes over position, parent and the modified state, but stays tied to
// its own index file.
void TPage::Assign(const TPage& page) {
  if (&page == this) return;
  SetSettings(page.indexNumber_, page.keySize_, page.descending_, page.unique_, page.compression_);
  // Only the entries beyond the new count are zeroed; the others are copied over.
  ResizeEntries(page.entryCount_);
  if (page.entryCount_ > 0)
    std::memcpy(entries_, page.entries_, static_cast<std::size_t>(static_cast<std::int64_t>(page.entryCount_) * EntrySize()));
  UpdatePosition = page.UpdatePosition;
  ReadPosition = page.ReadPosition;
  PageOffset = page.PageOffset;
  Parent = page.Parent;
  type_ = page.type_;
  packedSize_ = page.packedSize_;
  prior_ = page.prior_;
  next_ = page.next_;
  Free = page.Free;
  std::memcpy(header_, page.header_, kPageHeaderSize);
  Modified = page.Modified;
}

// Sets both counts of entry i from its own key and the key before it, and returns its stored size.
// It must run again for an entry whenever its key or its predecessor changes. For a unique key of
// 10 bytes, SMYTHE and four zeros after SMITH and five zeros, the shared part is 2 and the zeros 4
// under compression both, so the size is 10 - 2 - 4 + 6 = 10.
std::int32_t TPage::CompressEntry(std::int32_t i) {
  const std::int32_t k = keySize_;
  std::uint8_t* e = Entry(i);
  const std::uint8_t* previous = i > 1 ? Entry(i - 1) : nullptr;
  std::int32_t p = 0, t = 0;
  switch (compression_) {
    case kCompressDuplicates:
      p = previous ? LeadingEqual(previous, e, k) : 0;
      break;
    case kCompressTrailing:
      t = unique_ ? TrailingZeros(e, k, k) : TrailingZeros(e, k - 4, k - 4 > 0 ? k - 4 : 0);
      break;
    default:
      // Each count has a single byte in this form, hence the limit of 255.
      p = previous ? LeadingEqual(previous, e, k < 255 ? k : 255) : 0;
      if (unique_) {
        // Zeros already covered by the shared part must not be counted again. For two equal keys
        // the limit is 0, and the entry takes just 6 bytes.
        std::int32_t limit = k - p;
        t = TrailingZeros(e, k, limit < 255 ? limit : 255);
      } else if (k - p >= 5) {
        std::int32_t limit = k - p - 4;
        t = TrailingZeros(e, k - 4, limit < 255 ? limit : 255);
      }
      break;
  }
  StoreWord(e + k + kDuplicateAt, static_cast<std::uint16_t>(p));
  StoreWord(e + k + kTrailingAt, static_cast<std::uint16_t>(t));
  return k - p - t + 6;
}

// A total of 0xFFFF also tells InsertEntry and DeleteEntry that the sum is no longer exact and
// must be computed afresh.
void TPage::SetPackedTotal(std::int32_t total) {
  // Sums past 65535 only occur in a page about to be split; keep them visible as too big.
  packedSize_ = static_cast<std::uint16_t>(total > 0xFFFF ? 0xFFFF : total < 0 ? 0 : total);
}

// Recomputes all entries, which is needed after block moves because the first entry of a page may
// not refer to a predecessor. packedSize_ is 0 for internal pages and uncompressed leaves.
void TPage::ComputeCompression() {
  if (!IsCompressedLeaf() || entryCount_ == 0) {
    packedSize_ = 0;
    return;
  }
  std::int32_t total = 0;
  for (std::int32_t i = 1; i <= entryCount_; ++i) total += CompressEntry(i);
  SetPackedTotal(total);
}

// ---- entry access ----

std::int32_t TPage::Position(bool update) const {
  std::int32_t pos = update ? UpdatePosition : ReadPosition;
  // The order of the two limits matters: on an empty page the position is first raised to 1 and
  // then lowered to 0, which callers take as no entry.
  if (pos < 1) pos = 1;
  if (pos > entryCount_) pos = entryCount_;
  return pos;
}

const std::uint8_t* TPage::EntryKey(bool update) const {
  std::int32_t pos = Position(update);
  return pos > 0 ? Entry(pos) : nullptr;
}

std::int32_t TPage::PointerAt(std::int32_t i) const { return LoadInt(Entry(i) + keySize_ + kPointerAt); }
std::int32_t TPage::CountAt(std::int32_t i) const {
  // A leaf entry stands for one key, so sums over CountAt work alike on leaves and internal pages.
  return IsLeaf() ? 1 : LoadInt(Entry(i) + keySize_ + kCountAt);
}
std::uint16_t TPage::DuplicateAt(std::int32_t i) const { return LoadWord(Entry(i) + keySize_ + kDuplicateAt); }
std::uint16_t TPage::TrailingAt(std::int32_t i) const { return LoadWord(Entry(i) + keySize_ + kTrailingAt); }

// The compression counts are not adjusted, so a compressed leaf needs ComputeCompression
// afterwards. The memmove allows key to lie in this page.
void TPage::SetKeyAt(std::int32_t i, const std::uint8_t* key) {
  std::memmove(Entry(i), key, keySize_);
  Modified = true;
}
void TPage::SetPointerAt(std::int32_t i, std::int32_t value) {
  StoreInt(Entry(i) + keySize_ + kPointerAt, value);
  Modified = true;
}
void TPage::SetCountAt(std::int32_t i, std::int32_t value) {
  StoreInt(Entry(i) + keySize_ + kCountAt, value);
  Modified = true;
}

std::int32_t TPage::UpdatePointer() const {
  std::int32_t pos = Position(true);
  return pos > 0 ? PointerAt(pos) : 0;
}
std::int32_t TPage::ReadPointer() const {
  std::int32_t pos = Position(false);
  return pos > 0 ? PointerAt(pos) : 0;
}
std::int32_t TPage::UpdateCount() const {
  // A leaf answers 1 even when it is empty; only internal pages look at the position.
  if (IsLeaf()) return 1;
  std::int32_t pos = Position(true);
  return pos > 0 ? CountAt(pos) : 0;
}
std::int32_t TPage::ReadCount() const {
  if (IsLeaf()) return 1;
  std::int32_t pos = Position(false);
  return pos > 0 ? CountAt(pos) : 0;
}

void TPage::SetPointer(std::int32_t value) {
  std::int32_t pos = Position(true);
  if (pos > 0) SetPointerAt(pos, value);
}
void TPage::SetCount(std::int32_t value) {
  std::int32_t pos = Position(true);
  if (pos > 0 && IsInternal()) SetCountAt(pos, value);
}

void TPage::ReplaceKey(const std::uint8_t* key) {
  std::int32_t pos = Position(true);
  if (pos > 0) SetKeyAt(pos, key);
}

std::int32_t TPage::TotalCount() const {
  if (IsLeaf()) return entryCount_;
  // The sum runs in 64 bits and is narrowed only at the end.
  std::int64_t sum = 0;
  for (std::int32_t i = 1; i <= entryCount_; ++i) sum += CountAt(i);
  return static_cast<std::int32_t>(sum);
}

// Unlike Position, this accepts one place past the last entry, which counts the whole page. In an
// internal page with counts 40, 35 and 50, position 3 gives 75.
std::int32_t TPage::KeysBefore(bool update) const {
  std::int32_t pos = update ? UpdatePosition : ReadPosition;
  if (pos > entryCount_ + 1) pos = entryCount_ + 1;
  if (pos <= 1) return 0;
  if (IsLeaf()) return pos - 1;
  std::int64_t sum = 0;
  for (std::int32_t i = 1; i < pos; ++i) sum += CountAt(i);
  return static_cast<std::int32_t>(sum);
}

void TPage::FirstEntry(bool update) { (update ? UpdatePosition : ReadPosition) = 1; }
void TPage::LastEntry(bool update) {
  (update ? UpdatePosition : ReadPosition) = static_cast<std::uint16_t>(entryCount_);
}
void TPage::NextEntry(bool update) { ++(update ? UpdatePosition : ReadPosition); }
void TPage::PriorEntry(bool update) { --(update ? UpdatePosition : ReadPosition); }

// ---- searches ----

void TPage::RequireEntries() const {
  if (entryCount_ == 0) Corrupt();
}

// Binary search that returns the matching entry, or else the last entry that sorts before key, 0
// if there is none. With keys 10, 20, 30 and a search for 25, entry 2 is smaller, entry 3 is
// larger, and the result is 2. An empty page gives 0.
std::int32_t TPage::Locate(TIndexCursor& cursor, const std::uint8_t* key, bool& exact) {
  std::int32_t low = 1, high = entryCount_;
  exact = false;
  bool reversed;
  // Plain byte comparison is usable here; reversed says that the index order runs against it. The
  // test (c < 0) != reversed then means that the entry comes before the key.
  if (keySize_ > 0 && cursor.BytewiseKeys(reversed)) {
    // The same search with the comparison of plain bytes done here.
    const std::size_t size = static_cast<std::size_t>(keySize_);
    // Keys in ascending order go in behind the last entry: that one is looked at first.
    if (high > 1) {
      const int last = std::memcmp(Entry(high), key, size);
      if (last != 0 && (last < 0) != reversed) return high;
    }
    while (low <= high) {
      std::int32_t mid = (low + high) >> 1;
      int c = std::memcmp(Entry(mid), key, size);
      if (c == 0) {
        exact = true;
        return mid;
      }
      if ((c < 0) != reversed)
        low = mid + 1;
      else
        high = mid - 1;
    }
    return high;
  }
  while (low <= high) {
    std::int32_t mid = (low + high) >> 1;
    std::int32_t c = cursor.CompareKeys(Entry(mid), key, keySize_);
    if (c == 0) {
      exact = true;
      return mid;
    }
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return high;
}

bool TPage::FindExact(TIndexCursor& cursor, const std::uint8_t* key) {
  std::int32_t insertAfter;
  return FindExact(cursor, key, insertAfter);
}

// insertAfter keeps the 0 for a key below all entries, while UpdatePosition is raised to 1 so that
// it names an entry, and on an internal page a child to descend into. A match on an internal page
// is not a find, since its keys only lead to a leaf.
bool TPage::FindExact(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& insertAfter) {
  RequireEntries();
  bool exact;
  insertAfter = Locate(cursor, key, exact);
  UpdatePosition = static_cast<std::uint16_t>(insertAfter > 0 ? insertAfter : 1);
  return exact && IsLeaf();
}

// UpdatePosition may become 0 here, which InsertEntry reads as in front of the first entry.
void TPage::FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key) {
  RequireEntries();
  bool exact;
  UpdatePosition = static_cast<std::uint16_t>(Locate(cursor, key, exact));
}

void TPage::FindDeletePosition(TIndexCursor& cursor, const std::uint8_t* key) { FindExact(cursor, key); }

// Adds the keys in front of the chosen entry to ordinal, so calls from the root down to a leaf add
// up to the key's place. On keys 10, 20, 30 a leaf search for 25 picks entry 3 with nearest and
// entry 2 without. A key above all entries stays on the last one. Unlike FindExact, a match on an
// internal page returns true.
bool TPage::SearchKey(TIndexCursor& cursor, const std::uint8_t* key, bool nearest, std::int32_t& ordinal) {
  RequireEntries();
  bool exact;
  std::int32_t pos = Locate(cursor, key, exact);
  if (!exact) {
    if (IsLeaf() && nearest)
      pos = pos < entryCount_ ? pos + 1 : entryCount_;
    else if (pos < 1)
      pos = 1;
  }
  ReadPosition = static_cast<std::uint16_t>(pos);
  ordinal += KeysBefore(false);
  return exact;
}

bool TPage::SeekNotLess(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& ordinal) {
  return SearchKey(cursor, key, true, ordinal);
}

bool TPage::SeekNotGreater(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t& ordinal) {
  return SearchKey(cursor, key, false, ordinal);
}

// Walks forward from the first entry and keeps ordinal in step by adding the count of each entry
// passed. In a leaf with 10, 20, 30, key 25 and nearest, a high key of 40 stops at entry 3 with 2
// added. A high key of 28 rules that entry out, so the walk steps back to entry 2 and takes its
// count off again, leaving 1 added.
bool TPage::SearchBounded(TIndexCursor& cursor, const std::uint8_t* key, const std::uint8_t* highKey, bool nearest,
                          std::int32_t& ordinal) {
  RequireEntries();
  std::int32_t pos = 1;
  for (;;) {
    const std::uint8_t* e = Entry(pos);
    if (cursor.CompareKeys(e, highKey, keySize_) <= 0) {
      std::int32_t c = cursor.CompareKeys(e, key, keySize_);
      if (c < 0) {
        if (pos == entryCount_) break;
        ordinal += CountAt(pos);
        ++pos;
        continue;
      }
      if (c == 0) {
        ReadPosition = static_cast<std::uint16_t>(pos);
        return IsLeaf();
      }
      if (IsLeaf() && nearest) {
        ReadPosition = static_cast<std::uint16_t>(pos);
        return false;
      }
    }
    // Above the key or above the high key: back to the entry before.
    if (pos > 1) {
      --pos;
      ordinal -= CountAt(pos);
    }
    break;
  }
  ReadPosition = static_cast<std::uint16_t>(pos);
  return false;
}

void TPage::GoFirstEntry(std::int32_t& ordinal) {
  ReadPosition = 1;
  ordinal = 1;
}

// Adds to ordinal, where GoFirstEntry sets it, because the keys under earlier entries have to be
// summed at each level.
std::int32_t TPage::GoLastEntry(std::int32_t& ordinal) {
  ReadPosition = static_cast<std::uint16_t>(entryCount_);
  std::int32_t before = KeysBefore(false);
  ordinal += before;
  return before;
}

// ---- bitmap walks ----

bool TPage::NextInBitmap(std::int32_t& ordinal, const TRecordsBitmap& bitmap) {
  while (ReadPosition < entryCount_) {
    ++ReadPosition;
    ++ordinal;
    if (bitmap.IsSet(PointerAt(ReadPosition))) return true;
  }
  return false;
}

bool TPage::PriorInBitmap(std::int32_t& ordinal, const TRecordsBitmap& bitmap) {
  while (ReadPosition > 1) {
    --ReadPosition;
    --ordinal;
    if (bitmap.IsSet(PointerAt(ReadPosition))) return true;
  }
  return false;
}

bool TPage::NextInBitmapUpTo(TIndexCursor& cursor, std::int32_t& ordinal, const TRecordsBitmap& bitmap,
                             const std::uint8_t* highKey) {
  while (ReadPosition < entryCount_) {
    ++ReadPosition;
    ++ordinal;
    // False here leaves the position on the first entry above the bound, so it does not by itself
    // show whether the page or the range ended.
    if (cursor.CompareKeys(Entry(ReadPosition), highKey, keySize_) > 0) return false;
    if (bitmap.IsSet(PointerAt(ReadPosition))) return true;
  }
  return false;
}

bool TPage::PriorInBitmapDownTo(TIndexCursor& cursor, std::int32_t& ordinal, const TRecordsBitmap& bitmap,
                                const std::uint8_t* lowKey) {
  while (ReadPosition > 1) {
    --ReadPosition;
    --ordinal;
    if (cursor.CompareKeys(Entry(ReadPosition), lowKey, keySize_) < 0) return false;
    if (bitmap.IsSet(PointerAt(ReadPosition))) return true;
  }
  return false;
}

// Includes the entry at ReadPosition itself. True means the page ended before the range did;
// ReadPosition then stays where it was. False leaves it on the first entry above highKey.
bool TPage::MarkRangeInPage(TIndexCursor& cursor, const std::uint8_t* highKey, TRecordsBitmap& bitmap) {
  for (std::int32_t i = ReadPosition < 1 ? 1 : ReadPosition; i <= entryCount_; ++i) {
    if (cursor.CompareKeys(Entry(i), highKey, keySize_) > 0) {
      ReadPosition = static_cast<std::uint16_t>(i);
      return false;
    }
    bitmap.Include(PointerAt(i));
  }
  return true;
}

// Counts entries from the update position whose record numbers follow one another, at most count.
// With pointers 7, 8, 9, 12 and the position on the first, direction 1 gives 3. Any other
// direction walks back, expecting each number to be one lower.
std::int32_t TPage::RecordRun(std::int32_t count, std::int32_t direction) {
  RequireEntries();
  std::int32_t pos = Position(true);
  std::int32_t run = 1;
  if (direction == 1) {
    while (run < count && pos + run <= entryCount_ && PointerAt(pos + run) == PointerAt(pos + run - 1) + 1) ++run;
  } else {
    while (run < count && pos - run >= 1 && PointerAt(pos - run) == PointerAt(pos - run + 1) - 1) ++run;
  }
  return count < 1 ? 0 : run;
}

// ---- raw entry moves ----

void TPage::InsertRaw(std::int32_t at, const std::uint8_t* entry) {
  std::int32_t n = entryCount_;
  ResizeEntries(n + 1);
  // The slot is taken after resizing, which may have moved the buffer. For the same reason entry
  // must not point into this page.
  std::uint8_t* slot = Entry(at);
  if (at <= n) std::memmove(slot + EntrySize(), slot, static_cast<std::size_t>(static_cast<std::int64_t>(n - at + 1) * EntrySize()));
  std::memcpy(slot, entry, static_cast<std::size_t>(EntrySize()));
  Modified = true;
}

void TPage::RemoveRaw(std::int32_t at) {
  std::int32_t n = entryCount_;
  std::uint8_t* slot = Entry(at);
  if (at < n) std::memmove(slot, slot + EntrySize(), static_cast<std::size_t>(static_cast<std::int64_t>(n - at) * EntrySize()));
  // Zeroes the last slot, whose content has just been moved down by one.
  ResizeEntries(n - 1);
  Modified = true;
}

// Moves count entries starting at from to the page to, placed before its entry at.
void TPage::MoveEntries(TPage* to, std::int32_t from, std::int32_t count, std::int32_t at) {
  // Both pages need the same entry size and must be different pages. Compression counts travel
  // unchanged and no longer fit the new neighbours, so callers recompute both pages afterwards.
  if (count <= 0) return;
  std::int32_t size = EntrySize();
  std::int32_t toCount = to->entryCount_;
  to->ResizeEntries(toCount + count);
  std::uint8_t* dst = to->Entry(at);
  if (at <= toCount)
    std::memmove(dst + static_cast<std::int64_t>(count) * size, dst,
                 static_cast<std::size_t>(static_cast<std::int64_t>(toCount - at + 1) * size));
  std::memcpy(dst, Entry(from), static_cast<std::size_t>(static_cast<std::int64_t>(count) * size));
  std::int32_t n = entryCount_;
  if (from + count <= n)
    std::memmove(Entry(from), Entry(from + count), static_cast<std::size_t>(static_cast<std::int64_t>(n - from - count + 1) * size));
  ResizeEntries(n - count);
  Modified = true;
  to->Modified = true;
}

// The page returned has to be released, which callers do by putting it in a TPageHold at once.
TPage* TPage::Fetch(TIndexCursor& cursor, std::int32_t offset) {
  TPage* page = nullptr;
  // Key maintenance runs under the writer lock, where no other process can have
  // changed the table; a start-over answer here means the cache lost the path.
  if (!indexFile_->GetPage(cursor, offset, page, false) || !page) Corrupt();
  return page;
}

void TPage::Release(TPage* page) { indexFile_->ReleasePage(page); }

// ---- tree changes ----

void TPage::FixParentKey(TIndexCursor& cursor, const std::uint8_t* key) {
  // A parent's key repeats the first key of its child, so only a change at position 1 concerns it.
  // The climb ends at the root or where the child is not its parent's first entry. Putting 5
  // before 10 in the leftmost leaf changes 10 to 5 on each level.
  if (UpdatePosition != 1 || Parent == 0) return;
  TPage* parent = Fetch(cursor, Parent);
  TPageHold hold(indexFile_, parent);
  // FindInsertPosition leaves 0 for a key below all entries. If it stayed 0, a later split would
  // place the new page's entry in front of this page's entry.
  if (parent->UpdatePosition == 0) parent->UpdatePosition = 1;
  parent->ReplaceKey(key);
  parent->FixParentKey(cursor, key);
}

// Places the entry behind UpdatePosition: with 10, 20, 30 and position 2, key 25 becomes entry 3
// and 30 moves to 4. UpdatePosition then names the new entry. count matters only on internal
// pages. A page that overflows is split and its new half is entered in the parent, which may split
// in turn up to the root.
void TPage::InsertEntry(TIndexCursor& cursor, const std::uint8_t* key, std::int32_t count, std::int32_t pointer) {
  std::int32_t at = UpdatePosition;
  if (at > entryCount_) at = entryCount_;
  const std::int32_t k = keySize_;
  ResizeEntries(entryCount_ + 1);
  std::uint8_t* slot = Entry(at + 1);
  if (at + 1 < entryCount_)
    std::memmove(slot + EntrySize(), slot, static_cast<std::size_t>(static_cast<std::int64_t>(entryCount_ - at - 1) * EntrySize()));
  std::memset(slot, 0, static_cast<std::size_t>(EntrySize()));
  std::memcpy(slot, key, static_cast<std::size_t>(k));
  StoreInt(slot + k + kPointerAt, pointer);
  if (IsInternal()) StoreInt(slot + k + kCountAt, count);
  UpdatePosition = static_cast<std::uint16_t>(at + 1);
  Modified = true;

  if (IsCompressedLeaf() && packedSize_ < 0xFFFF) {
    // Only the new entry and the one after it change their counts.
    std::int32_t total = packedSize_;
    // The old size of the following entry must be subtracted before CompressEntry overwrites the
    // counts it is computed from.
    if (at + 2 <= entryCount_) total -= StoredEntrySize(at + 2);
    total += CompressEntry(at + 1);
    if (at + 2 <= entryCount_) total += CompressEntry(at + 2);
    SetPackedTotal(total);
  } else {
    ComputeCompression();
  }
  FixParentKey(cursor, Entry(UpdatePosition));
  if (!Overflows()) return;

  // Remembered now because Split turns a root into an ordinary internal page or leaf.
  const bool wasRoot = IsRoot();
  TPage* newPage = nullptr;
  indexFile_->AllocatePage(cursor, newPage);
  TPageHold holdNew(indexFile_, newPage);
  Split(cursor, newPage);
  // The old root stays in its place as the left child, and a new page above it becomes the root,
  // so the tree grows by one level.
  if (wasRoot) {
    TPage* root = nullptr;
    indexFile_->AllocatePage(cursor, root);
    TPageHold holdRoot(indexFile_, root);
    root->SetPageType(kPageRoot);
    root->SetEntryCount(2);
    root->SetKeyAt(1, KeyAt(1));
    root->SetPointerAt(1, PageOffset);
    root->SetCountAt(1, TotalCount());
    root->SetKeyAt(2, newPage->KeyAt(1));
    root->SetPointerAt(2, newPage->PageOffset);
    root->SetCountAt(2, newPage->TotalCount());
    root->ComputeCompression();
    indexFile_->SetRootPage(indexNumber_, root->PageOffset);
    Parent = root->PageOffset;
    newPage->Parent = root->PageOffset;
    return;
  }
  if (Parent == 0) Corrupt();
  TPage* parent = Fetch(cursor, Parent);
  TPageHold holdParent(indexFile_, parent);
  // This count must be set before the insert, which moves the parent's UpdatePosition on to the
  // new entry.
  parent->SetCount(TotalCount());
  parent->InsertEntry(cursor, newPage->KeyAt(1), newPage->TotalCount(), newPage->PageOffset);
}

// Adds at the end without searching, splitting or telling the parent, so keys must arrive in index
// order and the caller looks after the upper levels. False means the page is full and its entries
// are unchanged.
bool TPage::AppendEntry(const std::uint8_t* key, std::int32_t count, std::int32_t pointer) {
  const std::int32_t n = entryCount_;
  const bool compressed = IsCompressedLeaf();
  if (!compressed && n >= Capacity()) return false;
  ResizeEntries(n + 1);
  std::uint8_t* slot = Entry(n + 1);
  std::memset(slot, 0, static_cast<std::size_t>(EntrySize()));
  std::memcpy(slot, key, static_cast<std::size_t>(keySize_));
  StoreInt(slot + keySize_ + kPointerAt, pointer);
  if (IsInternal()) StoreInt(slot + keySize_ + kCountAt, count);
  if (compressed) {
    // Only the new entry's counts are new: the earlier ones keep their neighbours.
    const std::int32_t total = (n == 0 ? 0 : packedSize_) + CompressEntry(n + 1);
    if (total > kPageEntryArea) {
      // Compressed size is known only after the entry is in place, so one that does not fit is
      // taken out again.
      ResizeEntries(n);
      return false;
    }
    SetPackedTotal(total);
  }
  Modified = true;
  return true;
}

// Moves the upper half to newPage and links it in behind this page: with 7 entries, 5 to 7 go and
// 4 stay. The parent is not told; InsertEntry does that.
void TPage::Split(TIndexCursor& cursor, TPage* newPage) {
  const std::int32_t n = entryCount_;
  const std::int32_t moved = n / 2;
  const std::uint8_t type = IsInternal() ? kPageInternal : kPageLeaf;
  newPage->SetSettings(indexNumber_, keySize_, descending_, unique_, compression_);
  newPage->SetPageType(type);
  SetPageType(type);
  MoveEntries(newPage, n - moved + 1, moved, newPage->entryCount_ + 1);

  const std::int32_t oldNext = next_;
  newPage->SetPrior(PageOffset);
  newPage->SetNext(oldNext);
  SetNext(newPage->PageOffset);
  if (oldNext != 0) {
    TPage* following = Fetch(cursor, oldNext);
    TPageHold hold(indexFile_, following);
    following->SetPrior(newPage->PageOffset);
  }
  newPage->Parent = Parent;
  Modified = true;
  newPage->Modified = true;
  ComputeCompression();
  newPage->ComputeCompression();
  if (!IsCompressedLeaf()) return;

  if (newPage->packedSize_ > kPageEntryArea) {
    // Halves with equal numbers of entries can differ in packed size, so entries pass one by one
    // to the other page. Both are recomputed each time because a page's first entry is stored
    // without a shared part. The receiving page may overflow in turn, which the check after the
    // loop catches.
    while (newPage->packedSize_ > kPageEntryArea && newPage->entryCount_ > 1) {
      newPage->MoveEntries(this, 1, 1, entryCount_ + 1);
      ComputeCompression();
      newPage->ComputeCompression();
    }
    if (packedSize_ > kPageEntryArea || newPage->packedSize_ > kPageEntryArea) Corrupt();
  } else if (packedSize_ > kPageEntryArea) {
    while (packedSize_ > kPageEntryArea && entryCount_ > 1) {
      MoveEntries(newPage, entryCount_, 1, 1);
      ComputeCompression();
      newPage->ComputeCompression();
    }
    if (packedSize_ > kPageEntryArea || newPage->packedSize_ > kPageEntryArea) Corrupt();
  }
}

// Removes the entry at UpdatePosition, which must name an existing one. Compressed leaves are
// dropped only when empty; other pages below half their capacity are merged or levelled with a
// neighbour, and an emptied parent entry is removed by the same method one level up.
void TPage::DeleteEntry(TIndexCursor& cursor) {
  const std::int32_t at = UpdatePosition;
  if (at < 1 || at > entryCount_) Corrupt();
  if (IsCompressedLeaf() && packedSize_ < 0xFFFF) {
    // Only the entry that moves into the place changes its counts.
    std::int32_t total = packedSize_ - StoredEntrySize(at);
    if (at < entryCount_) total -= StoredEntrySize(at + 1);
    RemoveRaw(at);
    if (at <= entryCount_) total += CompressEntry(at);
    SetPackedTotal(entryCount_ > 0 ? total : 0);
  } else {
    RemoveRaw(at);
    ComputeCompression();
  }
  if (UpdatePosition > entryCount_) UpdatePosition = static_cast<std::uint16_t>(entryCount_);
  // If the first entry went, its successor's key becomes the key in the parent; at any other
  // position the call does nothing.
  if (entryCount_ > 0) FixParentKey(cursor, Entry(UpdatePosition));

  if (IsCompressedLeaf()) {
    if (entryCount_ > 0) return;
    if (Parent == 0) {
      SetPrior(0);
      SetNext(0);
      indexFile_->FreePage(cursor, this);
      // A root offset of 0 stands for an index without entries.
      indexFile_->SetRootPage(indexNumber_, 0);
      return;
    }
    if (next_ != 0) {
      TPage* following = Fetch(cursor, next_);
      TPageHold hold(indexFile_, following);
      following->SetPrior(prior_);
    }
    if (prior_ != 0) {
      TPage* preceding = Fetch(cursor, prior_);
      TPageHold hold(indexFile_, preceding);
      preceding->SetNext(next_);
    }
    // Saved because Parent is cleared before the page is freed, while the parent's entry still has
    // to be deleted afterwards.
    std::int32_t parentOffset = Parent;
    Parent = 0;
    SetPrior(0);
    SetNext(0);
    indexFile_->FreePage(cursor, this);
    TPage* parent = Fetch(cursor, parentOffset);
    TPageHold hold(indexFile_, parent);
    parent->DeleteEntry(cursor);
    return;
  }

  const std::int32_t capacity = Capacity();
  if (entryCount_ >= capacity / 2) return;

  if (Parent != 0) {
    TPage* parent = Fetch(cursor, Parent);
    TPageHold holdParent(indexFile_, parent);
    const std::int32_t e = parent->UpdatePosition;
    const std::int32_t last = parent->entryCount_;
    if (e < 1 || e > last) Corrupt();
    // A page that is not its parent's first has a left neighbour under the same parent, so both
    // entries can be corrected there. The first page turns to its right neighbour instead.
    if (e > 1 || last == 1) {
      if (prior_ == 0) Corrupt();
      TPage* left = Fetch(cursor, prior_);
      TPageHold holdLeft(indexFile_, left);
      // The sum must stay below the capacity, so the merged page can take another entry without
      // splitting at once.
      if (entryCount_ + left->entryCount_ < capacity) {
        MergeIntoLeft(cursor, left);
        indexFile_->FreePage(cursor, this);
        // Done before the delete, since that may merge the parent itself and move its entries.
        parent->SetCountAt(e - 1, left->TotalCount());
        parent->DeleteEntry(cursor);
      } else {
        ShareWithLeft(left);
        UpdatePosition = 1;
        // Here the entry is not the parent's first, so the new key need not be passed further up.
        parent->SetKeyAt(e, KeyAt(1));
        parent->SetCountAt(e, TotalCount());
        parent->SetCountAt(e - 1, left->TotalCount());
      }
    } else {
      if (next_ == 0) Corrupt();
      TPage* right = Fetch(cursor, next_);
      TPageHold holdRight(indexFile_, right);
      if (entryCount_ + right->entryCount_ < capacity) {
        MergeIntoRight(cursor, right);
        indexFile_->FreePage(cursor, this);
        // The right page now begins with this page's entries, so its parent entry takes the lower
        // key. Once entry 1 is deleted it becomes the first, and the delete hands that key on
        // upward.
        parent->SetKeyAt(2, right->KeyAt(1));
        parent->SetCountAt(2, right->TotalCount());
        parent->UpdatePosition = 1;
        parent->DeleteEntry(cursor);
      } else {
        ShareWithRight(right);
        // Only the right page gets a new first key here; entries coming from it are added at the
        // end of this page.
        parent->SetCountAt(1, TotalCount());
        parent->SetKeyAt(2, right->KeyAt(1));
        parent->SetCountAt(2, right->TotalCount());
      }
    }
    return;
  }

  // The root.
  if (IsLeaf()) {
    if (entryCount_ == 0) {
      SetPrior(0);
      SetNext(0);
      indexFile_->FreePage(cursor, this);
      indexFile_->SetRootPage(indexNumber_, 0);
    }
    return;
  }
  // An internal root with a single child adds nothing, so the child takes its place and the tree
  // loses a level.
  if (entryCount_ != 1) return;
  const std::int32_t child = PointerAt(1);
  // The new root must be registered before GetRootPage is asked for it below.
  indexFile_->SetRootPage(indexNumber_, child);
  SetPrior(0);
  SetNext(0);
  indexFile_->FreePage(cursor, this);
  bool startOver = false;
  TPage* root = nullptr;
  if (!indexFile_->GetRootPage(cursor, 1, startOver, root) || !root) Corrupt();
  TPageHold holdRoot(indexFile_, root);
  root->SetPageType(root->IsLeaf() ? kPageRootLeaf : kPageRoot);
  root->Parent = 0;
  root->SetPrior(0);
  root->SetNext(0);
}

void TPage::MergeIntoLeft(TIndexCursor& cursor, TPage* left) {
  MoveEntries(left, 1, entryCount_, left->entryCount_ + 1);
  // Closes the chain around this page: left and the following page now point at each other. This
  // page ends up empty and unlinked, ready to be freed.
  left->SetNext(next_);
  if (next_ != 0) {
    TPage* following = Fetch(cursor, next_);
    TPageHold hold(indexFile_, following);
    following->SetPrior(left->PageOffset);
  }
  SetPrior(0);
  SetNext(0);
  Parent = 0;
  ComputeCompression();
  left->ComputeCompression();
}

void TPage::MergeIntoRight(TIndexCursor& cursor, TPage* right) {
  // The entries go in front of those of right, as they are all lower in index order.
  MoveEntries(right, 1, entryCount_, 1);
  right->SetPrior(prior_);
  if (prior_ != 0) {
    TPage* preceding = Fetch(cursor, prior_);
    TPageHold hold(indexFile_, preceding);
    preceding->SetNext(right->PageOffset);
  }
  SetPrior(0);
  SetNext(0);
  Parent = 0;
  ComputeCompression();
  right->ComputeCompression();
}

void TPage::ShareWithLeft(TPage* left) {
  const std::int32_t m = left->entryCount_ + entryCount_;
  // The left page gets the odd entry. With 15 on the left and 6 here, m is 21 and keepLeft 11, so
  // entries 12 to 15 move to the front of this page, leaving 11 and 10.
  const std::int32_t keepLeft = m - m / 2;
  if (left->entryCount_ > keepLeft)
    left->MoveEntries(this, keepLeft + 1, left->entryCount_ - keepLeft, 1);
  else if (left->entryCount_ < keepLeft)
    MoveEntries(left, 1, keepLeft - left->entryCount_, left->entryCount_ + 1);
  ComputeCompression();
  left->ComputeCompression();
}

void TPage::ShareWithRight(TPage* right) {
  const std::int32_t m = entryCount_ + right->entryCount_;
  // Here too the right page of the pair gets the odd entry: with 6 here and 15 in right, keepThis
  // is 10, so the first 4 of right are appended here and 11 remain there.
  const std::int32_t keepThis = m / 2;
  if (entryCount_ > keepThis)
    MoveEntries(right, keepThis + 1, entryCount_ - keepThis, 1);
  else if (entryCount_ < keepThis)
    right->MoveEntries(this, 1, keepThis - entryCount_, entryCount_ + 1);
  ComputeCompression();
  right->ComputeCompression();
}

}  // namespace vellum
