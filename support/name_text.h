#pragma once
// Names as the engine trims, compares and builds them: table, directory and file names,
// passwords. Names compared without regard to case follow the user's language; the
// file-name helpers treat "\" and "/" alike.
#include <string>
#include <string_view>

namespace vellum {

// The text without leading and trailing blanks and control characters.
std::string_view TrimText(std::string_view text);

// Equal without regard to case under the user's default language (accents count).
bool SameNameNoCase(std::string_view a, std::string_view b);

// The name cut before its last "." when that "." lies after the last separator.
std::string StripExtension(std::string_view name);
// The trimmed name with its extension replaced by extension (which starts with ".")
// unless it has that extension already, compared without regard to case.
std::string ForceExtension(std::string_view name, std::string_view extension);
// The trimmed directory with a trailing separator ("/" when one is added); empty stays
// empty.
std::string AddTrailingBackslash(std::string_view directory);
// True when the name is empty or holds a drive colon or a separator.
bool HasPathPart(std::string_view name);
// The file name part of the path without its extension.
std::string BaseFileName(std::string_view path);

}  // namespace vellum
