#pragma once
// Short strings: a length byte and a fixed room of N characters (String[N]); a longer
// text is cut to N characters when it is stored.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vellum {

template <std::size_t N>
class TShortString {
  static_assert(N >= 1 && N <= 255, "a short string has one length byte");

 public:
  TShortString() = default;
  TShortString(std::string_view text) { Assign(text); }  // NOLINT: stored like a text
  TShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }

  void Assign(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    std::memmove(chars_, text.data(), n);
    length_ = static_cast<std::uint8_t>(n);
  }
  void Clear() { length_ = 0; }

  std::string_view View() const { return {chars_, length_}; }
  operator std::string_view() const { return View(); }  // NOLINT: read like a text
  std::string Str() const { return std::string(View()); }
  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  static constexpr std::size_t Capacity() { return N; }

  friend bool operator==(const TShortString& a, std::string_view b) { return a.View() == b; }

 private:
  std::uint8_t length_ = 0;
  char chars_[N];
};

using TString255 = TShortString<255>;

}  // namespace vellum
