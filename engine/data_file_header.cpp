/*
 * Converts the header of a data file between its packed 127-byte stored form and a struct in
 * memory. Each value is moved on its own at a fixed offset, because the stored form has no
 * padding: the four bytes of DeletedHead start at offset 9, right after the one-byte Version. The
 * two methods mirror each other, so a field added or moved in one must change in the other.
 */
#include "engine/data_file_header.h"

#include <cstring>

#include "engine/file_integers.h"

namespace vellum {

using namespace file_integers;
namespace L = data_header_layout;

// Needs 127 readable bytes. Nothing is validated here, so counts from a damaged header arrive as
// stored.
void TDataFileHeader::Decode(const std::uint8_t* stored) {
  ChangeCounter = GetI32(stored + L::kChangeCounter);
  BlobBlockSize = GetU32(stored + L::kBlobBlockSize);
  Version = stored[L::kVersion];
  DeletedHead = GetI32(stored + L::kDeletedHead);
  NextRecord = GetI32(stored + L::kNextRecord);
  LastAutoIncrement = GetI32(stored + L::kLastAutoIncrement);
  RecordSize = GetU16(stored + L::kRecordSize);
  FieldCount = GetU16(stored + L::kFieldCount);
  BlobFieldCount = GetU16(stored + L::kBlobFieldCount);
  LastWrite = GetDouble(stored + L::kLastWrite);
  // Copies all 51 bytes, offsets 35 to 85, without unscrambling them.
  std::memcpy(Description, stored + L::kDescription, sizeof Description);
  Encrypted = stored[L::kEncrypted];
  std::memcpy(Password, stored + L::kPassword, sizeof Password);
  LanguageID = GetU16(stored + L::kLanguageID);
  SortID = GetU16(stored + L::kSortID);
  UserMajorVersion = GetU16(stored + L::kUserMajor);
  UserMinorVersion = GetU16(stored + L::kUserMinor);
  HeaderChanged = stored[L::kHeaderChanged];
  LastBlobId = GetI32(stored + L::kLastBlobId);
  EngineVersion = GetI64(stored + L::kEngineVersion);
  std::memcpy(Reserved, stored + L::kReserved, sizeof Reserved);
}

// The fields cover offsets 0 to 126 without a gap, so the target needs no clearing beforehand.
void TDataFileHeader::Encode(std::uint8_t* stored) const {
  PutI32(stored + L::kChangeCounter, ChangeCounter);
  PutU32(stored + L::kBlobBlockSize, BlobBlockSize);
  stored[L::kVersion] = Version;
  PutI32(stored + L::kDeletedHead, DeletedHead);
  PutI32(stored + L::kNextRecord, NextRecord);
  PutI32(stored + L::kLastAutoIncrement, LastAutoIncrement);
  PutU16(stored + L::kRecordSize, RecordSize);
  PutU16(stored + L::kFieldCount, FieldCount);
  PutU16(stored + L::kBlobFieldCount, BlobFieldCount);
  PutDouble(stored + L::kLastWrite, LastWrite);
  std::memcpy(stored + L::kDescription, Description, sizeof Description);
  stored[L::kEncrypted] = Encrypted;
  std::memcpy(stored + L::kPassword, Password, sizeof Password);
  PutU16(stored + L::kLanguageID, LanguageID);
  PutU16(stored + L::kSortID, SortID);
  PutU16(stored + L::kUserMajor, UserMajorVersion);
  PutU16(stored + L::kUserMinor, UserMinorVersion);
  stored[L::kHeaderChanged] = HeaderChanged;
  PutI32(stored + L::kLastBlobId, LastBlobId);
  PutI64(stored + L::kEngineVersion, EngineVersion);
  // Writes back the bytes Decode kept, so rewriting a header preserves them.
  std::memcpy(stored + L::kReserved, Reserved, sizeof Reserved);
}

}  // namespace vellum
