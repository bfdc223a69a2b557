#pragma once
// The LIKE operator: "%" matches any run of characters, "_" any one character, every
// other character matches one that compares equal under the language (accents ignored,
// case counting; callers fold case themselves). There is no escape character.
#include <cstdint>

namespace vellum {

// Text and pattern are null-terminated. Only the last "%" met is retried, so "%%" and
// "a%%" need at least one character after what precedes them.
bool MatchLike(std::uint16_t languageId, std::uint16_t sortId, const char* text, const char* pattern);

}  // namespace vellum
