#pragma once
// Reading INI files ("[section]" lines followed by "key=value" lines) with the original
// platform's rules: section and key names are compared without regard to case, blanks
// around names and values are dropped, the first of duplicate keys (and of duplicate
// sections) wins, a value enclosed in one matching pair of single or double quotes
// loses that pair, lines beginning with ';' are comments, and lines without '=' hold
// no key. A missing or unreadable file reads as empty. Lines end with CR LF or LF; the
// bytes pass through in the ANSI code page. The file is read afresh on every call, and
// lines and values of any length are read whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/core/object.h"

namespace classlib {

class TStrings;

class TIniFile : public TObject {
 public:
  // fileName is a file name in the ANSI code page, with either separator.
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // The value, or defaultValue when the section or key is missing (an empty value is
  // a value).
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // A decimal value, or hexadecimal after "0x" or "$"; defaultValue when missing or
  // not a 32-bit integer.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  // ReadInteger's value is not 0.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  // The section names, in file order, each once.
  void ReadSections(TStrings& strings) const;
  // The keys of a section, in file order, each once.
  void ReadSection(std::string_view section, TStrings& strings) const;
  // The "key=value" lines of a section.
  void ReadSectionValues(std::string_view section, TStrings& strings) const;
  // The section has at least one key (as on the original platform, a section without
  // keys does not count).
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

 private:
  std::string fileName_;
};

}  // namespace classlib
