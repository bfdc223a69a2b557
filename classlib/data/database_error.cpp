/*
 * Builds message texts from patterns and throws them as EDatabaseError, with the component's name
 * in front if it has one.
 */
#include "classlib/data/database_error.h"

#include "classlib/core/component.h"

namespace classlib {

std::string FormatDatabaseMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string result;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // "Field '%s' not found" with "Id" gives "Field 'Id' not found". A directive without an
    // argument left, an unknown one and a final "%" are copied as they stand; surplus arguments
    // are ignored, and inserted text is not scanned again.
    if (c == '%' && i + 1 < pattern.size()) {
      char directive = pattern[i + 1];
      if (directive == '%') {
        result += '%';
        ++i;
        continue;
      }
      if ((directive == 's' || directive == 'd') && arg != args.end()) {
        result += *arg++;
        ++i;
        continue;
      }
    }
    result += c;
  }
  return result;
}

void DatabaseError(std::string_view message, const TComponent* component) {
  if (component && !component->Name().empty())
    throw EDatabaseError(component->Name() + ": " + std::string(message));
  throw EDatabaseError(std::string(message));
}

void DatabaseErrorFmt(std::string_view pattern, std::initializer_list<std::string_view> args,
                      const TComponent* component) {
  DatabaseError(FormatDatabaseMessage(pattern, args), component);
}

}  // namespace classlib
