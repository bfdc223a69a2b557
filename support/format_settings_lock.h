#pragma once
// The process-wide format-settings lock: whoever installs a language's formats for a
// conversion holds it from the swap until the previous settings are back. It is a
// critical section, so a nested swap on the same thread is allowed.
#include <cstdint>

#include "platform/critical_section.h"
#include "support/language_settings.h"

namespace vellum {

void LockFormatSettings();
void UnlockFormatSettings();

// Takes the lock, saves the process's format settings and installs those of the
// language; the destructor restores the saved settings and leaves the lock, on every
// way out of the scope.
class TFormatSettingsScope {
 public:
  TFormatSettingsScope(std::uint16_t languageId, std::uint16_t sortId);
  ~TFormatSettingsScope();
  TFormatSettingsScope(const TFormatSettingsScope&) = delete;
  TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

 private:
  TLanguageSettings saved_;
};

// The lock as one of the support library's services (started and stopped with it).
platform::TCriticalSection* InitFormatSettingsLock();
void DeleteFormatSettingsLock(platform::TCriticalSection*& lock);

}  // namespace vellum
