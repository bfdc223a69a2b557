/*
 * Turns field values of a record image into index keys and puts those keys in order. A layout is
 * loaded from the index descriptor first; building and comparing both walk its fields with the
 * same step, a flag byte plus the stored size, so they agree on where each field lies. Descending
 * order is split between them: without a language a descending field is inverted while the key is
 * built, with one it is reversed during comparison. A wholly descending index is stored uninverted
 * and reversed during comparison in both cases.
 */
#include "engine/index_key.h"

#include <cstring>

#include "engine/file_integers.h"
#include "engine/record_image.h"
#include "platform/collation.h"
#include "support/collation.h"
#include "support/key_encoding.h"
#include "support/language_settings.h"

namespace vellum {
namespace {

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is negated
// or returned.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

std::int32_t CompareRun(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n, bool reversed) {
  if (n <= 0) return 0;
  const int r = Sign(std::memcmp(a, b, static_cast<std::size_t>(n)));
  return reversed ? -r : r;
}

// Complementing bytes reverses their memcmp order: 0x61 and 0x62 become 0x9E and 0x9D, so the
// larger value sorts first.
void Invert(std::uint8_t* bytes, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

}  // namespace

// Also the offset of the row-id tail: fields of 4 and 11 stored bytes take 5 + 12 = 17, so the
// tail starts at byte 17.
std::int32_t TKeyLayout::FieldBytes() const {
  std::int32_t total = 0;
  for (std::int32_t i = 0; i < FieldCount; ++i) total += Fields[i].StoredSize + 1;
  return total;
}

void TKeyLayout::Finish() {
  bytewise_ = true;
  if (IndexNumber == kSysDeletedIndex || LanguageID == 0) return;
  // With a language, strings go through the locale and a descending field is reversed
  // on its own; without either a key is one run of bytes.
  for (std::int32_t i = 0; i < FieldCount; ++i)
    if (Fields[i].DataType == kFieldTypeString || Fields[i].Descending) bytewise_ = false;
}

void LoadKeyLayout(std::uint8_t indexNumber, const TEngineIndexDesc& desc, std::uint16_t languageId,
                   std::uint16_t sortId, TFieldLookup fieldOf, const void* context, TKeyLayout& layout) {
  layout = TKeyLayout();
  layout.IndexNumber = indexNumber;
  layout.LanguageID = languageId;
  layout.SortID = sortId;
  if (indexNumber == kSysDeletedIndex) {
    layout.KeyLength = kSysDeletedKeySize;
    layout.Unique = true;
    layout.Finish();
    return;
  }
  // Taken from the descriptor, not summed from the fields. If the loop below stops early, the key
  // keeps this length and the row id follows the last field loaded.
  layout.KeyLength = desc.KeySize;
  layout.Descending = desc.Descending != 0;
  layout.Unique = desc.Unique != 0;
  layout.CaseInsensitive = desc.CaseInsensitive != 0;
  std::int32_t bytes = 0;
  for (std::int32_t i = 0; i < kMaxIndexFields && desc.FieldNumbers[i] != 0; ++i) {
    const TEngineFieldDesc* field = fieldOf ? fieldOf(context, desc.FieldNumbers[i]) : nullptr;
    if (!field) break;
    // A damaged descriptor never makes a key run past its buffer.
    if (bytes + field->StoredSize + 1 > kMaxKeyFieldBytes) break;
    bytes += field->StoredSize + 1;
    TKeyField& key = layout.Fields[layout.FieldCount++];
    key.DataType = field->DataType;
    key.StoredSize = field->StoredSize;
    key.AutoIncrement = field->IsAutoIncrement();
    key.Offset = key.AutoIncrement ? TRecordHeader::kRowIdOffset : field->Offset;
    // Dropped when the whole index is descending; otherwise the field's inversion and the reversed
    // comparison would cancel out and leave it ascending.
    key.Descending = !layout.Descending && desc.FieldDescending[i] != 0;
  }
  // Must come last, since it reads the index number, the language and the finished field list.
  layout.Finish();
}

void EncodeKeyValue(std::uint8_t dataType, std::uint8_t storedSize, const std::uint8_t* value,
                    std::uint16_t languageId, std::uint16_t, bool descending, bool caseInsensitive,
                    std::uint8_t* flag) {
  std::uint8_t* dest = flag + 1;
  std::int32_t inverted = storedSize + 1;
  switch (dataType) {
    case kFieldTypeString: {
      // The characters up to the zero; the last byte of the field always stays zero.
      std::int32_t n = 0;
      const std::int32_t room = storedSize > 0 ? storedSize - 1 : 0;
      while (n < room && value[n] != 0) ++n;
      if (caseInsensitive) {
        // Case is folded into the key itself, so comparison has no case option; a search key must
        // be encoded with the same setting to match.
        const std::uint8_t* upper = UpperCaseTable(languageId);
        for (std::int32_t i = 0; i < n; ++i) dest[i] = upper[value[i]];
      } else {
        std::memcpy(dest, value, static_cast<std::size_t>(n));
      }
      std::memset(dest + n, 0, static_cast<std::size_t>(storedSize - n));
      // Leaves the final zero out of the inversion. With a stored size of 4, "ab" gives flag, a,
      // b, 0, 0; the first four bytes are inverted and the fifth stays zero.
      inverted = storedSize;
      break;
    }
    case kFieldTypeDate:
    case kFieldTypeInteger:
    case kFieldTypeTime:
      EncodeIntegerKey(file_integers::GetI32(value), dest);
      break;
    case kFieldTypeBoolean:
    case kFieldTypeWord:
      EncodeWordKey(file_integers::GetU16(value), dest);
      break;
    case kFieldTypeSmallInt:
      EncodeSmallIntKey(static_cast<std::int16_t>(file_integers::GetU16(value)), dest);
      break;
    case kFieldTypeFloat:
    case kFieldTypeTimeStamp:
      EncodeFloatKey(file_integers::GetDouble(value), dest);
      break;
    case kFieldTypeBCD:
      EncodeLargeIntKey(file_integers::GetI64(value), dest);
      break;
    default:
      std::memcpy(dest, value, storedSize);
      break;
  }
  // The flag is inverted too: a value's 1 becomes 0xFE and a null's 0 becomes 0xFF, so nulls,
  // first in ascending order, come last here.
  if (descending && languageId == 0) Invert(flag, inverted);
}

void BuildIndexKey(const TKeyLayout& layout, const std::uint8_t* image, std::uint8_t* key) {
  std::memset(key, 0, layout.KeyLength);
  // Stands in for the value of a null field, so leftover bytes in the image never reach the key. A
  // stored size fits one byte, so 256 zeros are enough.
  std::uint8_t zeros[256] = {};
  std::int32_t pos = 0;
  for (std::int32_t i = 0; i < layout.FieldCount; ++i) {
    const TKeyField& field = layout.Fields[i];
    const std::uint8_t* value;
    bool notNull;
    if (field.AutoIncrement) {
      value = image + TRecordHeader::kRowIdOffset;
      notNull = true;
    } else {
      notNull = image[field.Offset] != 0;
      value = notNull ? image + field.Offset + 1 : zeros;
    }
    key[pos] = notNull ? 1 : 0;
    EncodeKeyValue(field.DataType, field.StoredSize, value, layout.LanguageID, layout.SortID, field.Descending,
                   layout.CaseInsensitive, key + pos);
    pos += field.StoredSize + 1;
  }
  // The row id is never inverted, so records with equal values in a descending field still follow
  // rising row ids unless the whole index is descending.
  if (!layout.Unique && pos + 4 <= kMaxKeySize) EncodeIntegerKey(record_image::RowId(image), key + pos);
}

void BuildDeletedIndexKey(const std::uint8_t* image, std::uint8_t* key, std::uint16_t length) {
  // Clears at least the fixed key size even for a smaller length, so the buffer must hold that
  // much in any case.
  std::memset(key, 0, length > kSysDeletedKeySize ? length : kSysDeletedKeySize);
  key[0] = record_image::Status(image);
  EncodeIntegerKey(record_image::RowId(image), key + 1);
}

// A smaller n compares a prefix: stopping at FieldBytes() ignores the row id, so records with
// equal field values compare equal.
std::int32_t CompareIndexKeys(const TKeyLayout& layout, const std::uint8_t* a, const std::uint8_t* b,
                              std::int32_t n) {
  if (layout.Bytewise())
    return CompareRun(a, b, n, layout.Descending && layout.IndexNumber != kSysDeletedIndex);
  const std::uint32_t lcid = MakeLocaleId(layout.LanguageID, layout.SortID);
  std::int32_t pos = 0;
  for (std::int32_t i = 0; i < layout.FieldCount && pos < n; ++i) {
    const TKeyField& field = layout.Fields[i];
    const bool rev = layout.Descending || field.Descending;
    std::int32_t c;
    if (field.DataType == kFieldTypeString) {
      // The flag is compared apart from the text, so nulls are ordered without the locale.
      c = CompareRun(a + pos, b + pos, 1, rev);
      if (c != 0) return c;
      std::int32_t m = n - pos - 1;
      if (m > field.StoredSize) m = field.StoredSize;
      // Identical bytes skip the locale call. Different bytes may still compare equal, because
      // nonspacing marks are ignored; the next field or the row id then decides.
      if (m > 0 && std::memcmp(a + pos + 1, b + pos + 1, static_cast<std::size_t>(m)) != 0) {
        c = platform::CompareStringLocale(lcid, platform::kSortStringSort | platform::kNormIgnoreNonSpace,
                                          reinterpret_cast<const char*>(a + pos + 1), m,
                                          reinterpret_cast<const char*>(b + pos + 1), m);
        if (rev) c = -c;
      }
      pos += (m > 0 ? m : 0) + 1;
    } else {
      std::int32_t m = n - pos;
      if (m > field.StoredSize + 1) m = field.StoredSize + 1;
      c = CompareRun(a + pos, b + pos, m, rev);
      pos += m;
    }
    if (c != 0) return c;
  }
  // What remains after the fields, normally the row id, follows the direction of the whole index,
  // not that of the last field.
  return pos < n ? CompareRun(a + pos, b + pos, n - pos, layout.Descending) : 0;
}

}  // namespace vellum
