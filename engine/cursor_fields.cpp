// TDataCursor: reading and writing single fields of a record image, field and index
// descriptor lookups, and bookmarks.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/blob_buffer.h"
#include "engine/blob_handles.h"
#include "engine/cursor_field_access.h"
#include "engine/cursor_read_scope.h"
#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine/page.h"
#include "engine/record.h"
#include "support/collation.h"

namespace vellum {

// ---------------------------------------------------------------------------------
// Descriptor lookup

const TEngineFieldDesc* CursorFieldDesc(const TDataCursor& cursor, std::uint16_t field) {
  // FieldDescAt may answer nullptr, which passes straight on to the caller; so every use of this
  // lookup has to test the result first.
  if (!cursor.FieldNumbersAreIds()) return cursor.FieldDescAt(field);
  // Positions run from 1 through the count, and ids need not follow them: a field with id 7 at
  // position 3 is found when i is 3.
  for (std::int32_t i = 1; i <= cursor.GetFieldCount(); ++i) {
    const TEngineFieldDesc* desc = cursor.FieldDescAt(i);
    if (desc && desc->Number == field) return desc;
  }
  return nullptr;
}

std::int32_t TableFieldCount(const TDataCursor& cursor) {
  // Without a table the count is 0, so the search in TableFieldDesc runs no round and ends in
  // nullptr.
  return cursor.Table() ? cursor.Table()->FieldCount() : 0;
}

const TEngineFieldDesc* TableFieldDescAt(const TDataCursor& cursor, std::int32_t position) {
  return cursor.Table() ? cursor.Table()->DataFile().FieldDesc(position) : nullptr;
}

const TEngineFieldDesc* TableFieldDesc(const TDataCursor& cursor, std::uint16_t field) {
  if (!cursor.FieldNumbersAreIds()) return TableFieldDescAt(cursor, field);
  const std::int32_t count = TableFieldCount(cursor);
  for (std::int32_t i = 1; i <= count; ++i) {
    const TEngineFieldDesc* desc = TableFieldDescAt(cursor, i);
    if (desc && desc->Number == field) return desc;
  }
  return nullptr;
}

namespace {

[[noreturn]] void InvalidField(const TDataCursor& cursor, std::uint16_t field) {
  // SignalEngineError raises, and the noreturn mark lets callers use the descriptor right after
  // their null test.
  SignalEngineError(kErrInvalidField, cursor.TableName(), std::to_string(field), "", "");
}

// Bytes a field's value takes in a value buffer.
std::int32_t ValueSize(const TEngineFieldDesc& desc) {
  // The null byte is not counted. An auto-increment value is the 4-byte row id, and a BLOB's value
  // is its 4-byte reference alone, without the BLOB id behind it in the slot.
  if (desc.IsAutoIncrement() || desc.DataType == kFieldTypeBlob) return 4;
  return desc.StoredSize;
}

}  // namespace

void TDataCursor::GetFieldDesc(std::uint16_t field, TEngineFieldDesc& out) const {
  const TEngineFieldDesc* desc = CursorFieldDesc(*this, field);
  if (!desc) InvalidField(*this, field);
  out = *desc;
}

void TDataCursor::GetFieldDescByPosition(std::uint16_t position, TEngineFieldDesc& out) const {
  const TEngineFieldDesc* desc = FieldDescAt(position);
  if (!desc) InvalidField(*this, position);
  out = *desc;
}

bool TDataCursor::GetTableFieldDesc(std::uint16_t field, TEngineFieldDesc& out) const {
  const TEngineFieldDesc* desc = TableFieldDesc(*this, field);
  // Unlike GetFieldDesc, an unknown field is an ordinary answer here: out stays as it was.
  // SelectIndexForColumn and CountMatching rely on this to give up on a column without raising.
  if (!desc) return false;
  out = *desc;
  return true;
}

void TDataCursor::FieldNumberByName(std::string_view name, TEngineFieldDesc& buffer) const {
  // Without a table the buffer stays as the caller made it, so a caller has to recognise "not
  // found" from its contents, as ResolveFilterColumn does by a Number of 0.
  if (table_) table_->GetFieldDescByName(name, buffer);
}

void TDataCursor::SetTableFieldTexts(std::uint16_t position, const TEngineFieldDesc& desc) {
  if (table_) table_->UpdateFieldDesc(position, desc);
}

void TDataCursor::GetIndexFields(std::uint8_t index, std::uint8_t* fields) const {
  if (table_) table_->GetIndexFields(index, fields);
}

void TDataCursor::SetSecondaryIndexCount(std::int32_t count) {
  if (table_) table_->SetSecondaryCount(count);
}

void TDataCursor::SetNoPrimaryIndex(bool flag) {
  if (table_) table_->SetNoPrimaryIndex(flag);
}

std::uint16_t TDataCursor::GetBlobFieldCount() const { return table_ ? table_->BlobFieldCount() : 0; }

// ---------------------------------------------------------------------------------
// Field values

void TDataCursor::GetField(std::uint16_t field, const std::uint8_t* image, bool& isNull, std::uint8_t* value) {
  const TEngineFieldDesc* desc = CursorFieldDesc(*this, field);
  if (!desc) InvalidField(*this, field);
  ReadFieldValue(*desc, image, isNull, value);
}

void TDataCursor::PutField(std::uint16_t field, std::uint8_t* image, bool force, const std::uint8_t* value) {
  const TEngineFieldDesc* desc = CursorFieldDesc(*this, field);
  if (!desc) InvalidField(*this, field);
  WriteFieldValue(*desc, image, force, value);
}

void TDataCursor::GetTableField(std::uint16_t field, const std::uint8_t* image, bool& isNull,
                                std::uint8_t* value) {
  const TEngineFieldDesc* desc = TableFieldDesc(*this, field);
  if (!desc) InvalidField(*this, field);
  ReadFieldValue(*desc, image, isNull, value);
}

void TDataCursor::PutTableField(std::uint16_t field, std::uint8_t* image, const std::uint8_t* value) {
  const TEngineFieldDesc* desc = TableFieldDesc(*this, field);
  if (!desc) InvalidField(*this, field);
  // The false for force means that a descriptor marked as calculated is passed over without an
  // error.
  WriteFieldValue(*desc, image, false, value);
}

void TDataCursor::ReadFieldValue(const TEngineFieldDesc& desc, const std::uint8_t* image, bool& isNull,
                                 std::uint8_t* value) {
  const std::int32_t size = ValueSize(desc);
  // The row id lives in the record header rather than in a slot, so there is no null byte to read
  // and the value is never null.
  if (desc.IsAutoIncrement()) {
    isNull = false;
    if (value) std::memcpy(value, image + TRecordHeader::kRowIdOffset, 4);
    return;
  }
  const std::uint8_t* slot = image + desc.Offset;
  isNull = slot[0] == 0;
  if (desc.DataType == kFieldTypeBlob) {
    // A reference of -5 stands for the open buffer with handle 5. INT32_MIN has no positive
    // counterpart, and negating it would overflow, so it is taken as having no buffer.
    const std::int32_t reference = file_integers::GetI32(slot + kBlobReferenceOffset);
    if (reference < 0) {
      // An open BLOB: its buffer tells whether there is a value.
      const TBlobBuffer* buffer = reference == INT32_MIN ? nullptr : FindBlobHandle(-reference);
      isNull = IsOpenBlob(buffer) ? buffer->Length() == 0 : false;
    }
    // The raw reference is handed out, negative handles included; a caller has to look at its sign
    // before using it as a block offset.
    if (value) std::memcpy(value, slot + kBlobReferenceOffset, 4);
    return;
  }
  // The slot's bytes are copied even when the field is null, so isNull decides whether they mean
  // anything. FilterColumnValue clears them itself for that reason.
  if (value) {
    std::memset(value, 0, static_cast<std::size_t>(size));
    std::memcpy(value, slot + 1, static_cast<std::size_t>(size));
  }
}

void TDataCursor::WriteFieldValue(const TEngineFieldDesc& desc, std::uint8_t* image, bool force,
                                  const std::uint8_t* value) {
  if (desc.Calculated != 0 && !force) return;
  if (desc.IsAutoIncrement()) {
    // The value is the row id; there is no null byte.
    if (value) record_image::SetRowId(image, file_integers::GetI32(value));
  } else {
    std::uint8_t* slot = image + desc.Offset;
    if (!value) {
      // For a BLOB field this clears the null byte and the 4-byte reference; the BLOB id behind
      // them stays in the slot.
      slot[0] = 0;
      std::memset(slot + 1, 0, static_cast<std::size_t>(ValueSize(desc)));
    } else {
      switch (desc.DataType) {
        case kFieldTypeString: {
          char text[kFieldValueSize + 1] = {};
          std::int32_t length = 0;
          // The text ends at the declared size, at the buffer's size or at the first zero byte,
          // whichever comes first. Trailing blanks then go: "ab  " is kept as "ab" with length 2,
          // and a text of blanks alone reaches length 0 and so becomes null.
          while (length < desc.Size && length < kFieldValueSize && value[length] != 0) {
            text[length] = static_cast<char>(value[length]);
            ++length;
          }
          while (length > 0 && text[length - 1] == ' ') text[--length] = 0;
          if (desc.CharCase == kCaseLower) {
            LowerCaseLocale(languageId_, sortId_, text, text);
          } else if (desc.CharCase == kCaseUpper) {
            UpperCaseLocale(languageId_, sortId_, text, text);
          }
          // The whole slot is cleared first; otherwise writing "ab" over "abcdef" would leave
          // "cdef" behind it, and equal strings could have different bytes.
          std::memset(slot + 1, 0, desc.StoredSize);
          std::memcpy(slot + 1, text, static_cast<std::size_t>(std::min<std::int32_t>(length, desc.StoredSize)));
          // An empty string is stored as null.
          slot[0] = length > 0 ? 1 : 0;
          break;
        }
        case kFieldTypeBlob: {
          const std::int32_t reference = file_integers::GetI32(value);
          file_integers::PutI32(slot + kBlobReferenceOffset, reference);
          // A reference from 0 up tells by itself whether there is a value, 0 meaning none. A
          // negative one names an open buffer, so the length of that buffer decides.
          if (reference >= 0) {
            slot[0] = reference != 0 ? 1 : 0;
          } else {
            const TBlobBuffer* buffer = reference == INT32_MIN ? nullptr : FindBlobHandle(-reference);
            slot[0] = buffer && buffer->Length() > 0 ? 1 : 0;
          }
          break;
        }
        case kFieldTypeBoolean:
          // Each nonzero value is stored as 1, so 0xFFFF and 1 end up with the same bytes in the
          // slot.
          file_integers::PutU16(slot + 1, file_integers::GetU16(value) == 0 ? 0 : 1);
          slot[0] = 1;
          break;
        default:
          // The caller's buffer must hold StoredSize bytes. The null byte is set even for a value
          // of zero, which keeps 0 distinct from null.
          std::memcpy(slot + 1, value, desc.StoredSize);
          slot[0] = 1;
          break;
      }
    }
  }
  // Writing a stored field brings the calculated ones up to date, in the same image. A forced
  // write to a calculated field skips this, so it does not set off another computation.
  if (desc.Calculated == 0 && hasCalculatedFields_) ComputeCalculatedFields(image);
}

// ---------------------------------------------------------------------------------
// Bookmarks

void TDataCursor::GetBookmark(std::uint8_t* bookmark) {
  // The form of a bookmark depends on the order in force: a 4-byte record number in physical
  // order, otherwise the key of the current index. It has to be used under the order it was taken
  // in.
  if (IsPhysicalOrder()) {
    file_integers::PutI32(bookmark, recordNumber_);
    return;
  }
  const std::uint8_t* key = GetCurrentRecordNo() != 0 ? CurrentKey() : nullptr;
  if (key) {
    std::memcpy(bookmark, key, keyLength_);
  } else {
    std::memset(bookmark, 0, keyLength_);
  }
}

bool TDataCursor::GotoBookmark(const std::uint8_t* bookmark, bool nearAccepted, bool withoutCheck) {
  // The internal return to a bookmark, after a change, keeps the cursor at its end of
  // the view when it stood there; it runs inside the operation that found the change.
  const bool keepFlags = withoutCheck;
  const auto go = [&] {
    // TStartOver repeats the whole attempt, search and read together; the loop ends only when the
    // record has been read without it or another exception leaves.
    for (;;) {
      try {
        if (IsPhysicalOrder()) {
          // The flags are taken before the move, because the steps below need to know where the
          // cursor stood and not where it lands.
          const bool wasBof = bof_;
          const bool wasEof = eof_;
          GotoRecordNumber(file_integers::GetI32(bookmark));
          if (keepFlags && GetCurrentRecordNo() != 0) {
            // Stepping back and finding the beginning restores the flag. If a record now lies
            // before the bookmark, say 3 before 5, the first step lands on 3 and the second
            // returns to 5.
            if (wasBof) {
              Skip(-1);
              if (!bof_) Skip(1);
            } else if (wasEof) {
              Skip(1);
              if (!eof_) Skip(-1);
            }
          }
        } else {
          SearchKey(bookmark, true, keepFlags);
        }
        ReadCurrentRecord(kReadForward);
        break;
      } catch (const TStartOver&) {
      }
    }
    // Not even nearAccepted helps when the search ends on no record at all.
    if (GetCurrentRecordNo() == 0) return false;
    if (nearAccepted) return true;
    // The position reached is turned into a bookmark and compared byte by byte with the wanted
    // one. On a mismatch the result is false, but the cursor stays where the search left it.
    std::uint8_t reached[kMaxKeySize];
    GetBookmark(reached);
    return std::memcmp(reached, bookmark, static_cast<std::size_t>(GetBookmarkSize())) == 0;
  };
  return withoutCheck ? go() : ReadingTable(*this, go);
}

std::int32_t TDataCursor::CompareBookmarks(const std::uint8_t* a, const std::uint8_t* b) {
  // Record numbers are compared and not subtracted, since a difference of two 32-bit values can
  // overflow. In key order both bookmarks must come from the current index, whose key length is
  // used.
  if (IsPhysicalOrder()) {
    const std::int32_t x = file_integers::GetI32(a);
    const std::int32_t y = file_integers::GetI32(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return CompareKeys(a, b, keyLength_);
}

}  // namespace vellum
