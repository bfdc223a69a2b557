#pragma once
// Money texts under the process-wide format settings: the value with thousand
// separators and the currency decimals, placed with the currency string as the
// positive and negative currency patterns say.
#include <string>

namespace classlib {

// decimals < 0 takes the settings' CurrencyDecimals.
std::string FloatToCurrencyText(double value, int decimals = -1);

}  // namespace classlib
