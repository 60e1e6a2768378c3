// An 8-bit grey picture: one byte a pixel, rows top-down and packed without
// padding (row y starts at Levels() + y * Width()). The motion mask is one.
#pragma once

#include <atomic>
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
    GreyPicture(const GreyPicture&) = default;
    GreyPicture& operator=(const GreyPicture&) = default;
    // A moved-from picture is an empty one.
    GreyPicture(GreyPicture&& other) noexcept
        : width_(other.width_), height_(other.height_), levels_(std::move(other.levels_)), version_(other.version_) {
        other.Clear();
    }
    GreyPicture& operator=(GreyPicture&& other) noexcept {
        if (this != &other) {
            width_ = other.width_;
            height_ = other.height_;
            levels_ = std::move(other.levels_);
            version_ = other.version_;
            other.Clear();
        }
        return *this;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return levels_.empty(); }

    // Every way to the pixels that can change them gives the picture a new
    // Version(), before the change.
    std::uint8_t* Row(int y) {
        Touch();
        return levels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    const std::uint8_t* Row(int y) const {
        return levels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    std::uint8_t At(int y, int x) const { return Row(y)[x]; }
    void Set(int y, int x, std::uint8_t level) { Row(y)[x] = level; }

    std::vector<std::uint8_t>& Levels() {
        Touch();
        return levels_;
    }
    const std::vector<std::uint8_t>& Levels() const { return levels_; }

    // Which state of its pixels the picture holds: a copy has its original's
    // version; a picture made, or given a new version by a change, has one no
    // grey picture of the program had before. So an equal version means equal
    // pixels, and a cache can check a large mask without comparing it.
    std::uint64_t Version() const { return version_; }

    // Equal sizes and pixels; the versions do not count.
    friend bool operator==(const GreyPicture& a, const GreyPicture& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.levels_ == b.levels_;
    }

private:
    static std::uint64_t NextVersion() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    void Touch() { version_ = NextVersion(); }
    void Clear() {
        width_ = 0;
        height_ = 0;
        levels_.clear();
        Touch();
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> levels_;
    std::uint64_t version_ = NextVersion();
};

}  // namespace ondulix
