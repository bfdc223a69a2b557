#pragma once
// Character classes of the lexers, on code-page bytes.
namespace vellum {

// "A".."Z", "_", "a".."z" and the bytes 129..254 (the letters of the code pages).
inline bool IsIdentStart(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z') || (b >= 129 && b <= 254);
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

}  // namespace vellum
