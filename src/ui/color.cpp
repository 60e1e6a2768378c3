/*
 * Turns a colour value into a QColor, either straight from its red, green and blue bytes or, for a
 * system colour, by looking up a matching role in the palette passed in, so that the result
 * follows that palette.
 */
#include "ui/color.h"

#include <QPalette>

namespace ondulix::ui {

QColor ResolveColor(TColor c, const QPalette& palette) {
    if (!IsSystemColor(c)) return QColor(RedByte(c), GreenByte(c), BlueByte(c));
    // Only the low byte selects the system colour; the higher bits play no part here.
    switch (c & 0xFF) {
        case 5:
            return palette.color(QPalette::Active, QPalette::Base);  // window
        case 8:
            return palette.color(QPalette::Active, QPalette::Text);  // window text
        case 13:
            return palette.color(QPalette::Active, QPalette::Highlight);  // selection
        case 14:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        case 15:
            return palette.color(QPalette::Active, QPalette::Button);  // button face
        case 16:
            return palette.color(QPalette::Active, QPalette::Dark);  // button shadow
        // The one case read from the Disabled group, where the palette keeps its greyed text.
        case 17:
            return palette.color(QPalette::Disabled, QPalette::WindowText);  // grey text
        case 18:
            return palette.color(QPalette::Active, QPalette::ButtonText);  // button text
        case 20:
            return palette.color(QPalette::Active, QPalette::Light);  // button highlight
        case 21:
            return palette.color(QPalette::Active, QPalette::Shadow);  // 3-D dark shadow
        case 22:
            return palette.color(QPalette::Active, QPalette::Midlight);  // 3-D light
        // An index without a case of its own falls back to the window background.
        default:
            return palette.color(QPalette::Active, QPalette::Window);
    }
}

}  // namespace ondulix::ui
