#pragma once
// A growable set of bits by index: reading beyond the size gives false, setting beyond
// it grows the set; a negative index raises EBitsError "Bits index out of range".
#include <cstdint>
#include <vector>

namespace classlib {

class TBits {
 public:
  int Size() const { return size_; }
  // Growing adds clear bits; shrinking drops the bits beyond the new size.
  void SetSize(int size);
  bool Bits(int index) const;
  void SetBits(int index, bool value);
  // The index of the first clear bit (Size when every bit is set).
  int OpenBit() const;

 private:
  std::vector<std::uint64_t> words_;
  int size_ = 0;
};

}  // namespace classlib
