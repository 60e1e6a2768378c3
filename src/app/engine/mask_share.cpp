#include "app/engine/mask_share.h"

#include <algorithm>

namespace ondulix {
namespace {

// A share in whole percent: rounded, but 1 for a share that is there and 99
// for one short of the whole, so the words never claim "none" or "all"
// wrongly.
std::uint64_t Percent(std::uint64_t part, std::uint64_t total) {
    if (part == 0 || part == total) return part == 0 ? 0 : 100;
    return std::clamp<std::uint64_t>((part * 200 + total) / (total * 2), 1, 99);
}

}  // namespace

MaskShare ShareOf(const GreyPicture& mask) {
    MaskShare share;
    for (const std::uint8_t level : mask.Levels()) {
        if (level == 0) {
            ++share.still;
        } else if (level == 255) {
            ++share.moving;
        } else {
            ++share.partly;
        }
    }
    return share;
}

std::string MaskShareText(const GreyPicture& mask) {
    if (mask.Empty()) return {};
    const MaskShare share = ShareOf(mask);
    const std::uint64_t total = share.Total();
    std::string text = "Mask: " + std::to_string(Percent(share.still, total)) + "% still, ";
    if (share.partly > 0) text += std::to_string(Percent(share.partly, total)) + "% in part, ";
    return text + std::to_string(Percent(share.moving, total)) + "% moving";
}

}  // namespace ondulix
