/*
 * Turns form text into a tree of TFormObject values and such a tree back into text. The parser is
 * a recursive descent over one string view; its reading methods share a position and a line
 * counter, advance past what they take, and end the whole parse with an EFilerError at the first
 * fault. Quoted strings are UTF-8 in the text but bytes of the given code page in the tree, so
 * both directions need the same code page. The formatter appends to one output string and passes
 * the nesting level down for the indent.
 */
#include "classlib/core/form_text.h"

#include <charconv>
#include <cstdio>

#include "classlib/core/errors.h"
#include "classlib/core/string_utils.h"
#include "platform/code_page.h"

namespace classlib {
namespace {

// Plain ASCII ranges: the result does not depend on the locale, and the bytes of a multi-byte
// UTF-8 character never count as part of a name.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
// Gives -1 for anything but a hexadecimal digit; callers use that to end a run of digits or to
// reject the character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Keeps a view of the text and a reference to the file name, so both must outlive the parser.
// line_ starts at 1 and is advanced only in SkipBlanks, the one place that steps over a line
// break; code that rewinds pos_ across blanks must put line_ back as well.
class TFormParser {
 public:
  TFormParser(std::string_view text, const std::string& fileName, std::uint16_t codePage)
      : text_(text), fileName_(fileName), codePage_(codePage) {}

  TFormObject ParseFile() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark that editors put first
    SkipBlanks();
    if (AtEnd()) Error("The form file holds no object");
    TFormObject object = ParseObject();
    SkipBlanks();
    // A text holds exactly one outer object; only blanks and comments may follow its end.
    if (!AtEnd()) Error("Text after the end of the form");
    return object;
  }

 private:
  [[noreturn]] void Error(const std::string& message) { ErrorAt(line_, message); }
  // Takes the line separately so that an unclosed object, list or string is reported where it
  // began, not at the end of the text where the missing close is noticed.
  [[noreturn]] void ErrorAt(int line, const std::string& message) {
    throw EFilerError(FormErrorMessage(fileName_, line, message));
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  // The zero given at the end matches no token, so callers can compare the result without testing
  // AtEnd first.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Blanks, line breaks and // comments.
  void SkipBlanks() {
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (!AtEnd() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  void Expect(char c, const char* what) {
    SkipBlanks();
    if (Peek() != c) Error(std::string(what) + " expected");
    ++pos_;
  }

  std::string ReadIdent(bool dotted) {
    SkipBlanks();
    if (!IsIdentStart(Peek())) Error("Identifier expected");
    std::size_t start = pos_;
    for (;;) {
      while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
      // A dot belongs to the name only when another name part follows it: Font.Name is taken
      // whole, while in "Font." the dot stays behind for the next step to reject.
      if (dotted && Peek() == '.' && pos_ + 1 < text_.size() && IsIdentStart(text_[pos_ + 1])) {
        ++pos_;
        continue;
      }
      break;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // The identifier at the position, without taking it.
  std::string PeekIdent() {
    SkipBlanks();
    // The position is saved after the blanks are skipped, so they stay skipped and line_ is
    // already the line of the identifier. Without an identifier here the result is empty, which
    // callers treat as an error.
    std::size_t saved = pos_;
    int savedLine = line_;
    std::string ident = IsIdentStart(Peek()) ? ReadIdent(false) : std::string();
    pos_ = saved;
    line_ = savedLine;
    return ident;
  }

  static bool IsObjectWord(const std::string& word) { return SameText(word, "object") || SameText(word, "inherited"); }

  // Calls itself for nested objects. The caller has skipped the blanks already, so line_ is the
  // line of the opening word.
  TFormObject ParseObject() {
    TFormObject object;
    object.Line = line_;
    std::string word = ReadIdent(false);
    if (!IsObjectWord(word)) Error("'object' expected");
    object.Inherited = SameText(word, "inherited");
    // What the first word means depends on the character after it: "object Edit1: TEdit" gives a
    // name and a class, while "object TEdit" gives a class and leaves the name empty.
    std::string first = ReadIdent(false);
    SkipBlanks();
    if (Peek() == ':') {
      ++pos_;
      object.Name = first;
      object.ClassName = ReadIdent(false);
    } else {
      object.ClassName = first;
    }
    for (;;) {
      SkipBlanks();
      if (AtEnd()) ErrorAt(object.Line, "Object " + object.Name + " has no 'end'");
      std::string next = PeekIdent();
      if (next.empty()) Error("Property name expected");
      // The words end, object and inherited are tested in any letter case before a property is
      // tried, so a property name cannot begin with one of them as its first part.
      if (SameText(next, "end")) {
        ReadIdent(false);
        return object;
      }
      // Children and properties go into separate lists, each in text order; how the two were mixed
      // in the text is not kept.
      if (IsObjectWord(next))
        object.Children.push_back(ParseObject());
      else
        object.Properties.push_back(ParseProperty());
    }
  }

  TFormProperty ParseProperty() {
    TFormProperty property;
    SkipBlanks();
    property.Line = line_;
    property.Name = ReadIdent(true);
    Expect('=', "'='");
    property.Value = ParseValue();
    return property;
  }

  // The first character alone decides the kind of value. Lists and collections come back here for
  // their contents, so they can nest.
  TFormValue ParseValue() {
    SkipBlanks();
    TFormValue value;
    value.Line = line_;
    if (AtEnd()) Error("Property value expected");
    char c = Peek();
    if (c == '[') {
      ++pos_;
      value.Kind = TFormValueKind::Set;
      SkipBlanks();
      // The empty set needs its own test, because the loop below demands an identifier after '['
      // and after each comma; "[a,]" is therefore an error.
      if (Peek() == ']') {
        ++pos_;
        return value;
      }
      for (;;) {
        value.Elements.push_back(ReadIdent(false));
        SkipBlanks();
        if (Peek() == ']') {
          ++pos_;
          return value;
        }
        if (Peek() != ',') Error("',' or ']' expected");
        ++pos_;
      }
    }
    if (c == '(') {
      ++pos_;
      value.Kind = TFormValueKind::List;
      // Items are separated by blanks, not commas, and may differ in kind: (1 'a' (2)) gives three
      // items, the last a list of its own.
      for (;;) {
        SkipBlanks();
        if (AtEnd()) ErrorAt(value.Line, "List without ')'");
        if (Peek() == ')') {
          ++pos_;
          return value;
        }
        value.Items.push_back(ParseValue());
      }
    }
    if (c == '<') {
      ++pos_;
      value.Kind = TFormValueKind::Collection;
      ParseCollection(value);
      return value;
    }
    if (c == '{') {
      ++pos_;
      value.Kind = TFormValueKind::Binary;
      ParseBinary(value);
      return value;
    }
    if (c == '\'' || c == '#') {
      value.Kind = TFormValueKind::String;
      ParseString(value);
      return value;
    }
    if (c == '-' || c == '+' || c == '$' || IsDigit(c)) {
      ParseNumber(value);
      return value;
    }
    if (IsIdentStart(c)) {
      value.Kind = TFormValueKind::Identifier;
      value.Text = ReadIdent(true);
      return value;
    }
    Error("Invalid property value");
  }

  // Reads up to '>'. Each item runs from the word item to its own end, so "<item Width = 5 end
  // item end>" gives two items, the second without properties.
  void ParseCollection(TFormValue& value) {
    for (;;) {
      SkipBlanks();
      if (AtEnd()) ErrorAt(value.Line, "Collection without '>'");
      if (Peek() == '>') {
        ++pos_;
        return;
      }
      TFormItem item;
      item.Line = line_;
      if (!SameText(ReadIdent(false), "item")) Error("'item' expected");
      for (;;) {
        SkipBlanks();
        if (AtEnd()) ErrorAt(item.Line, "Collection item without 'end'");
        std::string next = PeekIdent();
        if (next.empty()) Error("Property name expected");
        if (SameText(next, "end")) {
          ReadIdent(false);
          break;
        }
        item.Properties.push_back(ParseProperty());
      }
      value.Collection.push_back(std::move(item));
    }
  }

  void ParseBinary(TFormValue& value) {
    // Holds the first digit of a pair until the second arrives, or -1 between pairs. For 4F, 4
    // waits here and F completes 4 * 16 + 15 = 79. Blanks are skipped before each digit, so a pair
    // may even be split across lines.
    int high = -1;
    for (;;) {
      SkipBlanks();
      if (AtEnd()) ErrorAt(value.Line, "Binary data without '}'");
      char c = text_[pos_++];
      if (c == '}') break;
      int digit = HexValue(c);
      if (digit < 0) Error("Invalid binary data");
      if (high < 0) {
        high = digit;
      } else {
        value.Text.push_back(static_cast<char>(high * 16 + digit));
        high = -1;
      }
    }
    if (high >= 0) ErrorAt(value.Line, "Binary data with an odd number of digits");
  }

  // Quoted parts and #nnn codes, directly after one another or joined by '+'.
  void ParseString(TFormValue& value) {
    for (;;) {
      char c = Peek();
      if (c == '\'') {
        ReadQuoted(value.Text);
      } else if (c == '#') {
        ++pos_;
        value.Text.push_back(ReadCharCode());
      } else {
        // A '+' may stand after blanks or on a later line, so the search for it has to go past
        // them. When there is none, position and line are both restored, or the next SkipBlanks
        // would count the same line breaks twice. In a list, 'a' + 'b' is thus one item and 'a'
        // 'b' are two.
        std::size_t saved = pos_;
        int savedLine = line_;
        SkipBlanks();
        if (Peek() == '+') {
          ++pos_;
          SkipBlanks();
          if (Peek() != '\'' && Peek() != '#') Error("String expected after '+'");
          continue;
        }
        pos_ = saved;
        line_ = savedLine;
        return;
      }
    }
  }

  void ReadQuoted(std::string& out) {
    int line = line_;
    ++pos_;
    // The part is gathered whole before it is converted, since a character can take several UTF-8
    // bytes and the encoder must see them together.
    std::string utf8;
    for (;;) {
      if (AtEnd() || text_[pos_] == '\n' || text_[pos_] == '\r') ErrorAt(line, "Unterminated string");
      char c = text_[pos_++];
      if (c == '\'') {
        // Two quotes in a row stand for one and do not end the part: 'It''s' gives It's.
        if (Peek() != '\'') break;
        ++pos_;
      }
      utf8.push_back(c);
    }
    std::string bytes;
    char32_t failed = 0;
    std::size_t at = 0;
    if (!platform::TryEncodeText(codePage_, utf8, bytes, failed, at)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(failed));
      if (failed == U'\uFFFD') ErrorAt(line, "Text that is not UTF-8");
      ErrorAt(line, std::string("Character ") + code + " cannot be held in code page " + std::to_string(codePage_));
    }
    out += bytes;
  }

  // Reads the digits after '#', decimal or, after '$', hexadecimal: #65 and #$41 both give byte
  // 65. The code is a byte of the target code page and goes into the string without conversion.
  char ReadCharCode() {
    int base = 10;
    if (Peek() == '$') {
      base = 16;
      ++pos_;
    }
    std::size_t start = pos_;
    unsigned value = 0;
    while (!AtEnd()) {
      int digit = base == 16 ? HexValue(text_[pos_]) : (IsDigit(text_[pos_]) ? text_[pos_] - '0' : -1);
      if (digit < 0) break;
      value = value * base + digit;
      ++pos_;
      // Testing after each digit also keeps value small, so a long run of digits cannot overflow
      // it.
      if (value > 255) Error("Character code #" + std::string(text_.substr(start, pos_ - start)) + " is not a byte");
    }
    if (pos_ == start) Error("Character code expected after '#'");
    return static_cast<char>(value);
  }

  // Takes an optional sign, then either '$' and hexadecimal digits or a decimal number, which
  // becomes a float only if it has a fraction or an exponent: 10 is an integer, 10.0 and 1E1 are
  // floats.
  void ParseNumber(TFormValue& value) {
    std::size_t start = pos_;
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') {
      negative = Peek() == '-';
      ++pos_;
    }
    if (Peek() == '$') {
      ++pos_;
      std::size_t digits = pos_;
      std::uint64_t magnitude = 0;
      while (!AtEnd() && HexValue(text_[pos_]) >= 0) {
        // If the top four bits are in use, multiplying by 16 would push them out. Sixteen
        // significant digits therefore fit and a seventeenth is refused.
        if (magnitude >> 60) Error("Invalid integer value");
        magnitude = magnitude * 16 + static_cast<unsigned>(HexValue(text_[pos_++]));
      }
      if (pos_ == digits || IsIdentChar(Peek())) Error("Invalid integer value");
      value.Kind = TFormValueKind::Integer;
      // $FFFFFFFFFFFFFFFF reads as -1.
      value.Integer = static_cast<std::int64_t>(magnitude);  // hexadecimal texts are bit patterns
      if (negative) value.Integer = -value.Integer;
      return;
    }
    bool isFloat = false;
    while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
    // The dot needs a digit after it. In "1." it is not taken, and the check after the scan
    // reports it as an invalid number.
    if (Peek() == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
      isFloat = true;
      ++pos_;
      while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      isFloat = true;
      ++pos_;
      if (Peek() == '-' || Peek() == '+') ++pos_;
      if (!IsDigit(Peek())) Error("Invalid floating point value");
      while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
    }
    std::string_view number = text_.substr(start, pos_ - start);
    if (IsIdentChar(Peek()) || Peek() == '.') Error("Invalid number " + std::string(number) + std::string(1, Peek()));
    std::string_view digits = number;
    // std::from_chars accepts a leading '-' but not a '+'. A sign with no digits after it gets
    // this far and fails in the conversion.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (isFloat) {
      value.Kind = TFormValueKind::Float;
      auto [end, error] = std::from_chars(first, last, value.Float);
      if (error != std::errc() || end != last) Error("Invalid floating point value " + std::string(number));
    } else {
      value.Kind = TFormValueKind::Integer;
      auto [end, error] = std::from_chars(first, last, value.Integer);
      // Also catches whole numbers outside the range of std::int64_t, which from_chars reports as
      // an error instead of wrapping.
      if (error != std::errc() || end != last) Error("Invalid integer value " + std::string(number));
    }
  }

  std::string_view text_;
  const std::string& fileName_;
  std::uint16_t codePage_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Writes the syntax that TFormParser reads. The layout is its own, though: comments are not in the
// tree, and integers read as hexadecimal come out in decimal.
class TFormFormatter {
 public:
  explicit TFormFormatter(std::uint16_t codePage) : table_(platform::CodePageTable(codePage)), codePage_(codePage) {}

  // Writes properties before children, whatever their order was in the text that was read.
  void Object(const TFormObject& object, int level) {
    Indent(level);
    out_ += object.Inherited ? "inherited " : "object ";
    if (!object.Name.empty()) out_ += object.Name + ": ";
    out_ += object.ClassName + "\n";
    for (const TFormProperty& property : object.Properties) Property(property, level + 1);
    for (const TFormObject& child : object.Children) Object(child, level + 1);
    Indent(level);
    out_ += "end\n";
  }

  // Moves the text out, so the formatter is good for one result.
  std::string Take() { return std::move(out_); }

 private:
  void Indent(int level) { out_.append(static_cast<std::size_t>(level) * 2, ' '); }

  void Property(const TFormProperty& property, int level) {
    Indent(level);
    out_ += property.Name + " = ";
    Value(property.Value, level);
    out_ += "\n";
  }

  // level is the indent of the line the value starts on; what a list, collection or binary value
  // puts on further lines goes one level deeper. Closing brackets follow the last entry directly,
  // and empty values come out as [], (), <> or {}.
  void Value(const TFormValue& value, int level) {
    switch (value.Kind) {
      case TFormValueKind::Integer:
        out_ += std::to_string(value.Integer);
        break;
      case TFormValueKind::Float:
        Float(value.Float);
        break;
      case TFormValueKind::String:
        String(value.Text);
        break;
      case TFormValueKind::Identifier:
        out_ += value.Text;
        break;
      case TFormValueKind::Set:
        out_ += "[";
        for (std::size_t i = 0; i < value.Elements.size(); ++i) {
          if (i) out_ += ", ";
          out_ += value.Elements[i];
        }
        out_ += "]";
        break;
      case TFormValueKind::List:
        out_ += "(";
        for (const TFormValue& item : value.Items) {
          out_ += "\n";
          Indent(level + 1);
          Value(item, level + 1);
        }
        out_ += ")";
        break;
      case TFormValueKind::Collection:
        out_ += "<";
        for (const TFormItem& item : value.Collection) {
          out_ += "\n";
          Indent(level + 1);
          out_ += "item\n";
          for (const TFormProperty& property : item.Properties) Property(property, level + 2);
          Indent(level + 1);
          out_ += "end";
        }
        out_ += ">";
        break;
      case TFormValueKind::Binary:
        Binary(value.Text, level);
        break;
    }
  }

  void Float(double value) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 stays 0.1.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    std::size_t exponent = text.find('e');
    if (exponent != std::string::npos) text[exponent] = 'E';
    // A whole value such as 3 would come out as "3" and be read as an integer; it becomes "3.0".
    // An exponent already marks a float, and the 'n' leaves inf and nan as they are.
    if (text.find_first_of(".En") == std::string::npos) text += ".0";  // stays a float when read
    out_ += text;
  }

  // Printable characters quoted, control characters and bytes without a character of
  // their own (C1 controls, undefined bytes) as #nnn.
  void String(const std::string& bytes) {
    if (bytes.empty()) {
      out_ += "''";
      return;
    }
    // Tells whether a quote is open, so runs of plain characters share one pair: the bytes A, 13,
    // B become 'A'#13'B'.
    bool quoted = false;
    for (char byte : bytes) {
      auto b = static_cast<std::uint8_t>(byte);
      char16_t c = table_.ToUnicode[b];
      // Decided by both the byte and its Unicode character in the code page, because the same high
      // byte can be a letter in one code page and have no character in another.
      bool plain = b >= 32 && b != 127 && !(c >= 0x80 && c < 0xA0) && !(c >= 0xF000 && c <= 0xF0FF);
      if (plain) {
        if (!quoted) out_ += '\'';
        quoted = true;
        if (byte == '\'') out_ += '\'';
        // The text is UTF-8, so bytes from 128 up are decoded one by one; below that the byte is
        // already its own UTF-8 form.
        out_ += b < 0x80 ? std::string(1, byte) : platform::DecodeText(codePage_, std::string_view(&byte, 1));
      } else {
        if (quoted) out_ += '\'';
        quoted = false;
        out_ += '#' + std::to_string(b);
      }
    }
    if (quoted) out_ += '\'';
  }

  void Binary(const std::string& bytes, int level) {
    static const char kHex[] = "0123456789ABCDEF";
    out_ += "{";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Starts a new line before every 32 bytes, which makes 64 digits a line. The parser skips
      // these breaks.
      if (i % 32 == 0) {
        out_ += "\n";
        Indent(level + 1);
      }
      auto b = static_cast<std::uint8_t>(bytes[i]);
      out_ += kHex[b >> 4];
      out_ += kHex[b & 15];
    }
    out_ += "}";
  }

  const platform::TCodePageTable& table_;
  std::uint16_t codePage_;
  std::string out_;
};

}  // namespace

std::string FormErrorMessage(const std::string& fileName, int line, const std::string& message) {
  return fileName + ", line " + std::to_string(line) + ": " + message;
}

// The tree holds its own strings, so text and fileName are needed only during the call. On a fault
// EFilerError is thrown and no partial tree is given.
TFormObject ParseFormText(std::string_view utf8, const std::string& fileName, std::uint16_t codePage) {
  return TFormParser(utf8, fileName, codePage).ParseFile();
}

// Names and identifiers are written as they stand, without a check, so a tree built in code must
// hold valid ones for the result to be readable by ParseFormText.
std::string FormatFormText(const TFormObject& object, std::uint16_t codePage) {
  TFormFormatter formatter(codePage);
  formatter.Object(object, 0);
  return formatter.Take();
}

}  // namespace classlib
