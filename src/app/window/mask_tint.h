// The colour the mask shows in over the Viewer, premultiplied for a
// QImage::Format_ARGB32_Premultiplied overlay: translucent red where the
// picture stays still (level 0), clear where it moves in full (255), and
// amber for every level between. A level that is nearly still still moves a
// little, and on a rippling picture even level 4 of 255 shimmers; a red that
// only faded a shade would hide it, so the partly moving levels take another
// colour, never fainter than a clearly visible tint.
#pragma once

#include <QColor>

#include <cstdint>

namespace ondulix {

inline constexpr int kStillTintAlpha = 140;
inline constexpr int kPartTintMostAlpha = 110;  // level 1
inline constexpr int kPartTintLeastAlpha = 40;  // level 254

constexpr QRgb MaskTint(std::uint8_t level) {
    if (level == 0) return qRgba(kStillTintAlpha, 0, 0, kStillTintAlpha);
    if (level == 255) return qRgba(0, 0, 0, 0);
    const int alpha = kPartTintLeastAlpha + (254 - level) * (kPartTintMostAlpha - kPartTintLeastAlpha) / 253;
    // Amber (255, 170, 0), premultiplied by alpha.
    return qRgba(alpha, alpha * 170 / 255, 0, alpha);
}

}  // namespace ondulix
