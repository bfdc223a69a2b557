#pragma once
// Colours as the class library keeps them: $00BBGGRR, red in the low byte, and the
// system colours (high byte $80, the low byte naming the element). The forms layer turns
// them into Qt colours once, where it draws.
#include <cstdint>

#include "classlib/core/property_info.h"

namespace classlib {

using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours.
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);
inline constexpr TColor clInfoText = static_cast<TColor>(0x80000017);

// The names form files give colours (clBtnFace, clWhite ...).
const TIntegerIdents& ColorIdents();

// The colour as $00BBGGRR: system colours are replaced by the fixed values this
// platform uses for them.
TColor ColorToRGB(TColor color);

inline constexpr std::uint8_t GetRValue(TColor color) { return static_cast<std::uint8_t>(color & 0xFF); }
inline constexpr std::uint8_t GetGValue(TColor color) { return static_cast<std::uint8_t>((color >> 8) & 0xFF); }
inline constexpr std::uint8_t GetBValue(TColor color) { return static_cast<std::uint8_t>((color >> 16) & 0xFF); }
inline constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

}  // namespace classlib
