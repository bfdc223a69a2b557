#pragma once
// A record image from the engine heap for the time of one execution, freed on every way
// out: the rows of a built result and the rows an INSERT ... SELECT reads.
#include <cstdint>

#include "support/engine_heap.h"

namespace vellum {

class TResultRecord {
 public:
  explicit TResultRecord(std::int32_t size) : image_(static_cast<std::uint8_t*>(EngineAlloc(size))) {}
  ~TResultRecord() { EngineFree(image_); }
  TResultRecord(const TResultRecord&) = delete;
  TResultRecord& operator=(const TResultRecord&) = delete;
  std::uint8_t* Get() const { return image_; }

 private:
  std::uint8_t* image_;
};

}  // namespace vellum
