#pragma once
// The data-access model's error: raised by data sets and their components, and the
// base of the database engine's own exception. A message raised on behalf of a named
// component starts with that name and ": ", as the class library reports it.
#include <initializer_list>
#include <string>
#include <string_view>

#include "classlib/core/exception.h"

namespace classlib {

class TComponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// The message texts of the data-access model; "%s" and "%d" stand for the arguments
// of DatabaseErrorFmt in order.
namespace db_messages {
inline constexpr std::string_view kDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view kDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view kNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view kDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view kDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr std::string_view kFieldNotFound = "Field '%s' not found";
inline constexpr std::string_view kFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view kFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view kFieldIndexError = "Field index out of range";
inline constexpr std::string_view kFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr std::string_view kDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr std::string_view kFieldNameMissing = "Field name missing";
inline constexpr std::string_view kDataSetMissing = "Field '%s' has no dataset";
inline constexpr std::string_view kCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view kRecordNotFound = "Record not found";
inline constexpr std::string_view kBookmarkNotFound = "Record not found or changed by another user";
inline constexpr std::string_view kIndexNotFound = "Index '%s' not found";
inline constexpr std::string_view kNoIndexForFields = "No index for fields '%s'";
inline constexpr std::string_view kDuplicateIndexName = "Duplicate index name '%s'";
inline constexpr std::string_view kFieldDefNotFound = "Field definition '%s' not found";
inline constexpr std::string_view kNotBrowsing = "Dataset not in browse mode";
inline constexpr std::string_view kLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr std::string_view kCircularLookup = "Circular lookup for field '%s'";
}  // namespace db_messages

// The pattern with each "%s" or "%d" replaced by the next argument ("%%" is "%").
std::string FormatDatabaseMessage(std::string_view pattern, std::initializer_list<std::string_view> args);

[[noreturn]] void DatabaseError(std::string_view message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view pattern, std::initializer_list<std::string_view> args,
                                   const TComponent* component = nullptr);

}  // namespace classlib
