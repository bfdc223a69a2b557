#pragma once
// Engine error codes, the process-wide last-error record, the one raise path and the
// engine's exception.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/data/database_error.h"

namespace vellum {

using TEngineErrorCode = std::uint16_t;

// The codes the engine raises, by what they report.
inline constexpr TEngineErrorCode kErrNone = 0;
inline constexpr TEngineErrorCode kErrBOF = 8705;
inline constexpr TEngineErrorCode kErrEOF = 8706;
inline constexpr TEngineErrorCode kErrRecordChanged = 8708;
inline constexpr TEngineErrorCode kErrNoCurrentRecord = 8709;
inline constexpr TEngineErrorCode kErrRecordNotFound = 8710;
inline constexpr TEngineErrorCode kErrEndOfBlob = 8711;
inline constexpr TEngineErrorCode kErrHeaderCorrupt = 8961;
inline constexpr TEngineErrorCode kErrRecordsCorrupt = 8962;
inline constexpr TEngineErrorCode kErrBlobCorrupt = 8963;
inline constexpr TEngineErrorCode kErrIndexCorrupt = 8965;
inline constexpr TEngineErrorCode kErrRead = 9217;
inline constexpr TEngineErrorCode kErrWrite = 9218;
inline constexpr TEngineErrorCode kErrCannotDelete = 9220;
inline constexpr TEngineErrorCode kErrHeaderAccess = 9221;
inline constexpr TEngineErrorCode kErrRecordSize = 9477;
inline constexpr TEngineErrorCode kErrTableFull = 9479;
inline constexpr TEngineErrorCode kErrTooManyFilters = 9482;
inline constexpr TEngineErrorCode kErrIndexLimits = 9487;
inline constexpr TEngineErrorCode kErrFieldLimits = 9492;
inline constexpr TEngineErrorCode kErrTooManyBlobs = 9494;
inline constexpr TEngineErrorCode kErrBlobDefinition = 9498;
inline constexpr TEngineErrorCode kErrDuplicateKey = 9729;
inline constexpr TEngineErrorCode kErrBelowMinimum = 9730;
inline constexpr TEngineErrorCode kErrAboveMaximum = 9731;
inline constexpr TEngineErrorCode kErrRequired = 9732;
inline constexpr TEngineErrorCode kErrInvalidField = 9985;
inline constexpr TEngineErrorCode kErrPrimaryExists = 9993;
inline constexpr TEngineErrorCode kErrBlobOffset = 9998;
inline constexpr TEngineErrorCode kErrFieldDefinition = 10000;
inline constexpr TEngineErrorCode kErrValidity = 10006;
inline constexpr TEngineErrorCode kErrIndexNameMissing = 10010;
inline constexpr TEngineErrorCode kErrPassword = 10015;
inline constexpr TEngineErrorCode kErrIndexName = 10022;
inline constexpr TEngineErrorCode kErrIndexField = 10023;
inline constexpr TEngineErrorCode kErrKeySize = 10026;
inline constexpr TEngineErrorCode kErrIndexExists = 10027;
inline constexpr TEngineErrorCode kErrBlobLength = 10029;
inline constexpr TEngineErrorCode kErrBlobHandle = 10030;
inline constexpr TEngineErrorCode kErrTableInUse = 10031;
inline constexpr TEngineErrorCode kErrFieldName = 10038;
inline constexpr TEngineErrorCode kErrFilterHandle = 10050;
inline constexpr TEngineErrorCode kErrFilter = 10051;
inline constexpr TEngineErrorCode kErrPrimaryRemove = 10055;
inline constexpr TEngineErrorCode kErrTableLocked = 10241;
inline constexpr TEngineErrorCode kErrUnlock = 10242;
inline constexpr TEngineErrorCode kErrLockFailure = 10249;
inline constexpr TEngineErrorCode kErrExclusive = 10253;
inline constexpr TEngineErrorCode kErrRecordLocked = 10258;
inline constexpr TEngineErrorCode kErrPasswordRequired = 10498;
inline constexpr TEngineErrorCode kErrBlobField = 10753;
inline constexpr TEngineErrorCode kErrNotInitialized = 10758;
inline constexpr TEngineErrorCode kErrInvalidPath = 11010;
inline constexpr TEngineErrorCode kErrTooManyFiles = 11012;
inline constexpr TEngineErrorCode kErrAccessDenied = 11013;
inline constexpr TEngineErrorCode kErrFileHandle = 11014;
inline constexpr TEngineErrorCode kErrNoMemory = 11016;
inline constexpr TEngineErrorCode kErrMemoryLength = 11017;
inline constexpr TEngineErrorCode kErrDevice = 11023;
inline constexpr TEngineErrorCode kErrTableMoved = 11025;
inline constexpr TEngineErrorCode kErrOsUnknown = 11047;
inline constexpr TEngineErrorCode kErrSql = 11949;
inline constexpr TEngineErrorCode kErrVersion = 12035;
inline constexpr TEngineErrorCode kErrIndexFieldType = 12292;
inline constexpr TEngineErrorCode kErrTableExists = 13060;
inline constexpr TEngineErrorCode kErrLanguageDriver = 15878;

// Texts of the last-error record are short strings of at most this many bytes.
inline constexpr std::size_t kErrorTextCapacity = 255;

// Stores the code and the four texts in the last-error record, then raises
// EVellumEngineError for the code.
[[noreturn]] void SignalEngineError(TEngineErrorCode code, std::string_view table, std::string_view field,
                                    std::string_view index, std::string_view extra);
// Raises EVellumEngineError without touching the last-error record.
[[noreturn]] void RaiseEngineError(std::int32_t code);
// 0 for 0; otherwise raises the code.
std::int32_t CheckEngineError(std::int32_t code);

// The message of a code, with the names of the last-error record filled in; at most 254
// characters.
std::string GetEngineErrorMessage(std::int32_t code);
TEngineErrorCode GetLastEngineError();
// 0 field, 1 table, 2 index; empty for any other value.
std::string GetEngineErrorText(int which);
void SetEngineErrorInfo(TEngineErrorCode code, std::string_view table, std::string_view field,
                        std::string_view index, std::string_view extra);
void ClearEngineErrorInfo();
void LockEngineErrorInfo();
void UnlockEngineErrorInfo();

// One engine error carried by the exception: its code and message text.
struct TVellumError {
  std::int32_t ErrorCode = 0;
  std::string Message;
};

class EVellumEngineError : public classlib::EDatabaseError {
 public:
  explicit EVellumEngineError(std::int32_t code);

  const TVellumError& GetErrorEntry(int index) const { return errors_.at(static_cast<std::size_t>(index)); }
  int ErrorCount() const { return static_cast<int>(errors_.size()); }
  // The code of the first entry: what callers that continue after an error read.
  std::int32_t ErrorCode() const { return errors_.empty() ? 0 : errors_.front().ErrorCode; }
  void AddError(std::int32_t code, std::string text) { errors_.push_back({code, std::move(text)}); }

 private:
  std::vector<TVellumError> errors_;
};

}  // namespace vellum
