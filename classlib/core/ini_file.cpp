/*
 * Answers queries on an ini file by parsing the whole file again on each call. Parse reduces the
 * text to a list of sections with their entries, and the Read and Exists methods search that list
 * or copy it into a TStrings. Nothing is kept between calls except the file name, so a change to
 * the file shows in the next query, and several reads in a row cost as many parses. ReadInteger
 * builds on ReadString, and ReadBool on ReadInteger.
 */
#include "classlib/core/ini_file.h"

#include <vector>

#include "classlib/core/errors.h"
#include "classlib/core/memory_stream.h"
#include "classlib/core/number_text.h"
#include "classlib/core/string_utils.h"
#include "classlib/core/strings.h"

namespace classlib {
namespace {

struct TIniEntry {
  std::string Key;
  std::string Value;
};

struct TIniSection {
  std::string Name;
  std::vector<TIniEntry> Entries;  // the first of each key only
};

// A value in one matching pair of quotes loses them.
std::string Unquote(std::string value) {
  // The length test keeps a lone quote character from counting as its own pair. Only the outer
  // pair goes, and a text such as "abc' with unlike quotes stays as it is.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Names compare without regard to case. The result points into the section and is valid only until
// its entries change.
const TIniEntry* FindEntry(const TIniSection& section, std::string_view key) {
  for (const TIniEntry& entry : section.Entries)
    if (AnsiSameText(entry.Key, key)) return &entry;
  return nullptr;
}

TIniSection* FindSection(std::vector<TIniSection>& sections, std::string_view name) {
  for (TIniSection& section : sections)
    if (AnsiSameText(section.Name, name)) return &section;
  return nullptr;
}

// The whole file: each section name once, with the first of each of its keys.
std::vector<TIniSection> Parse(const std::string& fileName) {
  std::vector<TIniSection> sections;
  TMemoryStream file;
  try {
    file.LoadFromFile(fileName);
  } catch (const EStreamError&) {
    // Other stream errors while loading end here too, so an unreadable file also gives the
    // callers' defaults.
    return sections;  // a missing file reads as empty
  }
  std::string_view text(file.Memory(), static_cast<std::size_t>(file.Size()));
  // Points into sections, which may move its elements when it grows; it is therefore set anew
  // right after each push_back.
  TIniSection* current = nullptr;
  bool currentIsFirst = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line needs no line break.
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));  // also drops the CR of CR LF
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      std::size_t close = line.find(']');
      // For "[Main]" the bracket is found at 5, so 4 characters from position 1 give "Main".
      // Without a closing bracket the rest of the line is the name, and text after the bracket is
      // ignored.
      std::string name = Trim(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1));
      current = FindSection(sections, name);
      // A repeated header still becomes the current section, but with this flag off, so the keys
      // below it are skipped and not credited to the section before it.
      currentIsFirst = current == nullptr;
      if (!current) {
        sections.push_back({name, {}});
        current = &sections.back();
      }
      continue;
    }
    std::size_t equals = line.find('=');
    // Keys of a repeated section are never looked at: the first section of a name is
    // the only one read.
    if (!current || !currentIsFirst || equals == std::string::npos) continue;
    std::string key = Trim(std::string_view(line).substr(0, equals));
    // The first of several equal keys wins, so later ones are dropped here.
    if (key.empty() || FindEntry(*current, key)) continue;
    // Only the first equals sign splits the line: "a=b=c" gives key a and value "b=c". Trimming
    // comes before unquoting, so blanks inside the quotes are kept.
    current->Entries.push_back({key, Unquote(Trim(std::string_view(line).substr(equals + 1)))});
  }
  return sections;
}

}  // namespace

// The default is used only when the section or key is absent; a key with nothing after the equals
// sign gives an empty string.
std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::vector<TIniSection> sections = Parse(fileName_);
  if (const TIniSection* found = FindSection(sections, section))
    if (const TIniEntry* entry = FindEntry(*found, key)) return entry->Value;
  return std::string(defaultValue);
}

std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  std::string text = Trim(ReadString(section, key, ""));
  std::string_view digits = text;
  bool negative = false;
  // The sign is taken off only to detect a hexadecimal prefix behind it. Decimal conversion below
  // gets the full text, sign included.
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  // At least one character must follow the prefix, so a bare "0x" or "$" is left to the decimal
  // conversion.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '$') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (base == 10) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
  }
  // Hexadecimal texts are 32-bit patterns ("0xFFFFFFFF" is -1).
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return defaultValue;
    value = value * 16 + static_cast<unsigned>(digit);
    // Testing after each digit keeps the 64-bit value from overflowing however long the text is.
    // "0x1FFFFFFFF" therefore gives the default, not a truncated number.
    if (value > 0xFFFFFFFFu) return defaultValue;
  }
  if (digits.empty()) return defaultValue;
  auto pattern = static_cast<std::uint32_t>(value);
  // Unsigned subtraction wraps in a defined way: "-0x10" becomes 0xFFFFFFF0, which is -16.
  if (negative) pattern = 0u - pattern;
  return static_cast<std::int32_t>(pattern);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Any nonzero number is true. Text that ReadInteger cannot convert gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::ReadSections(TStrings& strings) const {
  // Parsing comes first, so the list is not touched until the sections are ready. A section
  // without keys is listed too, and a repeated one appears once.
  std::vector<TIniSection> sections = Parse(fileName_);
  strings.Update([&] {
    strings.Clear();
    for (const TIniSection& section : sections) strings.Add(section.Name);
  });
}

void TIniFile::ReadSection(std::string_view section, TStrings& strings) const {
  std::vector<TIniSection> sections = Parse(fileName_);
  strings.Update([&] {
    // The list is cleared even when the section is not found, so the caller never keeps old lines.
    strings.Clear();
    if (const TIniSection* found = FindSection(sections, section))
      for (const TIniEntry& entry : found->Entries) strings.Add(entry.Key);
  });
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
  std::vector<TIniSection> sections = Parse(fileName_);
  strings.Update([&] {
    strings.Clear();
    // Values appear as stored by the parser, already trimmed and without their outer quotes.
    if (const TIniSection* found = FindSection(sections, section))
      for (const TIniEntry& entry : found->Entries) strings.Add(entry.Key + "=" + entry.Value);
  });
}

bool TIniFile::SectionExists(std::string_view section) const {
  std::vector<TIniSection> sections = Parse(fileName_);
  const TIniSection* found = FindSection(sections, section);
  // A header with no usable keys below it does not count as existing, although ReadSections lists
  // it.
  return found && !found->Entries.empty();
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  std::vector<TIniSection> sections = Parse(fileName_);
  const TIniSection* found = FindSection(sections, section);
  // A key with an empty value counts as existing.
  return found && FindEntry(*found, key);
}

}  // namespace classlib
