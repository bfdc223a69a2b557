#pragma once
// Raw access to the value buffer of evaluated nodes. Unlike TExpToken::SetValue these
// writers leave Size alone: a result node keeps the size that the checker fixed, and
// its buffer is only made large enough for the bytes written.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "expressions/exp_token.h"
#include "support/field_types.h"

namespace vellum {

inline void EnsureValueRoom(TExpToken* node, std::int32_t bytes) {
  if (node->ValueCapacity < bytes) node->ResizeValue(bytes);
}

template <class T>
void StoreValue(TExpToken* node, T value) {
  EnsureValueRoom(node, static_cast<std::int32_t>(sizeof(T)));
  std::memcpy(node->Value, &value, sizeof(T));
}

// A NULL result: the bytes of the result's size zeroed and the null flag set.
inline void StoreNull(TExpToken* node) {
  std::int32_t n = node->Size < node->ValueCapacity ? node->Size : node->ValueCapacity;
  if (n > 0) std::memset(node->Value, 0, static_cast<std::size_t>(n));
  node->IsNull = true;
}

// A boolean result, always 0 or 1.
inline void StoreBoolean(TExpToken* node, bool value) { StoreValue<std::uint16_t>(node, value ? 1 : 0); }

// The node's value as a zero-terminated text, for the string and memo routines of the
// support library. A BLOB value carries no terminator of its own and a string value may
// fill its size exactly, so a zero is written right after the size when none lies
// within it.
inline char* TerminatedText(TExpToken* node) {
  std::int32_t size = node->Size > 0 ? node->Size : 0;
  if (size > 0 && node->ValueCapacity >= size && std::memchr(node->Value, 0, static_cast<std::size_t>(size)))
    return reinterpret_cast<char*>(node->Value);
  EnsureValueRoom(node, size + 1);
  node->Value[size] = 0;
  return reinterpret_cast<char*>(node->Value);
}

inline bool IsTextType(TEngineFieldType type) { return type == fldString || type == fldBlob; }
inline bool IsWholeType(TEngineFieldType type) { return type == fldSmallInt || type == fldInteger || type == fldWord; }
inline bool IsNumberType(TEngineFieldType type) { return IsWholeType(type) || type == fldFloat || type == fldBCD; }

// A smallint sign-extended, a word zero-extended, an integer as it is.
inline std::int32_t WholeValue(const TExpToken* node) {
  switch (node->DataType) {
    case fldSmallInt:
      return node->GetValue<std::int16_t>();
    case fldWord:
      return node->GetValue<std::uint16_t>();
    default:
      return node->GetValue<std::int32_t>();
  }
}

}  // namespace vellum
