#pragma once
// The sample's texts are written in UTF-8 with "\n" between lines; the browser reads
// them as the original platform stored them: code page 1250 with "\r\n".
#include <string>
#include <string_view>

namespace kordal::sample {

inline constexpr unsigned short kSampleCodePage = 1250;

// The text in code page 1250, every "\n" as "\r\n". A character that the code page
// lacks raises ESampleError, so that no text is stored with a '?' in its place.
std::string WindowsText(std::string_view utf8);

}  // namespace kordal::sample
