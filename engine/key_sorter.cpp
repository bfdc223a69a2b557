/*
 * Gathers fixed-size entries, each a key followed by its record number, and hands them back in
 * index order. If they fit in one run they are sorted in memory through small prefix-and-pointer
 * items; otherwise full buffers go to run files, which a heap merges during reading. The order of
 * calls is Add for the keys, then Sort, then Next until it returns false, with Rewind before
 * another pass. Whether any run exists decides where Rewind and Next read from.
 */
#include "engine/key_sorter.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/run_file.h"
#include "support/engine_heap.h"

namespace vellum {
namespace {

constexpr std::int32_t kRecordNumberBytes = 4;
// The gathering buffer grows in these steps up to one run.
constexpr std::int32_t kBufferStep = 262144;
constexpr std::int32_t kListStep = 1024;

std::int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Capacity is counted in elements here but in bytes by ResizeBuffer, hence the conversion both
// ways.
template <class T>
void GrowArray(T*& items, std::int32_t& capacity, std::int32_t count) {
  if (count <= capacity) return;
  std::int32_t bytes = capacity * static_cast<std::int32_t>(sizeof(T));
  ResizeBuffer(count * static_cast<std::int32_t>(sizeof(T)), kListStep * static_cast<std::int32_t>(sizeof(T)), items,
               bytes);
  capacity = bytes / static_cast<std::int32_t>(sizeof(T));
}

}  // namespace

// Current is the run's next unread entry, null at its end. Prefix is derived from Current, so the
// two must be updated together.
struct TKeySorter::TRun : TEngineHeapObject {
  TRunFile File;
  const std::uint8_t* Current = nullptr;
  std::uint64_t Prefix = 0;
};

// A 20-byte key gives entries of 24 bytes. reversed_ stays false for the internal index 31 even if
// its layout is marked descending.
TKeySorter::TKeySorter(const TKeyLayout& layout, std::string_view runDirectory, bool inMemory)
    : layout_(layout),
      keyLength_(layout.KeyLength),
      entrySize_(layout.KeyLength + kRecordNumberBytes),
      bytewise_(layout.Bytewise()),
      reversed_(layout.Descending && layout.IndexNumber != kSysDeletedIndex),
      runDirectory_(runDirectory),
      inMemory_(inMemory) {}

// The runs are owned through runs_; heap_ only points at them, so just its array is freed.
TKeySorter::~TKeySorter() {
  for (std::int32_t i = 0; i < runCount_; ++i) delete runs_[i];
  EngineFree(runs_);
  EngineFree(heap_);
  EngineFree(buffer_);
  EngineFree(items_);
  EngineFree(writeBuffer_);
}

// A run must hold at least one entry. With a limit of one open run, each further full buffer would
// first merge a single run into itself, so the limit is at least 2.
void TKeySorter::SetLimits(std::int32_t runBytes, std::int32_t maxOpenRuns) {
  runBytes_ = std::max(runBytes, entrySize_);
  openRunLimit_ = std::max(maxOpenRuns, 2);
}

// ---- Order ----------------------------------------------------------------------------

std::uint64_t TKeySorter::Prefix(const std::uint8_t* entry) const {
  if (!bytewise_) return 0;
  std::uint64_t prefix = 0;
  const std::int32_t n = std::min(keyLength_, 8);
  // The first byte lands in the highest bits, so comparing integers gives the order of the bytes:
  // a key 01 02 becomes 0x0102000000000000.
  for (std::int32_t i = 0; i < n; ++i) prefix |= static_cast<std::uint64_t>(entry[i]) << (56 - 8 * i);
  // A descending index orders its bytes downward, and so its prefixes.
  return reversed_ ? ~prefix : prefix;
}

std::int32_t TKeySorter::Order(std::uint64_t prefixA, const std::uint8_t* a, std::uint64_t prefixB,
                               const std::uint8_t* b) const {
  std::int32_t c;
  if (bytewise_) {
    // Both prefixes are already inverted for a descending index, so this result needs no negation,
    // unlike the memcmp below.
    if (prefixA != prefixB) return prefixA < prefixB ? -1 : 1;
    // Equal prefixes mean the first 8 bytes match, so only the rest is compared; a key of 8 bytes
    // or fewer is already decided.
    c = keyLength_ > 8 ? Sign(std::memcmp(a + 8, b + 8, static_cast<std::size_t>(keyLength_ - 8))) : 0;
    if (reversed_) c = -c;
  } else {
    c = CompareIndexKeys(layout_, a, b, keyLength_);
  }
  if (c != 0) return c;
  // Equal keys go by ascending record number, in a descending index too. The numbers are copied
  // out because an entry may start at an unaligned address.
  std::int32_t ra, rb;
  std::memcpy(&ra, a + keyLength_, sizeof ra);
  std::memcpy(&rb, b + keyLength_, sizeof rb);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// ---- Gathering ------------------------------------------------------------------------

void TKeySorter::Add(const std::uint8_t* key, std::int32_t recordNumber) {
  // The run is written before the entry that would overflow it. With 24-byte entries the default
  // run holds 2097120 / 24 = 87380, so the 87381st Add writes the first one.
  if (buffered_ > 0 && buffered_ + entrySize_ > runBytes_) WriteRun();
  ResizeBuffer(buffered_ + entrySize_, kBufferStep, buffer_, bufferCapacity_);
  std::uint8_t* entry = buffer_ + buffered_;
  std::memcpy(entry, key, static_cast<std::size_t>(keyLength_));
  std::memcpy(entry + keyLength_, &recordNumber, sizeof recordNumber);
  buffered_ += entrySize_;
  ++count_;
}

void TKeySorter::SortBuffer() {
  itemCount_ = buffered_ / entrySize_;
  GrowArray(items_, itemCapacity_, itemCount_);
  for (std::int32_t i = 0; i < itemCount_; ++i) {
    const std::uint8_t* entry = buffer_ + static_cast<std::int64_t>(i) * entrySize_;
    // Items point into buffer_, so the sort moves only items and not entries. They hold until the
    // buffer is refilled or resized.
    items_[i] = {Prefix(entry), entry};
  }
  std::sort(items_, items_ + itemCount_, [this](const TItem& x, const TItem& y) {
    return Order(x.Prefix, x.Entry, y.Prefix, y.Entry) < 0;
  });
  nextItem_ = 0;
}

TKeySorter::TRun* TKeySorter::CreateRun() {
  GrowArray(runs_, runCapacity_, runCount_ + 1);
  TRun* run = new TRun();
  // Listed before its file is created, so the destructor deletes the run even if Create fails.
  runs_[runCount_++] = run;
  run->File.Create(runDirectory_, inMemory_, runCounter_);
  ++runFilesMade_;
  return run;
}

void TKeySorter::WriteRun() {
  SortBuffer();
  // Merging first makes room for the new run: at the limit of 200, the 200 become one and this
  // buffer the second. The merge uses writeBuffer_ but leaves buffer_ and items_ alone, so the
  // sorted order survives it.
  if (runCount_ >= openRunLimit_) MergeRuns();
  TRun* run = CreateRun();
  ResizeBuffer(buffered_, kBufferStep, writeBuffer_, writeCapacity_);
  for (std::int32_t i = 0; i < itemCount_; ++i)
    std::memcpy(writeBuffer_ + static_cast<std::int64_t>(i) * entrySize_, items_[i].Entry,
                static_cast<std::size_t>(entrySize_));
  run->File.Append(writeBuffer_, buffered_);
  buffered_ = 0;
  itemCount_ = 0;
}

void TKeySorter::Sort() {
  if (runCount_ == 0) {
    SortBuffer();
    return;
  }
  // The last, partly filled buffer becomes a run too, so the merge reads from run files alone.
  if (buffered_ > 0) WriteRun();
  // The runs hold everything now.
  ResizeBuffer(0, 0, buffer_, bufferCapacity_);
  Rewind();
}

// ---- Reading in order ------------------------------------------------------------------

void TKeySorter::Sink(std::int32_t i) {
  SinkRun(heap_, heapSize_, i, [this](const TRun* x, const TRun* y) {
    return Order(x->Prefix, x->Current, y->Prefix, y->Current) < 0;
  });
}

void TKeySorter::StartMerge() {
  std::int32_t capacity = 0;
  EngineFree(heap_);
  heap_ = nullptr;
  GrowArray(heap_, capacity, runCount_);
  heapSize_ = 0;
  handedOut_ = nullptr;
  // The runs divide the merge buffer evenly: 200 runs get 4194304 / 200 = 20971 bytes each, and
  // never less than one entry.
  const std::int32_t share = std::max(entrySize_, kMergeBufferBytes / std::max(runCount_, 1));
  for (std::int32_t i = 0; i < runCount_; ++i) {
    TRun& run = *runs_[i];
    run.File.Rewind(entrySize_, share);
    run.Current = run.File.Next();
    if (!run.Current) continue;
    run.Prefix = Prefix(run.Current);
    heap_[heapSize_++] = &run;
  }
  // Builds the heap from the last parent upward; with 5 runs it sinks positions 1 and 0.
  for (std::int32_t i = heapSize_ / 2 - 1; i >= 0; --i) Sink(i);
}

void TKeySorter::Rewind() {
  if (runCount_ == 0)
    nextItem_ = 0;
  else
    StartMerge();
}

bool TKeySorter::Next(const std::uint8_t*& key, std::int32_t& recordNumber) {
  const std::uint8_t* entry;
  if (runCount_ == 0) {
    if (nextItem_ >= itemCount_) return false;
    entry = items_[nextItem_++].Entry;
  } else {
    if (handedOut_) {
      TRun* run = handedOut_;
      handedOut_ = nullptr;
      // The run handed out last is still at the top of the heap. It gets its next entry, or the
      // heap's last run takes its place when it has ended, and one sink restores the order.
      run->Current = run->File.Next();
      if (run->Current)
        run->Prefix = Prefix(run->Current);
      else
        heap_[0] = heap_[--heapSize_];
      Sink(0);
    }
    if (heapSize_ == 0) return false;
    handedOut_ = heap_[0];
    entry = handedOut_->Current;
  }
  key = entry;
  std::memcpy(&recordNumber, entry + keyLength_, sizeof recordNumber);
  return true;
}

void TKeySorter::MergeRuns() {
  // Kept out of runs_ until the end, so the merge does not read its own output and the run is
  // freed if a step fails.
  std::unique_ptr<TRun> target(new TRun());
  target->File.Create(runDirectory_, inMemory_, runCounter_);
  ++runFilesMade_;
  StartMerge();
  // The largest whole number of entries within a run: 1000 bytes and 24-byte entries give 41 * 24
  // = 984.
  const std::int32_t chunk = std::max(entrySize_, runBytes_ / entrySize_ * entrySize_);
  ResizeBuffer(chunk, kBufferStep, writeBuffer_, writeCapacity_);
  std::int32_t pending = 0;
  const std::uint8_t* key;
  std::int32_t recordNumber;
  while (Next(key, recordNumber)) {
    if (pending + entrySize_ > chunk) {
      target->File.Append(writeBuffer_, pending);
      pending = 0;
    }
    // The key from Next points at the whole entry, so copying entrySize_ bytes takes the record
    // number along.
    std::memcpy(writeBuffer_ + pending, key, static_cast<std::size_t>(entrySize_));
    pending += entrySize_;
  }
  target->File.Append(writeBuffer_, pending);
  handedOut_ = nullptr;
  heapSize_ = 0;
  // The old runs go only after the last entries have been appended to the target.
  for (std::int32_t i = 0; i < runCount_; ++i) delete runs_[i];
  runs_[0] = target.release();
  runCount_ = 1;
}

}  // namespace vellum
