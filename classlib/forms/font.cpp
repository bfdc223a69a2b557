/*
 * Holds a font's settings and raises OnChange when one of them really changes. Setters ignore an
 * equal value, so assigning the same font again causes no redraw or notification. Size has no
 * field of its own: it is converted to and from Height at 96 dots per inch.
 */
#include "classlib/forms/font.h"

#include "classlib/core/property_table.h"

namespace classlib {

const TEnumInfo& EnumInfo(TFontStyle) {
  static const TEnumInfo info{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
  return info;
}

const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TFont, TPersistent>(
      "TFont", {Property("Charset", &TFont::Charset, &TFont::SetCharset).Default(std::uint8_t{1}),
                Property("Color", &TFont::Color, &TFont::SetColor).Default(clWindowText).Idents(ColorIdents()),
                Property("Height", &TFont::Height, &TFont::SetHeight).Default(-11),
                Property("Name", &TFont::Name, &TFont::SetName).Default("MS Sans Serif"),
                Property("Size", &TFont::Size, &TFont::SetSize).Stored(false),
                Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{})});
  return info;
}

int TFont::Size() const {
  // -height * 72 / 96, rounded as the platform's MulDiv rounds.
  int h = -height_;
  // Half the divisor is added away from zero before dividing: height -11 gives (792 + 48) / 96 =
  // 8.
  return (h * 72 + (h >= 0 ? 48 : -48)) / 96;
}

// The reverse, with the sign turned: size 8 gives (768 + 36) / 72 = 11, so height -11.
void TFont::SetSize(int size) { SetHeight(-((size * 96 + (size >= 0 ? 36 : -36)) / 72)); }

void TFont::SetName(const std::string& name) {
  // An empty name is ignored and the old one stays.
  if (name_ == name || name.empty()) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height_ == height) return;
  height_ = height;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(std::uint8_t charset) {
  if (charset_ == charset) return;
  charset_ = charset;
  Changed();
}

bool TFont::SameAs(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && color_ == other.color_ && style_ == other.style_ &&
         charset_ == other.charset_;
}

void TFont::Assign(const TPersistent* source) {
  if (const auto* font = dynamic_cast<const TFont*>(source)) {
    // The fields are copied directly rather than through the setters, so a font that differs in
    // several settings raises OnChange once, after the last is in place.
    if (SameAs(*font)) return;
    name_ = font->name_;
    height_ = font->height_;
    color_ = font->color_;
    style_ = font->style_;
    charset_ = font->charset_;
    Changed();
    return;
  }
  // A source that is null or not a TFont is left to the base class.
  TPersistent::Assign(source);
}

void TFont::Changed() { OnChange(this); }

}  // namespace classlib
