/*
 * Converts the file header and the block headers between structs and stored bytes, field by field
 * at the offsets of the layout namespaces, so padding in the structs never reaches the file.
 * Decode and Encode of a type mirror each other and must change together. Neither checks values or
 * buffer length: the caller supplies the full stored size.
 */
#include "engine/blob_layout.h"

#include <cstring>

#include "engine/file_integers.h"

namespace vellum {

using namespace file_integers;

void TBlobFileHeader::Decode(const std::uint8_t* stored) {
  namespace L = blob_header_layout;
  ChangeCounter = GetI32(stored + L::kChangeCounter);
  // Reserved bytes are kept as read, so encoding the header again writes them back unchanged.
  std::memcpy(Reserved1, stored + L::kReserved1, sizeof Reserved1);
  Version = stored[L::kVersion];
  FreeBlockHead = GetI32(stored + L::kFreeBlockHead);
  EndOfFile = GetI32(stored + L::kEndOfFile);
  HeaderChanged = stored[L::kHeaderChanged];
  std::memcpy(Reserved2, stored + L::kReserved2, sizeof Reserved2);
}

void TBlobFileHeader::Encode(std::uint8_t* stored) const {
  namespace L = blob_header_layout;
  PutI32(stored + L::kChangeCounter, ChangeCounter);
  std::memcpy(stored + L::kReserved1, Reserved1, sizeof Reserved1);
  stored[L::kVersion] = Version;
  PutI32(stored + L::kFreeBlockHead, FreeBlockHead);
  PutI32(stored + L::kEndOfFile, EndOfFile);
  stored[L::kHeaderChanged] = HeaderChanged;
  std::memcpy(stored + L::kReserved2, Reserved2, sizeof Reserved2);
}

void TBlockHeader::Decode(const std::uint8_t* stored) {
  namespace L = block_header_layout;
  Prior = GetI32(stored + L::kPrior);
  Next = GetI32(stored + L::kNext);
  // Used takes two stored bytes, so BlobId follows at offset 10.
  Used = GetU16(stored + L::kUsed);
  BlobId = GetI32(stored + L::kBlobId);
  TotalLength = GetI32(stored + L::kTotalLength);
}

void TBlockHeader::Encode(std::uint8_t* stored) const {
  namespace L = block_header_layout;
  PutI32(stored + L::kPrior, Prior);
  PutI32(stored + L::kNext, Next);
  PutU16(stored + L::kUsed, Used);
  PutI32(stored + L::kBlobId, BlobId);
  PutI32(stored + L::kTotalLength, TotalLength);
}

}  // namespace vellum
