#include "classlib/forms/colors.h"

namespace classlib {

const TIntegerIdents& ColorIdents() {
  static const TIntegerIdents idents{
      {"clBlack", clBlack},     {"clMaroon", clMaroon},       {"clGreen", clGreen},
      {"clNavy", clNavy},       {"clGray", clGray},           {"clSilver", clSilver},
      {"clRed", clRed},         {"clLime", clLime},           {"clYellow", clYellow},
      {"clBlue", clBlue},       {"clFuchsia", clFuchsia},     {"clAqua", clAqua},
      {"clWhite", clWhite},     {"clWindow", clWindow},       {"clWindowText", clWindowText},
      {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},     {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText}, {"clInfoBk", clInfoBk}, {"clInfoText", clInfoText}};
  return idents;
}

TColor ColorToRGB(TColor color) {
  if ((static_cast<std::uint32_t>(color) & 0xFF000000u) != 0x80000000u) return color & 0xFFFFFF;
  // The classic Windows scheme, so that windows look the same on every machine.
  switch (static_cast<std::uint32_t>(color) & 0xFF) {
    case 0x05: return clWhite;                 // window background
    case 0x08: return clBlack;                 // window text
    case 0x0D: return RGB(0x0A, 0x24, 0x6A);   // selection
    case 0x0E: return clWhite;                 // selected text
    case 0x0F: return RGB(0xD4, 0xD0, 0xC8);   // button face
    case 0x12: return clBlack;                 // button text
    case 0x17: return clBlack;                 // hint text
    case 0x18: return RGB(0xFF, 0xFF, 0xE1);   // hint background
    default: return clBlack;
  }
}

}  // namespace classlib
