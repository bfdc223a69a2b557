/*
 * Converts an index descriptor between its 120-byte stored image and the in-memory struct, one
 * field at a time at fixed offsets. Load and store mirror each other, so a field changed in one
 * needs the same change in the other, or a descriptor would not survive a round trip. Neither
 * checks the values it moves.
 */
#include "engine/index_layout.h"

namespace vellum {

using namespace file_integers;
namespace o = index_desc_offset;

void LoadIndexDesc(const std::uint8_t* bytes, TEngineIndexDesc& desc) {
  std::memcpy(desc.Name, bytes + o::kName, sizeof desc.Name);
  desc.KeySize = GetU16(bytes + o::kKeySize);
  desc.Descending = bytes[o::kDescending];
  desc.CaseInsensitive = bytes[o::kCaseInsensitive];
  desc.Unique = bytes[o::kUnique];
  desc.Compression = bytes[o::kCompression];
  desc.FieldCount = bytes[o::kFieldCount];
  std::memcpy(desc.FieldDescending, bytes + o::kFieldDescending, kMaxIndexFields);
  // Numbers take two bytes each, so entry 3 is read at 54 + 2 * 3 = 60. Every slot is copied, also
  // those after the ending 0.
  for (int i = 0; i < kMaxIndexFields; ++i) desc.FieldNumbers[i] = GetU16(bytes + o::kFieldNumbers + 2 * i);
  desc.RootPage = GetI32(bytes + o::kRootPage);
  desc.FreePageHead = GetI32(bytes + o::kFreePageHead);
  std::memcpy(desc.Reserved, bytes + o::kReserved, sizeof desc.Reserved);
}

void StoreIndexDesc(const TEngineIndexDesc& desc, std::uint8_t* bytes) {
  std::memcpy(bytes + o::kName, desc.Name, sizeof desc.Name);
  PutU16(bytes + o::kKeySize, desc.KeySize);
  bytes[o::kDescending] = desc.Descending;
  bytes[o::kCaseInsensitive] = desc.CaseInsensitive;
  bytes[o::kUnique] = desc.Unique;
  bytes[o::kCompression] = desc.Compression;
  bytes[o::kFieldCount] = desc.FieldCount;
  std::memcpy(bytes + o::kFieldDescending, desc.FieldDescending, kMaxIndexFields);
  for (int i = 0; i < kMaxIndexFields; ++i) PutU16(bytes + o::kFieldNumbers + 2 * i, desc.FieldNumbers[i]);
  PutI32(bytes + o::kRootPage, desc.RootPage);
  PutI32(bytes + o::kFreePageHead, desc.FreePageHead);
  std::memcpy(bytes + o::kReserved, desc.Reserved, sizeof desc.Reserved);
}

}  // namespace vellum
