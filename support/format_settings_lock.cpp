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

// The settings of the language installed last, kept under the lock: a language's
// formats never change while the process runs, and statements and filters install the
// same language again and again.
struct TLoadedLanguage {
  bool Valid = false;
  std::uint16_t LanguageId = 0;
  std::uint16_t SortId = 0;
  TLanguageSettings Settings;
};

const TLanguageSettings& LanguageSettingsOf(std::uint16_t languageId, std::uint16_t sortId) {
  static TLoadedLanguage loaded;
  if (!loaded.Valid || loaded.LanguageId != languageId || loaded.SortId != sortId) {
    loaded.Valid = false;
    LoadLanguageSettings(languageId, sortId, loaded.Settings);
    loaded.LanguageId = languageId;
    loaded.SortId = sortId;
    loaded.Valid = true;
  }
  return loaded.Settings;
}

}  // namespace

void LockFormatSettings() { Lock().Enter(); }
void UnlockFormatSettings() { Lock().Leave(); }

TFormatSettingsScope::TFormatSettingsScope(std::uint16_t languageId, std::uint16_t sortId) {
  LockFormatSettings();
  try {
    const TLanguageSettings& wanted = LanguageSettingsOf(languageId, sortId);
    SaveFormatSettings(saved_);
    ApplyFormatSettings(wanted);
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
