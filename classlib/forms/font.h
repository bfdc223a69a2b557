#pragma once
// A font as the class library describes it: face name, size in points (or height in
// pixels at 96 pixels per inch, negative for the character height), colour and style.
// Controls own one each; a change runs OnChange, by which the control redraws.
#include <cstdint>
#include <string>

#include "classlib/core/event.h"
#include "classlib/core/persistent.h"
#include "classlib/core/property_info.h"
#include "classlib/core/set.h"
#include "classlib/forms/colors.h"

namespace classlib {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
const TEnumInfo& EnumInfo(TFontStyle);
using TFontStyles = TSet<TFontStyle>;

class TFont : public TPersistent {
 public:
  TFont() = default;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Points; setting it sets the height to -size * 96 / 72, rounded.
  int Size() const;
  void SetSize(int size);
  // Pixels: negative for the character height, positive for the cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  std::uint8_t Charset() const { return charset_; }
  void SetCharset(std::uint8_t charset);

  // From another font: every attribute, then one OnChange.
  void Assign(const TPersistent* source) override;
  bool SameAs(const TFont& other) const;

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::string name_ = "MS Sans Serif";
  int height_ = -11;  // 8 points
  TColor color_ = clWindowText;
  TFontStyles style_;
  std::uint8_t charset_ = 1;  // DEFAULT_CHARSET
};

}  // namespace classlib
