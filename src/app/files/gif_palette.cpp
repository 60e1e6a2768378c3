#include "app/files/gif_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "app/files/frame_workers.h"

namespace ondulix {
namespace {

// A cell's colours as one point: their mean, weighed by how many there were.
struct Point {
    std::array<double, 3> c;  // red, green, blue
    double weight;
};

// Points [begin, end) of one box of the median cut.
struct Box {
    std::size_t begin, end;
    double spread;  // the weighed squared distances of its points from their mean
    int axis;       // the channel they spread widest along
};

Box Measure(const std::vector<Point>& points, std::size_t begin, std::size_t end) {
    std::array<double, 3> sum{}, squares{};
    double weight = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Point& p = points[i];
        weight += p.weight;
        for (int k = 0; k < 3; ++k) {
            sum[k] += p.weight * p.c[k];
            squares[k] += p.weight * p.c[k] * p.c[k];
        }
    }
    Box box{begin, end, 0, 0};
    double widest = -1;
    for (int k = 0; k < 3; ++k) {
        const double v = std::max(0.0, squares[k] - sum[k] * sum[k] / weight);
        box.spread += v;
        if (v > widest) {
            widest = v;
            box.axis = k;
        }
    }
    return box;
}

}  // namespace

ColourCounts::ColourCounts() : cells_(64 * 64 * 64) {}

void ColourCounts::Add(const FastDIB& picture, int step) {
    for (int y = 0; y < picture.Height(); y += step) {
        const std::uint8_t* p = picture.Row(y);
        for (int x = 0; x < picture.Width(); x += step, p += 3 * step) {
            const int b = p[0], g = p[1], r = p[2];
            Cell& cell = cells_[static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | b >> 2)];
            cell.r += static_cast<std::uint64_t>(r);
            cell.g += static_cast<std::uint64_t>(g);
            cell.b += static_cast<std::uint64_t>(b);
            ++cell.count;
            ++total_;
        }
    }
}

std::vector<std::uint32_t> ColourCounts::Palette(int colours, int threads) const {
    std::vector<Point> points;
    for (const Cell& cell : cells_) {
        if (cell.count == 0) continue;
        const double n = static_cast<double>(cell.count);
        points.push_back(
            {{static_cast<double>(cell.r) / n, static_cast<double>(cell.g) / n, static_cast<double>(cell.b) / n}, n});
    }
    if (points.empty() || colours < 1) return {};

    // Median cut: the box whose colours spread most is cut in two across its
    // widest channel, where half its weight lies on each side.
    std::vector<Box> boxes{Measure(points, 0, points.size())};
    while (static_cast<int>(boxes.size()) < colours) {
        auto widest = boxes.end();
        for (auto b = boxes.begin(); b != boxes.end(); ++b)
            if (b->end - b->begin >= 2 && b->spread > 0 && (widest == boxes.end() || b->spread > widest->spread))
                widest = b;
        if (widest == boxes.end()) break;  // every box holds one colour
        const Box box = *widest;
        const auto first = points.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = points.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [axis = box.axis](const Point& a, const Point& b) { return a.c[axis] < b.c[axis]; });
        const double half =
            std::accumulate(first, last, 0.0, [](double s, const Point& p) { return s + p.weight; }) / 2;
        std::size_t cut = box.begin + 1;
        for (double below = points[box.begin].weight; cut + 1 < box.end && below + points[cut].weight <= half; ++cut)
            below += points[cut].weight;
        *widest = Measure(points, box.begin, cut);
        boxes.push_back(Measure(points, cut, box.end));
    }

    std::vector<std::array<double, 3>> entries;
    for (const Box& box : boxes) {
        std::array<double, 3> sum{};
        double weight = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            weight += points[i].weight;
            for (int k = 0; k < 3; ++k) sum[k] += points[i].weight * points[i].c[k];
        }
        entries.push_back({sum[0] / weight, sum[1] / weight, sum[2] / weight});
    }

    // k-means: each entry moves to the mean of the points nearest to it,
    // until they barely move. Finding each point's nearest entry is most of
    // the work and is done on every core; the sums are then taken in the
    // points' order, so that the palette is the same whatever the number of
    // cores.
    const std::size_t n = entries.size();
    std::vector<std::array<double, 3>> sums(n);
    std::vector<double> weights(n);
    std::vector<std::uint32_t> nearestOf(points.size());
    for (int round = 0; round < 8; ++round) {
        ForPartsOnCores(
            points.size(),
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const Point& p = points[i];
                    std::size_t nearest = 0;
                    double best = 1e300;
                    for (std::size_t j = 0; j < n; ++j) {
                        const double dr = p.c[0] - entries[j][0], dg = p.c[1] - entries[j][1],
                                     db = p.c[2] - entries[j][2];
                        const double d = dr * dr + dg * dg + db * db;
                        if (d < best) {
                            best = d;
                            nearest = j;
                        }
                    }
                    nearestOf[i] = static_cast<std::uint32_t>(nearest);
                }
            },
            threads);
        std::fill(sums.begin(), sums.end(), std::array<double, 3>{});
        std::fill(weights.begin(), weights.end(), 0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const std::size_t nearest = nearestOf[i];
            weights[nearest] += p.weight;
            for (int k = 0; k < 3; ++k) sums[nearest][k] += p.weight * p.c[k];
        }
        double moved = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (weights[j] == 0) continue;  // keeps its place
            for (int k = 0; k < 3; ++k) {
                const double to = sums[j][k] / weights[j];
                moved = std::max(moved, std::abs(to - entries[j][k]));
                entries[j][k] = to;
            }
        }
        if (moved < 0.25) break;
    }

    std::vector<std::uint32_t> palette;
    for (const auto& e : entries) {
        const auto level = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
        palette.push_back(level(e[0]) << 16 | level(e[1]) << 8 | level(e[2]));
    }
    return palette;
}

}  // namespace ondulix
