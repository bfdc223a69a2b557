// Feeds arbitrary stored values and type pairs to the value conversions: each either
// converts, refuses or raises the runtime's conversion error, and never reads or writes
// outside its buffer.
#include <cstdint>
#include <cstring>

#include "classlib/core/convert_error.h"
#include "expressions/value_conversions.h"
#include "support/format_settings_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellum;
  if (size < 6) return 0;
  const TEngineFieldType source = data[0] % 16;
  const std::uint8_t sourceSize = data[1];
  const TEngineFieldType target = data[2] % 16;
  const std::uint8_t targetSize = data[3];
  const std::uint8_t targetScale = data[4] % 10;
  const bool czech = data[5] & 1;
  std::uint8_t buffer[kConversionBufferSize] = {};
  std::memcpy(buffer, data + 6, size - 6 < sizeof buffer ? size - 6 : sizeof buffer);

  TFormatSettingsScope settings(czech ? 1029 : 1033, 0);
  try {
    ConvertFieldValue(source, sourceSize, 0, buffer, target, targetSize, targetScale);
  } catch (const classlib::EConvertError&) {
  }
  std::uint8_t text[kConversionBufferSize] = {};
  std::memcpy(text, data + 6, size - 6 < sizeof text ? size - 6 : sizeof text);
  TextToDateTimeValue(text, target);
  IsValidValueText(std::string_view(reinterpret_cast<const char*>(data + 6), size - 6), target);
  return 0;
}
