#pragma once
// The text form of form files, as a tree: nested "object Name: TClass ... end" blocks
// with "Property = value" lines. Values are integers, floats, texts ('...' with ''
// for a quote and #nnn for a byte, joined by +), identifiers (enumeration values,
// True/False, component and method names, nil), sets [a, b], lists ( ... ),
// collections < item ... end > and binary data { hex }; "//" starts a comment that
// runs to the end of the line. Form files are UTF-8; the
// tree holds texts in a code page: parsing converts every quoted text into it (a
// character it cannot hold is an error naming the line), and formatting back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace classlib {

enum class TFormValueKind { Integer, Float, String, Identifier, Set, List, Collection, Binary };

struct TFormProperty;

// One item of a collection value: its properties.
struct TFormItem {
  std::vector<TFormProperty> Properties;
  int Line = 0;
};

struct TFormValue {
  TFormValueKind Kind = TFormValueKind::Integer;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string Text;                   // String (code-page bytes), Identifier, Binary bytes
  std::vector<std::string> Elements;  // Set
  std::vector<TFormValue> Items;      // List
  std::vector<TFormItem> Collection;  // Collection
  int Line = 0;
};

struct TFormProperty {
  std::string Name;  // dotted for owned objects: "Font.Name", "SQL.Strings"
  TFormValue Value;
  int Line = 0;
};

struct TFormObject {
  std::string Name;  // may be empty
  std::string ClassName;
  // Written "inherited": the component exists already (made by its form's ancestor)
  // and is read into, not created.
  bool Inherited = false;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
  int Line = 0;
};

// The error text for a fault at a line of a form file: "<file>, line <n>: <message>".
std::string FormErrorMessage(const std::string& fileName, int line, const std::string& message);

// Parses the text of one form file (one outer object). Raises EFilerError naming the
// file and line for any fault.
TFormObject ParseFormText(std::string_view utf8, const std::string& fileName, std::uint16_t codePage);

// The UTF-8 text of the tree, indented by two blanks per level, ending with a line break.
std::string FormatFormText(const TFormObject& object, std::uint16_t codePage);

}  // namespace classlib
