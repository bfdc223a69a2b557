#pragma once
// Installs a locale's format settings for one test and puts the previous ones back.
#include <cstdint>

#include "classlib/core/format_settings.h"

namespace classlib::testing {

class TLocaleSettings {
 public:
  explicit TLocaleSettings(std::uint32_t lcid) : saved_(FormatSettings()) { GetLocaleFormatSettings(lcid, FormatSettings()); }
  ~TLocaleSettings() { FormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

inline constexpr std::uint32_t kCzech = 1029;
inline constexpr std::uint32_t kEnglishUS = 1033;

}  // namespace classlib::testing
