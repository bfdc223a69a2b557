#pragma once
// Whether a text is a valid value of an engine type under the format settings in force,
// and the boolean texts. The checks never raise.
#include <string>
#include <string_view>

namespace vellum {

bool IsValidWordText(std::string_view text);      // an integer in 0..65535
bool IsValidIntegerText(std::string_view text);   // a 32-bit integer
bool IsValidSmallIntText(std::string_view text);  // an integer in -32768..32767
bool IsValidBooleanText(std::string_view text);   // TRUE or FALSE in any letter case
bool IsValidFloatText(std::string_view text);
bool IsValidCurrencyText(std::string_view text);
bool IsValidDateText(std::string_view text);
bool IsValidDateTimeText(std::string_view text);
bool IsValidTimeText(std::string_view text);

// "True" or "False".
std::string BooleanText(bool value);
// TRUE and FALSE in any letter case; any other text raises the conversion error
// "'<text>' is not a valid boolean value".
bool TextToBoolean(std::string_view text);

}  // namespace vellum
