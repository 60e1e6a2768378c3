#include "app/engine/mask_brush.h"

#include <algorithm>
#include <cmath>

#include "effects/mask_blend.h"

namespace ondulix {
namespace {

// The point of the segment nearest to (px, py).
struct Nearest {
    double x, y;
};
Nearest NearestOnSegment(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return {x0 + t * dx, y0 + t * dy};
}

// A brush at most two pixels across covers the pixels its centre line passes
// through in full: measured from their centres alone, a one-pixel dab would
// reach none of them fully, or none at all when it lands near a corner.
constexpr double kSmallBrushRadius = 1;

}  // namespace

std::uint8_t BrushCoverage(const MaskBrush& brush, double distance) {
    const double radius = std::max(brush.radius, 0.5);
    const double rim = radius * std::clamp(brush.softness, 0, 100) / 100.0;
    if (distance >= radius) return 0;
    if (distance <= radius - rim) return 255;
    return static_cast<std::uint8_t>(std::lround(255 * (radius - distance) / rim));
}

MaskStroke::MaskStroke(const GreyPicture& start, std::uint8_t target, MaskBrush brush)
    : start_(start), target_(target), brush_(brush), coverage_(start.Levels().size(), 0) {}

void MaskStroke::AddSegment(double x0, double y0, double x1, double y1, GreyPicture& mask) {
    if (mask.Width() != start_.Width() || mask.Height() != start_.Height() || start_.Empty()) return;
    const double reach = std::max(brush_.radius, 0.5);
    const int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - reach)));
    const int right = std::min(mask.Width() - 1, static_cast<int>(std::ceil(std::max(x0, x1) + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
    const int bottom = std::min(mask.Height() - 1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)));
    const bool small = brush_.radius <= kSmallBrushRadius;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* from = start_.Row(y);
        std::uint8_t* out = mask.Row(y);
        std::uint8_t* most = coverage_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.Width());
        for (int x = left; x <= right; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const Nearest n = NearestOnSegment(cx, cy, x0, y0, x1, y1);
            const bool passesThrough = std::fabs(n.x - cx) <= 0.5 && std::fabs(n.y - cy) <= 0.5;
            const std::uint8_t c = small && passesThrough ? 255 : BrushCoverage(brush_, std::hypot(cx - n.x, cy - n.y));
            if (c <= most[x]) continue;
            most[x] = c;
            out[x] = fx::BlendChannel(from[x], target_, c);
        }
    }
}

}  // namespace ondulix
