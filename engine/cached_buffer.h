#pragma once
// TCachedBuffer: what every buffer of a file's buffer cache keeps for the cache: whether
// it is modified, how many hold it, and its two links in the most-recently-used chain.
// TBuffer is the buffer class itself, so that the links are of its own type.
#include <cstdint>

#include "support/engine_heap.h"

namespace vellum {

template <class> class TBufferCache;

template <class TBuffer>
class TCachedBuffer : public TEngineHeapObject {
 public:
  void AddUse() { ++useCount_; }
  void ReleaseUse() {
    if (useCount_ > 0) --useCount_;
  }
  void ClearUse() { useCount_ = 0; }
  std::uint16_t UseCount() const { return useCount_; }
  bool InUse() const { return useCount_ > 0; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  // Out of the most-recently-used chain, on the way into the file's pool.
  void LeaveChain() {
    older_ = nullptr;
    newer_ = nullptr;
  }

 protected:
  TCachedBuffer() = default;
  ~TCachedBuffer() = default;
  TCachedBuffer(const TCachedBuffer&) = delete;
  TCachedBuffer& operator=(const TCachedBuffer&) = delete;

  template <class> friend class TBufferCache;

  bool modified_ = false;
  std::uint16_t useCount_ = 0;
  TBuffer* older_ = nullptr;
  TBuffer* newer_ = nullptr;
};

}  // namespace vellum
