#pragma once
// TBlobBuffer: one BLOB opened by a cursor. The whole value is held in memory, read and
// written there by offset, and written back into a chain of blocks of the BLOB file
// when the record that owns it is posted. The buffer is named in the record image by
// the negation of its process-wide handle (engine/blob_handles.h).
#include <cstdint>
#include <string_view>

#include "support/engine_errors.h"

namespace vellum {

class TBlobFile;
class TCursorLink;
class TDataCursor;

inline constexpr std::uint8_t kBlobModeRead = 1;
inline constexpr std::uint8_t kBlobModeWrite = 2;

class TBlobBuffer {
 public:
  // Registers the buffer's handle; 9494 with the table name when the process has no
  // handle left.
  TBlobBuffer(TDataCursor* cursor, std::string_view tableName);
  TBlobBuffer(const TBlobBuffer&) = delete;
  TBlobBuffer& operator=(const TBlobBuffer&) = delete;
  // Frees the data and gives the handle back.
  ~TBlobBuffer();

  // The cursor that opened it.
  TDataCursor* Cursor = nullptr;
  // Set whenever the value changes; cleared after a load or store.
  bool Modified = false;
  std::int32_t BlobId = 0;
  // Record number of the record image it was opened from.
  std::int32_t OwnerRecord = 0;
  // The field as numbered when it was opened.
  std::uint16_t FieldNumber = 0;
  // The reference the record held when the BLOB was opened (0: empty); the new first
  // block once a store starts a chain, 0 after the chain was freed.
  std::int32_t SavedFirstBlock = 0;
  std::uint8_t Mode = 0;
  // 0, or a caller's mark; a free request must carry it.
  std::uint8_t Tag = 0;

  std::int32_t Handle() const { return handle_; }
  std::int32_t Length() const { return length_; }
  std::uint8_t* GetData() const { return data_; }

  // Grows (the new bytes are zero) or shrinks the value; a length of 0 or less frees the
  // data. Any change of length marks the buffer modified.
  void SetLength(std::int32_t n);

  // The cursor's BLOB operations on the value; each returns an engine code instead of
  // raising. A negative offset is 9998, a negative count or one whose end lies beyond
  // the 32-bit range is 10029. Read copies what lies inside the value and gives 8711
  // when fewer than count bytes remain; write grows the value as needed and always
  // marks the buffer modified.
  TEngineErrorCode Read(std::int32_t offset, std::uint8_t* destination, std::int32_t count,
                        std::int32_t& bytesRead) const;
  TEngineErrorCode Write(std::int32_t offset, const std::uint8_t* source, std::int32_t count);
  TEngineErrorCode Truncate(std::int32_t length);

  // Reads the chain from the saved first block, starting over whenever a block fetch
  // reports that the table changed. 8708 when a block carries another BLOB id, 8963 for
  // a damaged chain, 8711 when the chain ends before the value.
  void Load(TBlobFile& file, TCursorLink* cursor);
  // Writes the value into the chain (reusing the old one block by block and freeing
  // its surplus) and leaves its first block as the saved first block; nothing for an
  // empty value. Runs under the modify lock of a record operation.
  void Store(TBlobFile& file);
  // Gives the whole chain back to the free chain; the saved first block becomes 0.
  void FreeChain(TBlobFile& file);

 private:
  std::int32_t handle_ = 0;
  std::uint8_t* data_ = nullptr;
  std::int32_t length_ = 0;
  // Bytes allocated; those between the length and the capacity are kept zero.
  std::int32_t capacity_ = 0;
};

}  // namespace vellum
