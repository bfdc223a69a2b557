#pragma once
// TIndexKey: the byte string of one index entry. For each key field a not-null byte and
// the field's value in a sortable big-endian form, then, for an index that is not
// unique, the record's row id, so that equal values are ordered by row id and every key
// is distinct. Comparing two keys of an index gives the index's order.
//
// This holds the key format itself: encoding a value, building a key from a record
// image, and comparing keys bytewise or, for string fields of tables with a language,
// under the table's locale. The cursor keeps one TKeyLayout per current index so that
// neither building nor comparing looks anything up.
#include <cstdint>

#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"

namespace vellum {

// Every key buffer of the engine holds the longest key.
struct TIndexKey {
  std::uint8_t Bytes[kMaxKeySize] = {};

  std::uint8_t* data() { return Bytes; }
  const std::uint8_t* data() const { return Bytes; }
};

// One key field as building and comparing need it.
struct TKeyField {
  std::uint8_t DataType = 0;
  std::uint8_t StoredSize = 0;
  // Offset of the field's null byte in the record image (5, the row id, for an
  // auto-increment field, which has no null byte).
  std::uint16_t Offset = 0;
  bool AutoIncrement = false;
  // The field's own descending flag; never set when the whole index is descending.
  bool Descending = false;
};

// The order of one index under the table's language.
struct TKeyLayout {
  std::uint8_t IndexNumber = 0;
  std::uint16_t KeyLength = 0;
  std::uint8_t FieldCount = 0;
  bool Descending = false;  // the whole index
  bool Unique = false;
  bool CaseInsensitive = false;
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  TKeyField Fields[kMaxIndexFields];

  // The key-size bytes of the key fields (without the row-id tail).
  std::int32_t FieldBytes() const;
  // Keys compare as plain bytes: the index of record slots, or a table without a
  // language, or an index without string fields.
  bool Bytewise() const { return bytewise_; }
  // Sets the bytewise flag after the fields are filled in.
  void Finish();

 private:
  bool bytewise_ = true;
};

// Loads the layout of an index from its descriptor; fieldOf gives the table's
// descriptor of a field number (nullptr: the field is unknown, and the layout ends
// before it). Index 31 has its fixed five-byte form.
using TFieldLookup = const TEngineFieldDesc* (*)(const void* context, std::uint16_t number);
void LoadKeyLayout(std::uint8_t indexNumber, const TEngineIndexDesc& desc, std::uint16_t languageId,
                   std::uint16_t sortId, TFieldLookup fieldOf, const void* context, TKeyLayout& layout);

// Writes the value of one key field behind its not-null byte. flag points at that
// byte, which the caller has set (1 value, 0 null); value holds the stored bytes of the
// field (storedSize of them; zeros for a null). A descending field of a table without
// language has its not-null byte and value inverted (a string's last byte stays zero).
void EncodeKeyValue(std::uint8_t dataType, std::uint8_t storedSize, const std::uint8_t* value,
                    std::uint16_t languageId, std::uint16_t sortId, bool descending, bool caseInsensitive,
                    std::uint8_t* flag);

// The key of a record image in the layout's index: key zeroed to the key length first.
void BuildIndexKey(const TKeyLayout& layout, const std::uint8_t* image, std::uint8_t* key);
// The key of index 31: the status byte and the row id (the rest of length zeroed).
void BuildDeletedIndexKey(const std::uint8_t* image, std::uint8_t* key, std::uint16_t length);

// -1, 0 or 1: a before, equal to or after b in the layout's index, over the first n
// bytes.
std::int32_t CompareIndexKeys(const TKeyLayout& layout, const std::uint8_t* a, const std::uint8_t* b,
                              std::int32_t n);

}  // namespace vellum
