#pragma once
// Lists of field names as data sets take them: names separated by ';', blanks around
// each name ignored, empty names skipped ("Name; City" is Name and City).
#include <string>
#include <string_view>
#include <vector>

namespace classlib {

std::vector<std::string> SplitFieldNames(std::string_view fields);

}  // namespace classlib
