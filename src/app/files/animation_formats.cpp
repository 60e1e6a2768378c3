#include "app/files/animation_formats.h"

#include <array>
#include <vector>

#include "app/files/file_kinds.h"

namespace ondulix {
namespace {

// Level 6.2 of H.264 and VP9: 139264 macroblocks of 16 x 16 pixels, which
// players are made to take.
constexpr std::int64_t kLevel62Area = 139264LL * 256;

// GIF's quality sets its palette's size, quality * 256 / 100 entries
// rounded, at least 4 (100: all 256), one of them kept for transparency.
// WebP and APNG are written by writers of their own, GIF's frames are
// compressed by its own too; MP4 and WebM go through FFmpeg.
constexpr std::array<AnimationFormatInfo, 5> kFormats{{
    {AnimationFormat::Gif, "gif", "GIF", "GIF animation", "", 100, true, false, false, 2, false, 65535, kNoAreaLimit,
     50, false},
    {AnimationFormat::Mp4, "mp4", "MP4", "MP4 video (H.264)", "H.264", 85, false, false, true, 1, true, 16384,
     kLevel62Area, 1000, true},
    {AnimationFormat::WebM, "webm", "WebM", "WebM video (VP9)", "VP9", 85, false, false, true, 1, false, 16384,
     kLevel62Area, 1000, true},
    {AnimationFormat::WebP, "webp", "WebP", "Animated WebP", "animated", 90, true, false, true, 1, false, 16383,
     kNoAreaLimit, 1000, true},
    {AnimationFormat::Apng, "apng", "APNG", "Animated PNG", "", 100, true, true, true, 1, false, 65535, kNoAreaLimit,
     1000, false},
}};

std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::span<const AnimationFormatInfo> AnimationFormats() { return kFormats; }

const AnimationFormatInfo& FormatInfo(AnimationFormat format) { return kFormats[static_cast<std::size_t>(format)]; }

std::optional<AnimationFormat> AnimationFormatOf(const std::string& path) {
    const std::string extension = Lowered(FileExtension(path));
    for (const AnimationFormatInfo& f : kFormats)
        if (extension == f.extension) return f.format;
    return std::nullopt;
}

EncodingSpeedChoice EncodingSpeeds(AnimationFormat format, int quality, std::int64_t pixels) {
    const AnimationFormatInfo& f = FormatInfo(format);
    if (!f.encodingSpeed)
        return {false, false, false,
                std::string(f.name) + " has no encoding speed: its time goes to the palette, not the file's size"};
    if (format == AnimationFormat::WebP && (quality == 0 ? f.defaultQuality : quality) >= 100) {
        // libwebp's lossless methods above 2 give files at most a few tenths
        // of a per cent smaller, and on pictures of few colours none at all,
        // for twice the time or more.
        if (pixels > kLargeLosslessWebPPixels)
            return {true, false, false,
                    "lossless WebP frames this large are always encoded the fastest way, to save memory"};
        return {true, true, false, "lossless WebP has no smaller file to give for more time"};
    }
    return {};
}

EncodingSpeed SpeedWritten(const EncodingSpeedChoice& choice, EncodingSpeed speed) {
    if (speed == EncodingSpeed::Small && !choice.small) speed = EncodingSpeed::Balanced;
    if (speed == EncodingSpeed::Balanced && !choice.balanced) speed = EncodingSpeed::Fast;
    return speed;
}

std::string FormatList(bool (*has)(const AnimationFormatInfo&), bool extensions, const char* lastJoin) {
    std::vector<std::string> items;
    for (const AnimationFormatInfo& f : kFormats)
        if (has(f)) items.push_back(extensions ? std::string(".") + f.extension : std::string(f.name));
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 == items.size() ? lastJoin : ", ";
        list += items[i];
    }
    return list;
}

}  // namespace ondulix
