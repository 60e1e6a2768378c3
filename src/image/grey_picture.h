// An 8-bit grey picture: one byte a pixel, rows top-down and packed without
// padding (row y starts at Levels() + y * Width()). The motion mask is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ondulix {

class GreyPicture {
public:
    GreyPicture() = default;
    // width x height pixels, every one `level`. Throws std::length_error for a
    // negative size.
    GreyPicture(int width, int height, std::uint8_t level = 0) {
        if (width < 0 || height < 0) throw std::length_error("Picture size is negative");
        if (width == 0 || height == 0) return;
        width_ = width;
        height_ = height;
        levels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return levels_.empty(); }

    std::uint8_t* Row(int y) { return levels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    const std::uint8_t* Row(int y) const {
        return levels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    std::uint8_t At(int y, int x) const { return Row(y)[x]; }
    void Set(int y, int x, std::uint8_t level) { Row(y)[x] = level; }

    std::vector<std::uint8_t>& Levels() { return levels_; }
    const std::vector<std::uint8_t>& Levels() const { return levels_; }

    friend bool operator==(const GreyPicture&, const GreyPicture&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> levels_;
};

}  // namespace ondulix
