#pragma once
// TPageStack: the page buffers an index file is not using at the moment. Pages cycle
// between the caches and this pool and are freed only with it.
#include <cstdint>

#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

class TIndexFile;
class TPage;

class TPageStack : public TEngineHeapObject {
 public:
  static constexpr std::int32_t kInitialCapacity = 4095;

  explicit TPageStack(TIndexFile* indexFile);
  ~TPageStack();
  TPageStack(const TPageStack&) = delete;
  TPageStack& operator=(const TPageStack&) = delete;

  // A cleared buffer: the most recently pushed one, or a new one.
  TPage* Pop();
  // Takes the buffer and clears the reference; nullptr does nothing.
  void Push(TPage*& page);
  std::int32_t PooledCount() const { return free_.Count; }

 private:
  TIndexFile* indexFile_;
  TSystemList free_;
};

}  // namespace vellum
