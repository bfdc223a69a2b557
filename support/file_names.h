#pragma once
// File-name routines on short strings; "\" and "/" are both separators.
#include <string>
#include <string_view>

namespace vellum {

// The name cut before its last "." when that "." lies after the last separator.
std::string StripExtension(std::string_view name);
// The trimmed name, its extension (ext carries its ".") changed to ext when the present
// one differs from it without regard to case under the user's language.
std::string ForceExtension(std::string_view name, std::string_view ext);
// The trimmed directory with "/" appended unless it ends with a separator; an empty
// directory stays empty.
std::string AddTrailingBackslash(std::string_view directory);
// True when the name is empty or holds ":", "\" or "/".
bool HasPathPart(std::string_view name);
// The file name part of the path (after its last separator or ":") without extension.
std::string BaseFileName(std::string_view path);

}  // namespace vellum
