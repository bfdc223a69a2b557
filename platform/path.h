#pragma once
// File names as the engine writes them: "\" and "/" both separate, a drive prefix such as
// "C:" is dropped, and a name that does not exist as written is found case-insensitively.
#include <string>
#include <string_view>

namespace platform {

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// "/" for every separator, without a leading drive prefix ("C:\data\x.dat" is
// "/data/x.dat").
std::string NormalizePath(std::string_view path);

// The part after the last separator (and after a drive prefix).
std::string_view FileNamePart(std::string_view path);
// The part up to and including the last separator; empty when there is none.
std::string_view DirectoryPart(std::string_view path);
// The directory with "/" appended when it does not end with a separator; empty stays empty.
std::string AddTrailingSeparator(std::string_view directory);

// ASCII comparison without regard to case: the platform's plain case-insensitive test.
bool SameTextAscii(std::string_view a, std::string_view b);

// The absolute file name of path with every directory resolved (symbolic links, "." and
// ".."), each component taken as written when it exists and otherwise matched
// case-insensitively among its directory's entries. A last component that matches
// nothing is kept as written, so a new file takes the case given. False, with the last
// OS error set, when a directory on the way does not exist.
bool ResolveFileName(std::string_view path, std::string& resolved);

// realpath of the path (resolved as above); empty when it does not exist. A trailing
// separator of the path is kept as "/".
std::string GetRealPath(std::string_view path);

// The current directory, with a trailing "/".
std::string GetCurrentDirectory();

}  // namespace platform
