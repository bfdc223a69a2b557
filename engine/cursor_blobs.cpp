// TDataCursor: BLOB access. A BLOB is opened into a TBlobBuffer that holds its whole
// value; the record image then names the buffer by its negated handle until the record
// is posted, when the modified buffers are written into block chains and the image gets
// its real first-block references back.
#include <cstring>
#include <memory>

#include "engine/blob_buffer.h"
#include "engine/blob_file.h"
#include "engine/blob_handles.h"
#include "engine/cursor_field_access.h"
#include "engine/cursor_read_scope.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"

namespace vellum {
namespace {

// Picks the table's or the cursor's description of the field. A missing field and a field of
// another type both give null, so callers cover the two cases with one check.
const TEngineFieldDesc* BlobFieldDesc(const TDataCursor& cursor, std::uint16_t field, bool byTable) {
  const TEngineFieldDesc* desc = byTable ? TableFieldDesc(cursor, field) : CursorFieldDesc(cursor, field);
  return desc && desc->DataType == kFieldTypeBlob ? desc : nullptr;
}

// The sign of the result tells the states apart: negative is the negated handle of an open buffer,
// 0 is a field without a stored value, positive is the first block of a chain in the BLOB file.
std::int32_t Reference(const TEngineFieldDesc& desc, const std::uint8_t* image) {
  return file_integers::GetI32(image + desc.Offset + kBlobReferenceOffset);
}

// The buffer a negative reference names, when it is one of this cursor's.
TBlobBuffer* OpenBuffer(const TDataCursor& cursor, std::int32_t reference) {
  // INT32_MIN has no positive counterpart, so negating it on the next line would overflow. Any
  // other negative value is safe to negate: -7 looks up handle 7.
  if (reference >= 0 || reference == INT32_MIN) return nullptr;
  TBlobBuffer* buffer = FindBlobHandle(-reference);
  // The lookup takes only a handle, so it can find a buffer opened by another cursor. Such a
  // buffer is refused here.
  return cursor.IsOpenBlob(buffer) ? buffer : nullptr;
}

}  // namespace

// Ownership is read from the buffer's own Cursor field and not by searching blobBuffers_, so the
// pointer must be null or point to a live buffer.
bool TDataCursor::IsOpenBlob(const TBlobBuffer* buffer) const { return buffer && buffer->Cursor == this; }

TEngineErrorCode TDataCursor::OpenBlob(std::uint16_t field, std::uint8_t* image, std::uint8_t mode, bool byTable,
                                       std::uint8_t tag) {
  return ReadingTable(*this, [&] {
    const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
    if (!desc) return kErrBlobField;
    const std::int32_t reference = Reference(*desc, image);
    // The field is already open, so the existing buffer is kept with its contents and mode. A tag
    // is filled in only where there was none; a nonzero tag stays with whoever set it first.
    if (reference < 0) {
      TBlobBuffer* open = OpenBuffer(*this, reference);
      if (!open) return kErrBlobOffset;
      if (open->Tag == 0) open->Tag = tag;
      return kErrNone;
    }
    if (blobBuffers_.Count >= kMaxOpenBlobs) return kErrTooManyBlobs;

    auto buffer = std::make_unique<TBlobBuffer>(this, tableName_);
    buffer->FieldNumber = field;
    // The image's reference is overwritten below, so the buffer keeps the old one. FreeBlob and
    // RestoreBlobOffsets put SavedFirstBlock back into the image.
    buffer->SavedFirstBlock = reference;
    buffer->Mode = mode;
    buffer->Tag = tag;
    buffer->BlobId = file_integers::GetI32(image + desc->Offset + kBlobIdOffset);
    buffer->OwnerRecord = record_image::Link(image);
    // A load that fails leaves no buffer behind: it is listed only once it holds its value.
    if (reference != 0) buffer->Load(table_->BlobFile(), this);
    // Listed while the unique_ptr still owns it, so an exception from Add frees the buffer. After
    // the release the cursor owns it, until FreeBlob or FreeBlobBuffers deletes it.
    blobBuffers_.Add(buffer.get());
    TBlobBuffer* opened = buffer.release();
    std::uint8_t value[4];
    // Handle 12 goes into the image as -12, which is how later calls on this image find the
    // buffer.
    file_integers::PutI32(value, -opened->Handle());
    WriteFieldValue(*desc, image, true, value);
    return kErrNone;
  });
}

// Closes one buffer without storing it and puts its saved reference back into the image. A buffer
// opened under a different tag stays open, and that counts as success.
TEngineErrorCode TDataCursor::FreeBlob(std::uint16_t field, std::uint8_t* image, std::uint8_t tag, bool byTable) {
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) return kErrBlobField;
  TBlobBuffer* buffer = OpenBuffer(*this, Reference(*desc, image));
  if (!buffer) return kErrBlobHandle;
  if (buffer->Tag != tag) return kErrNone;
  std::uint8_t value[4];
  // Taken before the buffer is deleted, because the image is written only afterwards.
  file_integers::PutI32(value, buffer->SavedFirstBlock);
  blobBuffers_.Delete(blobBuffers_.IndexOf(buffer));
  delete buffer;
  WriteFieldValue(*desc, image, true, value);
  return kErrNone;
}

// Works only on a field that OpenBlob has already opened: a zero or positive reference gives
// kErrBlobHandle and is not opened on demand. bytesRead is cleared first so that the early error
// returns report 0.
TEngineErrorCode TDataCursor::ReadBlob(std::uint16_t field, const std::uint8_t* image, bool byTable,
                                       std::int32_t offset, void* destination, std::int32_t count,
                                       std::int32_t& bytesRead) {
  bytesRead = 0;
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) return kErrBlobField;
  const TBlobBuffer* buffer = OpenBuffer(*this, Reference(*desc, image));
  if (!buffer) return kErrBlobHandle;
  return buffer->Read(offset, static_cast<std::uint8_t*>(destination), count, bytesRead);
}

// The image is only used to find the buffer and is not changed. The BLOB file is reached later,
// when StoreModifiedBlobs handles the buffers marked Modified.
TEngineErrorCode TDataCursor::WriteBlob(std::uint16_t field, const std::uint8_t* image, bool byTable,
                                        std::int32_t offset, const void* source, std::int32_t count) {
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) return kErrBlobField;
  TBlobBuffer* buffer = OpenBuffer(*this, Reference(*desc, image));
  if (!buffer) return kErrBlobHandle;
  return buffer->Write(offset, static_cast<const std::uint8_t*>(source), count);
}

TEngineErrorCode TDataCursor::TruncateBlob(std::uint16_t field, const std::uint8_t* image, bool byTable,
                                           std::int32_t length) {
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) return kErrBlobField;
  TBlobBuffer* buffer = OpenBuffer(*this, Reference(*desc, image));
  if (!buffer) return kErrBlobHandle;
  return buffer->Truncate(length);
}

// The length is that of the open buffer, not of the chain in the file. It is 0 on every error
// return.
TEngineErrorCode TDataCursor::GetBlobSize(std::uint16_t field, const std::uint8_t* image, bool byTable,
                                          std::int32_t& length) {
  length = 0;
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) return kErrBlobField;
  const TBlobBuffer* buffer = OpenBuffer(*this, Reference(*desc, image));
  if (!buffer) return kErrBlobHandle;
  length = buffer->Length();
  return kErrNone;
}

// The id has its own place beside the reference, so it can be read whether or not the field is
// open. The return value is the id, so a wrong field is reported through Fail, which must not
// return here.
std::int32_t TDataCursor::GetBlobId(std::uint16_t field, const std::uint8_t* image, bool byTable) {
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) Fail(kErrBlobField);
  return file_integers::GetI32(image + desc->Offset + kBlobIdOffset);
}

void TDataCursor::SetBlobId(std::uint16_t field, std::uint8_t* image, bool byTable, std::int32_t id) {
  const TEngineFieldDesc* desc = BlobFieldDesc(*this, field, byTable);
  if (!desc) Fail(kErrBlobField);
  file_integers::PutI32(image + desc->Offset + kBlobIdOffset, id);
}

// Gives each BLOB field of the table an empty buffer, so that a following StoreModifiedBlobs frees
// the old chains instead of writing new ones.
void TDataCursor::OpenBlobsForDelete(std::uint8_t* image) {
  const std::int32_t count = TableFieldCount(*this);
  for (std::int32_t position = 1; position <= count; ++position) {
    const TEngineFieldDesc* desc = TableFieldDescAt(*this, position);
    if (!desc || desc->DataType != kFieldTypeBlob) continue;
    const std::int32_t reference = Reference(*desc, image);
    if (reference < 0) {
      // Open already (edited before the delete): emptied where it is.
      TBlobBuffer* open = OpenBuffer(*this, reference);
      if (!open) Fail(kErrBlobOffset);
      // A buffer with tag 0 would survive FreeBlobBuffers(false), so an untagged one is tagged
      // here like the buffers created below.
      if (open->Tag == 0) open->Tag = 1;
      open->SetLength(0);
      continue;
    }
    if (blobBuffers_.Count >= kMaxOpenBlobs) Fail(kErrTooManyBlobs);
    // The value goes away whole, so it is not read first: an empty, modified buffer
    // that still knows the old chain frees it when stored.
    auto buffer = std::make_unique<TBlobBuffer>(this, tableName_);
    // Later calls pass FieldNumber back to BlobFieldDesc, so it must be in the numbering this
    // cursor uses: the field's own number or its position.
    buffer->FieldNumber = fieldNumbersAreIds_ ? desc->Number : static_cast<std::uint16_t>(position);
    buffer->SavedFirstBlock = reference;
    buffer->Mode = kBlobWrite;
    buffer->Tag = 1;
    buffer->BlobId = file_integers::GetI32(image + desc->Offset + kBlobIdOffset);
    buffer->OwnerRecord = record_image::Link(image);
    // With reference 0 there is no chain to free, so StoreModifiedBlobs can skip the buffer.
    buffer->Modified = reference != 0;
    blobBuffers_.Add(buffer.get());
    TBlobBuffer* opened = buffer.release();
    std::uint8_t value[4];
    file_integers::PutI32(value, -opened->Handle());
    WriteFieldValue(*desc, image, true, value);
  }
}

// Must run before RestoreBlobOffsets, which removes the handles matched here, and before
// StoreModifiedBlobs, which clears Modified on emptied buffers. A modified buffer gets a new id
// even if this image does not name it.
void TDataCursor::AssignNewBlobIds(std::uint8_t* image, bool byTable) {
  for (std::int32_t i = 0; i < blobBuffers_.Count; ++i) {
    TBlobBuffer* buffer = blobBuffers_.At<TBlobBuffer>(i);
    if (!buffer->Modified) continue;
    buffer->BlobId = table_->NextBlobId();
    // Into the image's field when that field names this buffer.
    const TEngineFieldDesc* desc = BlobFieldDesc(*this, buffer->FieldNumber, byTable);
    if (desc && Reference(*desc, image) == -buffer->Handle())
      file_integers::PutI32(image + desc->Offset + kBlobIdOffset, buffer->BlobId);
  }
}

void TDataCursor::StoreModifiedBlobs() {
  bool first = true;
  std::int32_t owner = 0;
  for (std::int32_t i = 0; i < blobBuffers_.Count; ++i) {
    TBlobBuffer* buffer = blobBuffers_.At<TBlobBuffer>(i);
    if (!buffer->Modified) continue;
    // The first modified buffer sets the owner and the other modified ones must share it;
    // unmodified buffers are not checked. Owners 5, 5, 8 fail at the third.
    if (first) {
      owner = buffer->OwnerRecord;
      first = false;
    } else if (buffer->OwnerRecord != owner) {
      Fail(kErrBlobCorrupt);
    }
    // An empty value has no chain, so the old one is freed and nothing is written.
    if (buffer->Length() <= 0) {
      buffer->FreeChain(table_->BlobFile());
      buffer->Modified = false;
    } else {
      buffer->Store(table_->BlobFile());
    }
  }
}

// Run it while the buffers still exist, since the references come from them. With handle 12 and
// SavedFirstBlock 340, a field holding -12 becomes 340. The buffers stay listed, but this image no
// longer leads to them.
void TDataCursor::RestoreBlobOffsets(std::uint8_t* image, bool byTable) {
  for (std::int32_t i = 0; i < blobBuffers_.Count; ++i) {
    TBlobBuffer* buffer = blobBuffers_.At<TBlobBuffer>(i);
    const TEngineFieldDesc* desc = BlobFieldDesc(*this, buffer->FieldNumber, byTable);
    // Only the field that names the buffer gets its reference: another record's field
    // of the same number must not be pointed at this chain.
    if (!desc || Reference(*desc, image) != -buffer->Handle()) continue;
    std::uint8_t value[4];
    file_integers::PutI32(value, buffer->SavedFirstBlock);
    WriteFieldValue(*desc, image, true, value);
  }
}

void TDataCursor::FreeBlobBuffers(bool all) {
  // Runs backwards because Delete moves later entries down: removing index 1 of 3 shifts index 2
  // to 1, which has already been visited. Images are not touched, so any that must stay valid
  // needs its references restored first.
  for (std::int32_t i = blobBuffers_.Count - 1; i >= 0; --i) {
    TBlobBuffer* buffer = blobBuffers_.At<TBlobBuffer>(i);
    if (!all && buffer->Tag == 0) continue;
    blobBuffers_.Delete(i);
    delete buffer;
  }
}

}  // namespace vellum
