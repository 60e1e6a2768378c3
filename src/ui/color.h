// Colour values of the self-painting controls.
//
// A colour is a 32-bit value. A plain colour holds red in bits 0-7, green in
// bits 8-15 and blue in bits 16-23, with 0 in the top byte. A system colour
// holds 255 in the top byte and the number of a system colour in the low byte;
// it stands for whatever the desktop uses for that role and is looked up only
// when text, lines or frames are drawn (ResolveColor).
#pragma once

#include <cstdint>

#include <QColor>

class QPalette;

namespace ondulix::ui {

using TColor = std::uint32_t;

constexpr TColor RgbColor(int red, int green, int blue) {
    return static_cast<TColor>(red & 0xFF) | (static_cast<TColor>(green & 0xFF) << 8) |
           (static_cast<TColor>(blue & 0xFF) << 16);
}

constexpr TColor SystemColor(int number) { return 0xFF000000u | static_cast<TColor>(number & 0xFF); }

constexpr bool IsSystemColor(TColor c) { return (c >> 24) == 0xFFu; }

// The bytes as stored, without looking a system colour up: a system colour's
// number comes out as its red byte, with green and blue 0.
constexpr int RedByte(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenByte(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueByte(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// The system colours the controls use.
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnHighlight = SystemColor(20);

// A few plain colours by name.
inline constexpr TColor clBlack = RgbColor(0, 0, 0);
inline constexpr TColor clMaroon = RgbColor(128, 0, 0);
inline constexpr TColor clOlive = RgbColor(128, 128, 0);
inline constexpr TColor clNavy = RgbColor(0, 0, 128);
inline constexpr TColor clGray = RgbColor(128, 128, 128);
inline constexpr TColor clRed = RgbColor(255, 0, 0);
inline constexpr TColor clAqua = RgbColor(0, 255, 255);
inline constexpr TColor clWhite = RgbColor(255, 255, 255);

// The one place where colour values meet the Qt palette: a plain colour is
// taken as it is, a system colour is looked up in the palette's role for it.
QColor ResolveColor(TColor c, const QPalette& palette);

}  // namespace ondulix::ui
