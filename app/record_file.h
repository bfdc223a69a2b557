#pragma once
// The file a record names in its field ccd, found below the program's folder: the
// folder + ccd ("\" and "/" both separate, leading separators dropped), resolved
// case-insensitively and through links, never cut. Only a regular file inside the
// folder that is neither executable nor a desktop entry may be handed to the shell,
// so that a table cannot make the icon start a program.
#include <string>

namespace kordal {

struct TRecordFile {
  enum TVerdict { Missing, Refused, Openable };
  TVerdict Verdict = Missing;
  std::string Path;  // the resolved path when openable
};

TRecordFile FindRecordFile(const std::string& programFolder, const std::string& ccd);

}  // namespace kordal
