// How much of the picture a motion mask holds still, in words for the status
// bar and the export summary: a mask changes nothing on the screen until the
// picture plays, so the window says that one is active and what it does.
#pragma once

#include <cstdint>
#include <string>

#include "image/grey_picture.h"

namespace ondulix {

// The mask's pixels by what they do: held still (level 0), moving in full
// (255), and moving in part (every level between, which still moves a little).
struct MaskShare {
    std::uint64_t still = 0, partly = 0, moving = 0;
    std::uint64_t Total() const { return still + partly + moving; }
};

MaskShare ShareOf(const GreyPicture& mask);

// "Mask: 40% still, 3% in part, 57% moving" (the part left out when no pixel
// is), the percentages rounded so that a share that is there never shows as
// 0% or a share short of the whole as 100%; "" for no mask.
std::string MaskShareText(const GreyPicture& mask);

}  // namespace ondulix
