/*
 * Cuts a field list into its names, keeping their order and any duplicates.
 */
#include "classlib/data/field_names.h"

#include "classlib/core/string_utils.h"

namespace classlib {

std::vector<std::string> SplitFieldNames(std::string_view fields) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= fields.size()) {
    std::size_t end = fields.find(';', start);
    if (end == std::string_view::npos) end = fields.size();
    std::string name = Trim(fields.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    // After the last name end is size(), so start passes it and the loop stops; "A;" yields just
    // A.
    start = end + 1;
  }
  return names;
}

}  // namespace classlib
