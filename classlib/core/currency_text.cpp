/*
 * Formats the absolute value first and then places sign or parentheses and the currency string
 * around it, as the pattern number in the settings says. The sign is decided only after rounding,
 * so -0.004 with two decimals comes out as a plain zero amount.
 */
#include "classlib/core/currency_text.h"

#include "classlib/core/format_settings.h"
#include "classlib/core/number_text.h"

namespace classlib {

std::string FloatToCurrencyText(double value, int decimals) {
  const TFormatSettings& settings = FormatSettings();
  if (decimals < 0) decimals = settings.CurrencyDecimals;
  // Two decimals give the picture "#,##0.00"; zero decimals leave out the point as well.
  std::string picture = "#,##0";
  if (decimals > 0) picture += "." + std::string(static_cast<std::size_t>(decimals), '0');
  bool negative = value < 0;
  std::string number = FormatFloat(picture, negative ? -value : value);
  // FormatFloat rounds: a value that rounds to zero shows no sign.
  if (number.find_first_not_of("0.,") == std::string::npos) negative = false;
  const std::string& c = settings.CurrencyString;
  if (!negative) {
    switch (settings.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + " " + number;
      case 3: return number + " " + c;
      default: return c + number;
    }
  }
  // With "$" and the number 1,234.50, pattern 1 gives "-$1,234.50" and pattern 4 "(1,234.50$)".
  // Pattern 0 and unknown numbers share the default, "($1,234.50)".
  switch (settings.NegCurrFormat) {
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    case 15: return "(" + number + " " + c + ")";
    default: return "(" + c + number + ")";
  }
}

}  // namespace classlib
