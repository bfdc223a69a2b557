#include "app/sample/sample_text.h"

#include "app/sample/sample_error.h"
#include "platform/code_page.h"

namespace kordal::sample {

std::string WindowsText(std::string_view utf8) {
  std::string lines;
  lines.reserve(utf8.size() + utf8.size() / 32);
  for (char c : utf8) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  std::string bytes = platform::EncodeText(kSampleCodePage, lines);
  // EncodeText puts '?' for what the code page lacks; a round trip tells them apart
  // from real question marks.
  if (platform::DecodeText(kSampleCodePage, bytes) != lines)
    throw ESampleError("text not representable in code page 1250: " + std::string(utf8.substr(0, 60)));
  return bytes;
}

}  // namespace kordal::sample
