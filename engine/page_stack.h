#pragma once
// TPageStack: the page buffers an index file is not using at the moment. Pages cycle
// between the caches and this pool and are freed only with it.
#include <cstdint>

#include "engine/buffer_pool.h"
#include "engine/page.h"

namespace vellum {

class TIndexFile;

class TPageStack : public TBufferPool<TPage, TIndexFile> {
 public:
  static constexpr std::int32_t kInitialCapacity = 4095;
  explicit TPageStack(TIndexFile* indexFile) : TBufferPool(indexFile, kInitialCapacity) {}
};

}  // namespace vellum
