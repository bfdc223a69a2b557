#pragma once
// One sorted run of a sort, kept in a temporary file (".TMP") in the session's private
// directory, or in memory for an in-memory table. The file is created exclusively under
// a name of its own, written in whole blocks at its end, read back in order through a
// buffer of fixed-size entries, and closed and deleted with the object.
#include <cstdint>
#include <string_view>
#include <utility>

#include "support/file_handler.h"

namespace vellum {

class TRunFile : public TEngineHeapObject {
 public:
  TRunFile() = default;
  TRunFile(const TRunFile&) = delete;
  TRunFile& operator=(const TRunFile&) = delete;
  // Closes the file and deletes it; failures of either are ignored.
  ~TRunFile();

  // Creates the file with the first free name from counter on; counter is left behind
  // the name taken, so that the next run of the same sort takes the next one.
  void Create(std::string_view directory, bool inMemory, std::uint16_t& counter);
  // Writes the bytes at the end of what the run holds.
  void Append(const std::uint8_t* bytes, std::int32_t length);
  std::int32_t Size() const { return size_; }

  // Reading from the start, entrySize bytes an entry, through a buffer of about
  // bufferBytes (at least one entry, at most the run).
  void Rewind(std::int32_t entrySize, std::int32_t bufferBytes);
  // The next entry, valid until the next call (the caller may change it in place, as
  // the unscrambling of a record image does); nullptr when the run is read to its end.
  std::uint8_t* Next();

 private:
  TFileHandler file_;
  bool created_ = false;
  std::int32_t size_ = 0;
  std::uint8_t* buffer_ = nullptr;
  std::int32_t bufferCapacity_ = 0;
  std::int32_t bufferBytes_ = 0;
  std::int32_t entrySize_ = 1;
  std::int32_t read_ = 0;      // bytes of the file in the buffer or behind it
  std::int32_t buffered_ = 0;  // bytes in the buffer
  std::int32_t next_ = 0;      // offset of the next entry in the buffer
};

// A merge of runs keeps its runs in a min-heap by their current entries: after the top
// run moved on (or the heap changed at i), it sinks to its place. before(x, y) orders
// two runs.
template <class TRun, class TBefore>
void SinkRun(TRun** heap, std::int32_t size, std::int32_t i, TBefore before) {
  for (;;) {
    std::int32_t smallest = i;
    const std::int32_t left = 2 * i + 1, right = left + 1;
    if (left < size && before(heap[left], heap[smallest])) smallest = left;
    if (right < size && before(heap[right], heap[smallest])) smallest = right;
    if (smallest == i) return;
    std::swap(heap[i], heap[smallest]);
    i = smallest;
  }
}

}  // namespace vellum
