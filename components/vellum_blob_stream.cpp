/*
 * Presents a BLOB field as a stream that reads and writes through the data set's engine cursor.
 * The constructor opens the BLOB in the record of the state buffer, and the calls after it work at
 * position_ there. Without a record opened_ stays false, and reads, writes and truncation do
 * nothing. A write or truncation sets written_, from which the destructor decides whether to mark
 * the field modified and notify the data set.
 */
#include "components/vellum_blob_stream.h"

#include <limits>

#include "classlib/core/application_exception.h"
#include "classlib/data/blob_fields.h"
#include "classlib/data/database_error.h"
#include "components/vellum_data_set.h"
#include "engine/data_cursor.h"
#include "support/engine_errors.h"

namespace vellum {

using namespace classlib;

namespace {

// Counts and offsets of the engine's BLOB calls are 32-bit.
std::int32_t Clamp32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

TVellumBlobStream::TVellumBlobStream(TBlobField* field, TBlobStreamMode mode)
    : field_(field), dataSet_(As<TVellumDataSet>(field->DataSet())) {
  fieldNumber_ = static_cast<std::uint16_t>(field->FieldNo());
  record_ = reinterpret_cast<std::uint8_t*>(dataSet_->StateBuffer());
  if (!record_) return;  // no record: reads give nothing, writes go nowhere
  TDataCursor* cursor = dataSet_->EngineCursor();
  // A modified field still has its BLOB open from an earlier stream, whose destructor did not free
  // it, so it is neither checked nor opened again.
  if (!field->Modified()) {
    if (mode != bmRead) {
      if (field->ReadOnly()) DatabaseErrorFmt(db_messages::kFieldReadOnly, {field->DisplayName()}, dataSet_);
      if (!IsEditState(dataSet_->State())) DatabaseError(db_messages::kNotEditing, dataSet_);
    }
    const std::uint8_t openMode = mode == bmRead ? kBlobRead : kBlobWrite;
    const TEngineErrorCode code = cursor->OpenBlob(fieldNumber_, record_, openMode, false, 0);
    if (code != 0) CheckEngineError(code);
  }
  opened_ = true;
  // This also sets written_, so a bmWrite stream counts as a change even if nothing is written
  // afterwards.
  if (mode == bmWrite) Truncate();
}

TVellumBlobStream::~TVellumBlobStream() {
  if (opened_) {
    if (written_) {
      field_->SetModified(true);
    } else if (!field_->Modified()) {
      // Neither this stream nor an earlier one changed the field, so the BLOB opened for reading
      // can be released.
      static_cast<void>(dataSet_->EngineCursor()->FreeBlob(fieldNumber_, record_, 0, false));
    }
  }
  if (!written_) return;
  // An exception must not leave a destructor, so one raised by the notification is reported here.
  try {
    dataSet_->NotifyFieldChange(field_);
  } catch (...) {
    HandleApplicationException(dataSet_);
  }
}

std::int64_t TVellumBlobStream::Read(void* buffer, std::int64_t count) {
  if (!opened_ || count <= 0) return 0;
  std::int32_t bytesRead = 0;
  const TEngineErrorCode code =
      dataSet_->EngineCursor()->ReadBlob(fieldNumber_, record_, false, position_, buffer, Clamp32(count), bytesRead);
  // A position beyond the end reads as zero bytes, not as an error. Reaching the end during a read
  // is a short read, so the count returned can be below the one asked for.
  if (code == kErrBlobOffset) return 0;
  if (code != 0 && code != kErrEndOfBlob) RaiseEngineError(code);
  position_ += bytesRead;
  return bytesRead;
}

std::int64_t TVellumBlobStream::Write(const void* buffer, std::int64_t count) {
  if (!opened_ || count <= 0) return 0;
  const TEngineErrorCode code =
      dataSet_->EngineCursor()->WriteBlob(fieldNumber_, record_, false, position_, buffer, Clamp32(count));
  if (code != 0) RaiseEngineError(code);
  position_ += Clamp32(count);
  written_ = true;
  return count;
}

std::int64_t TVellumBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = Clamp32(offset); break;
    case soCurrent: position_ = Clamp32(position_ + offset); break;
    // The offset is added to the size, so -10 on a BLOB of 100 bytes gives 90. The position is
    // held to the 32-bit range but not to the size.
    case soEnd: position_ = Clamp32(offset + Size()); break;
  }
  return position_;
}

std::int64_t TVellumBlobStream::Size() {
  if (!opened_) return 0;
  std::int32_t length = 0;
  const TEngineErrorCode code = dataSet_->EngineCursor()->GetBlobSize(fieldNumber_, record_, false, length);
  if (code != 0) RaiseEngineError(code);
  return length;
}

void TVellumBlobStream::Truncate() {
  if (!opened_) return;
  const TEngineErrorCode code = dataSet_->EngineCursor()->TruncateBlob(fieldNumber_, record_, false, position_);
  if (code != 0) RaiseEngineError(code);
  written_ = true;
}

}  // namespace vellum
