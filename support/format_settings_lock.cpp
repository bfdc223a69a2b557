#include "support/format_settings_lock.h"

#include <utility>

namespace vellum {
namespace {

// The lock lives for the whole process, so that a conversion that runs outside the
// engine's start and stop (a tool, a test) is still serialised with the others.
platform::TCriticalSection& Lock() {
  static platform::TCriticalSection lock;
  return lock;
}

}  // namespace

void LockFormatSettings() { Lock().Enter(); }
void UnlockFormatSettings() { Lock().Leave(); }

TFormatSettingsScope::TFormatSettingsScope(std::uint16_t languageId, std::uint16_t sortId) {
  LockFormatSettings();
  try {
    TLanguageSettings wanted;
    SaveFormatSettings(saved_);
    LoadLanguageSettings(languageId, sortId, wanted);
    classlib::FormatSettings() = std::move(wanted);
  } catch (...) {
    UnlockFormatSettings();
    throw;
  }
}

TFormatSettingsScope::~TFormatSettingsScope() {
  classlib::FormatSettings() = std::move(saved_);  // a move cannot fail on the way out
  UnlockFormatSettings();
}

platform::TCriticalSection* InitFormatSettingsLock() { return &Lock(); }

void DeleteFormatSettingsLock(platform::TCriticalSection*& lock) { lock = nullptr; }

}  // namespace vellum
