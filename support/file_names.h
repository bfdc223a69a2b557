#pragma once
// File-name routines: splitting and joining names ("\" and "/" are both separators),
// universal names, by which one directory is recognised under different paths, and
// unique temporary file names.
#include <cstdint>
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
// The file name part of the name, after its last separator or ":".
std::string ExtractFileName(std::string_view name);
// The name up to and including its last separator or ":"; empty when it has none.
std::string ExtractFilePath(std::string_view name);

// The resolved real path of an existing path (a trailing separator kept as "/"); empty
// when there is none or it is longer than a short string holds.
std::string GetUniversalName(std::string_view path);

// The directory (with a trailing separator unless empty) + the first five digits of the
// current thread's identifier + a counter + the extension, for the first counter from 0
// whose name is neither open nor on disk. Empty when every counter is taken.
std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory);
// The same from counter on; counter becomes the one used, so that a caller whose
// creation finds the name taken (13060) goes on with counter + 1.
std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory,
                                  std::uint16_t& counter);

}  // namespace vellum
