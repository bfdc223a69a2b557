/*
 * Keeps one process-wide record of the last engine error and turns codes into message texts and
 * exceptions. SignalEngineError first writes the record, then throws; the exception's constructor
 * reads the record back while it is being built, so the names must be stored before the throw.
 * RaiseEngineError and CheckEngineError skip the storing, so their messages show whatever names
 * the record already holds. Every access to the record happens under one lock, and readers get
 * copies, so an exception's text stays as built when the record changes later.
 */
#include "support/engine_errors.h"

#include <algorithm>
#include <array>

#include "platform/critical_section.h"

namespace vellum {
namespace {

// Which texts of the last-error record fill a message's placeholders, in order.
enum Names : std::uint8_t { kNone, kTable, kIndexTable, kFieldTable, kFieldIndexTable, kTableExtra, kExtra };

// The names value must agree with the number and order of "%s" in text, since nothing checks one
// against the other. The texts are string literals, so entries own nothing.
struct MessageEntry {
  TEngineErrorCode code;
  const char* text;
  Names names;
};

// The array size must equal the number of entries. A larger size would compile but append zeroed
// entries, and a lookup of code 0 would then find one with a null text instead of falling back to
// the default message.
constexpr std::array<MessageEntry, 65> kMessages = {{
    {8705, "Beginning of file encountered in table '%s'", kTable},
    {8706, "End of file encountered in table '%s'", kTable},
    {8708, "Record has been changed or deleted by another user, session, or table cursor in table '%s'", kTable},
    {8709, "No current record in table '%s'", kTable},
    {8710, "Record not found in table '%s'", kTable},
    {8711, "End of blob data in table '%s' reached prematurely", kTable},
    {8961, "Header information corrupt in table '%s'", kTable},
    {8962, "Data record buffers corrupt in table '%s'", kTable},
    {8963, "BLOB block buffers corrupt in table '%s'", kTable},
    {8965, "Index page buffers corrupt in table '%s'", kTable},
    {9217, "Error reading from table '%s'", kTable},
    {9218, "Error writing to table '%s'", kTable},
    {9220, "Cannot delete table '%s'", kTable},
    {9221, "Error accessing header information for table '%s'", kTable},
    {9477, "Maximum record size exceeded in table '%s'", kTable},
    {9479, "The table '%s' is full and cannot contain any more data", kTable},
    {9482, "Too many filters defined for table '%s'", kTable},
    {9487, "Maximum or minimum limits on number of indexes or fields in an index exceeded in table '%s'", kTable},
    {9492,
     "Maximum or minimum limits on number of fields, auto-increment field value, or field size exceeded in table "
     "'%s'",
     kTable},
    {9494, "Too many blobs opened in table '%s'", kTable},
    {9498, "Too many blob fields or invalid blob block size specified for table '%s'", kTable},
    {9729, "Duplicate key found in index '%s' of table '%s'", kIndexTable},
    {9730, "The value for the field '%s' in table '%s' is below the minimum allowable value", kFieldTable},
    {9731, "The value for the field '%s' in table '%s' is above the maximum allowable value", kFieldTable},
    {9732, "A value must be provided for the field '%s' in table '%s'", kFieldTable},
    {9985, "Invalid field number or name '%s' specified for table '%s'", kFieldTable},
    {9993, "A primary index is already defined for table '%s' and cannot be added again", kTable},
    {9998, "Invalid blob offset into table '%s' specified", kTable},
    {10000, "Invalid field definition specified for the field '%s' in table '%s'", kFieldTable},
    {10006, "Invalid default, min or max validity check, or expression specified for '%s' in table '%s'", kFieldTable},
    {10010, "The secondary index name is missing or not specified for table '%s'", kTable},
    {10015, "Password provided for table '%s' is invalid", kTable},
    {10022, "Invalid secondary index name '%s' specified for table '%s'", kIndexTable},
    {10023, "Invalid field number '%s' specified in index '%s' for table '%s'", kFieldIndexTable},
    {10026, "Invalid key size specified in index '%s' for table '%s'", kIndexTable},
    {10027, "The secondary index '%s' already exists for table '%s'", kIndexTable},
    {10029, "Invalid blob length in table '%s'", kTable},
    {10030, "Invalid blob handle for table '%s' specified", kTable},
    {10031, "table '%s' is already in use", kTable},
    {10038, "Invalid or duplicate field name '%s' specified for table '%s'", kFieldTable},
    {10050, "Invalid filter handle specified for table '%s'", kTable},
    {10051, "Filter error for table '%s' - %s", kTableExtra},
    {10055, "The primary index cannot be removed from table '%s'", kTable},
    {10241, "The table '%s' is already locked by another user", kTable},
    {10242, "Cannot unlock table or record in table '%s'", kTable},
    {10249, "General lock failure with table '%s'", kTable},
    {10253, "table '%s' must be opened exclusively", kTable},
    {10258, "Record in table '%s' is in use by another user", kTable},
    {10498, "Insufficient rights to table '%s', a password is required", kTable},
    {10753, "Invalid blob field '%s' specified for table '%s'", kFieldTable},
    {10758, "Engine not initialized", kNone},
    {11010, "Invalid path or file name for table '%s'", kTable},
    {11012, "Too many files open while attempting to open table '%s'", kTable},
    {11013, "Access denied to table '%s'", kTable},
    {11014, "Invalid file handle for table '%s'", kTable},
    {11016, "There is insufficient operating system memory available for the current operation", kNone},
    {11017, "Invalid length for in-memory table '%s'", kTable},
    {11023, "Access denied to logical operating system device for table '%s'", kTable},
    {11025, "table '%s' has been moved", kTable},
    {11047, "An unknown operating system error occurred with table '%s'", kTable},
    {11949, "SQL error - %s", kExtra},
    {12035, "table '%s' is not the correct version", kTable},
    {12292, "Invalid field type specified for index '%s' in table '%s'", kIndexTable},
    {13060, "The table '%s' already exists", kTable},
    {15878, "The language driver for table '%s' is not available or installed", kTable},
}};

// Used for a code without an entry, which includes 0.
constexpr const char* kDefaultMessage = "Unknown error occurred with table '%s'";

// A fresh record equals a cleared one: code 0 and four empty texts.
struct LastError {
  TEngineErrorCode code = 0;
  std::string field, table, extra, index;
};

// The record and its lock live for the whole process, beyond engine start and stop.
platform::TCriticalSection& ErrorLock() {
  // Built on the first call, which the language makes thread-safe, so the lock also works when
  // another static initializer reports an error.
  static platform::TCriticalSection lock;
  return lock;
}

// Hands out the record without locking; the caller must hold ErrorLock for as long as it uses the
// reference.
LastError& Record() {
  static LastError record;
  return record;
}

// Cuts by bytes: a 300-byte path keeps its first 255, and a shorter text is copied whole.
std::string ShortString(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kErrorTextCapacity)));
}

// Replaces each "%s" of the message with the next text, in order.
std::string FillPlaceholders(const char* message, std::initializer_list<const std::string*> texts) {
  // For 9729 with index ByName and table Orders the result is "Duplicate key found in index
  // 'ByName' of table 'Orders'". Inserted texts go straight to the result and are not scanned
  // again, so a "%s" inside a table name stays as it is.
  std::string result;
  auto next = texts.begin();
  for (const char* p = message; *p; ++p) {
    // Reading p[1] is within bounds even at the last character, where it is the terminating zero.
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'S')) {
      // When the texts run out, a further placeholder is dropped and leaves nothing in its place.
      if (next != texts.end()) result += **next++;
      // Steps over the '%'; the loop's own increment then steps over the letter.
      ++p;
    } else {
      result += *p;
    }
  }
  return result;
}

}  // namespace

// Replaces the code and all four texts under one lock, so no reader sees names of two different
// errors mixed. An empty argument erases the earlier text.
void SetEngineErrorInfo(TEngineErrorCode code, std::string_view table, std::string_view field,
                        std::string_view index, std::string_view extra) {
  platform::TCriticalSectionGuard guard(ErrorLock());
  LastError& record = Record();
  record.code = code;
  record.table = ShortString(table);
  record.field = ShortString(field);
  record.index = ShortString(index);
  record.extra = ShortString(extra);
}

void ClearEngineErrorInfo() { SetEngineErrorInfo(0, "", "", "", ""); }

// Lets a caller keep other threads from changing the record across several steps. Each call needs
// its UnlockEngineErrorInfo on the same thread, on error paths too, because no guard object
// releases it.
void LockEngineErrorInfo() { ErrorLock().Enter(); }
void UnlockEngineErrorInfo() { ErrorLock().Leave(); }

void SignalEngineError(TEngineErrorCode code, std::string_view table, std::string_view field,
                       std::string_view index, std::string_view extra) {
  ClearEngineErrorInfo();
  SetEngineErrorInfo(code, table, field, index, extra);
  // The constructor looks up the message now, from the record filled just above.
  throw EVellumEngineError(code);
}

// The constructor still fills placeholders, using the names left by the last SetEngineErrorInfo,
// which may belong to a different code.
void RaiseEngineError(std::int32_t code) { throw EVellumEngineError(code); }

std::int32_t CheckEngineError(std::int32_t code) {
  if (code != 0) RaiseEngineError(code);
  return 0;
}

// Only the names come from the record; the code is the argument and need not equal the recorded
// one. The lock is held until the text is complete, so all names stem from the same error.
std::string GetEngineErrorMessage(std::int32_t code) {
  platform::TCriticalSectionGuard guard(ErrorLock());
  const LastError& r = Record();
  // A linear search, so the table's ascending order is not required. The codes compare as full
  // integers: 74241 does not match 8705, although their low 16 bits are equal.
  auto entry = std::find_if(kMessages.begin(), kMessages.end(),
                            [code](const MessageEntry& e) { return e.code == code; });
  std::string text;
  if (entry == kMessages.end()) {
    text = FillPlaceholders(kDefaultMessage, {&r.table});
  } else {
    // The texts are passed in the order the message names them, so index or field comes before
    // table, while the filter message takes the table first.
    switch (entry->names) {
      case kNone: text = entry->text; break;
      case kTable: text = FillPlaceholders(entry->text, {&r.table}); break;
      case kIndexTable: text = FillPlaceholders(entry->text, {&r.index, &r.table}); break;
      case kFieldTable: text = FillPlaceholders(entry->text, {&r.field, &r.table}); break;
      case kFieldIndexTable: text = FillPlaceholders(entry->text, {&r.field, &r.index, &r.table}); break;
      case kTableExtra: text = FillPlaceholders(entry->text, {&r.table, &r.extra}); break;
      case kExtra: text = FillPlaceholders(entry->text, {&r.extra}); break;
    }
  }
  // Names of up to 255 bytes can push a message over the limit. Code 8710 with a 255-byte table
  // name makes 283 bytes, and the cut removes the end of the name and the closing quote.
  if (text.size() > 254) text.resize(254);
  return text;
}

TEngineErrorCode GetLastEngineError() {
  platform::TCriticalSectionGuard guard(ErrorLock());
  return Record().code;
}

// The returned string is copied before the guard releases the lock, so callers never hold a
// reference into the record.
std::string GetEngineErrorText(int which) {
  platform::TCriticalSectionGuard guard(ErrorLock());
  switch (which) {
    case 0: return Record().field;
    case 1: return Record().table;
    case 2: return Record().index;
    default: return {};
  }
}

// The base starts with an empty message because the text is known only after the lookup. AddError
// makes this code the first entry, the one ErrorCode() returns. The entry keeps the full code,
// while the message shows its low 16 bits: -1 appears as 65535.
EVellumEngineError::EVellumEngineError(std::int32_t code) : classlib::EDatabaseError("") {
  std::string text = GetEngineErrorMessage(code);
  AddError(code, text);
  SetMessage("Vellum Engine Error # " + std::to_string(static_cast<std::uint16_t>(code)) + " " + text);
}

}  // namespace vellum
