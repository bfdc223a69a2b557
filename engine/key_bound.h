#pragma once
// TKeyBound: two keys of one index between which the key of every record of a set
// lies. A filter whose indexes answer it by key ranges of the index a cursor walks
// leaves such a bound; the walk then stops where no record of the view can follow and
// jumps over the keys before the first one that can, instead of testing every entry
// of the index against the view bitmap.
#include <cstdint>
#include <cstring>

#include "engine/index_layout.h"
#include "engine/index_links.h"

namespace vellum {

struct TKeyBound {
  // Unknown: a record may have any key. Empty: the set has no record. Range: every key
  // lies from Low to High, both included.
  enum class TState : std::uint8_t { Unknown, Empty, Range };

  TState State = TState::Unknown;
  std::uint8_t Low[kMaxKeySize] = {};
  std::uint8_t High[kMaxKeySize] = {};

  bool Known() const { return State != TState::Unknown; }
  void SetUnknown() { State = TState::Unknown; }
  void SetEmpty() { State = TState::Empty; }

  // The set narrowed to the records of another set too.
  void Intersect(const TKeyBound& other, TIndexCursor& keys, std::int32_t length) {
    if (other.State == TState::Unknown || State == TState::Empty) return;
    if (other.State == TState::Empty || State == TState::Unknown) {
      Assign(other);
      return;
    }
    if (keys.CompareKeys(other.Low, Low, length) > 0) std::memcpy(Low, other.Low, kMaxKeySize);
    if (keys.CompareKeys(other.High, High, length) < 0) std::memcpy(High, other.High, kMaxKeySize);
    if (keys.CompareKeys(Low, High, length) > 0) State = TState::Empty;
  }

  // The set widened by the records of another set.
  void Hull(const TKeyBound& other, TIndexCursor& keys, std::int32_t length) {
    if (other.State == TState::Range) {
      HullRange(other.Low, other.High, keys, length);
    } else if (other.State == TState::Unknown) {
      State = TState::Unknown;
    }
  }

  // The set widened by the keys from low to high (nothing when low lies above high).
  void HullRange(const std::uint8_t* low, const std::uint8_t* high, TIndexCursor& keys, std::int32_t length) {
    if (State == TState::Unknown || keys.CompareKeys(low, high, length) > 0) return;
    if (State == TState::Empty) {
      std::memcpy(Low, low, kMaxKeySize);
      std::memcpy(High, high, kMaxKeySize);
      State = TState::Range;
      return;
    }
    if (keys.CompareKeys(low, Low, length) < 0) std::memcpy(Low, low, kMaxKeySize);
    if (keys.CompareKeys(high, High, length) > 0) std::memcpy(High, high, kMaxKeySize);
  }

  // The key may belong to a record of the set.
  bool Admits(const std::uint8_t* key, TIndexCursor& keys, std::int32_t length) const {
    if (State != TState::Range) return State == TState::Unknown;
    return keys.CompareKeys(key, Low, length) >= 0 && keys.CompareKeys(key, High, length) <= 0;
  }

 private:
  void Assign(const TKeyBound& other) {
    State = other.State;
    if (State == TState::Range) {
      std::memcpy(Low, other.Low, kMaxKeySize);
      std::memcpy(High, other.High, kMaxKeySize);
    }
  }
};

}  // namespace vellum
