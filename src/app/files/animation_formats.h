// The animation formats, each said once: its extension, its names, which of
// the export's options apply to it and the limits of what it can store. The
// file kinds (file_kinds.h), the writer (animation_writer.h), the export
// dialog and the renderer's options and help all read this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ondulix {

enum class AnimationFormat { Gif, Mp4, WebM, WebP, Apng };

// How the encoders trade time for file size: Fast writes sooner and larger,
// Small takes longer for a smaller file, Balanced is the default.
enum class EncodingSpeed { Fast, Balanced, Small };

struct AnimationFormatInfo {
    AnimationFormat format;
    const char* extension;    // without the dot, lower case: "gif"
    const char* name;         // "GIF", "MP4", ...
    const char* description;  // for file dialogs: "GIF animation"
    const char* codecNote;    // after the extension in the renderer's help: "H.264"; empty for none
    int defaultQuality;       // 1..100
    bool loops;               // takes a loop count
    bool lossless;            // every quality keeps the frames exactly
    bool encodingSpeed;       // takes an encoding speed (a GIF's time goes to its palette, not its size);
                              // see EncodingSpeeds for the speeds that differ
    int passes;               // times the frames are given: 2 when the file's start needs all of them
    bool evenSize;            // 4:2:0 chroma in a codec that needs even sides: odd sides are padded
    int maxSide;              // pixels a side
    std::int64_t maxArea;     // pixels in all
    int maxRate;              // frames per second the format can time
    // FFmpeg's bound on a picture's memory applies (it refuses about
    // 16300 x 16300 and above): MP4 and WebM, whose frames FFmpeg holds, and
    // WebP, whose side limit lies just at it. GIF and APNG are written by
    // writers of their own that take any size the format allows, memory
    // permitting.
    bool ffmpegSizeBound;
};

// No limit of a format's own on the number of pixels.
inline constexpr std::int64_t kNoAreaLimit = std::int64_t{1} << 62;

// The encoding speeds that each give the format a file of their own at that
// quality (0: the format's default) and frame size: all three, or fewer where
// the encoder has no smaller file to give for more time. A speed left out
// writes what the next faster one does (Small as Balanced, ...). GIF has
// none.
struct EncodingSpeedChoice {
    bool fast = true, balanced = true, small = true;
    // Why some speeds are left out, in a few words for the dialog and the
    // renderer: "lossless WebP has no smaller file for more time"; empty when
    // all three differ.
    std::string why;
    bool Has(EncodingSpeed speed) const {
        return speed == EncodingSpeed::Fast ? fast : speed == EncodingSpeed::Balanced ? balanced : small;
    }
};
EncodingSpeedChoice EncodingSpeeds(AnimationFormat format, int quality, std::int64_t pixels);
// The speed whose file a chosen one writes: itself, or the next faster one
// the choice has.
EncodingSpeed SpeedWritten(const EncodingSpeedChoice& choice, EncodingSpeed speed);

// Above this many pixels a frame (2560 x 1440 and up, not 2048 x 1152) a
// lossless WebP frame is encoded at the fastest method, one at a time, to
// keep the memory down: every speed writes the same file.
inline constexpr std::int64_t kLargeLosslessWebPPixels = 3'000'000;

// In the order of AnimationFormat.
std::span<const AnimationFormatInfo> AnimationFormats();
const AnimationFormatInfo& FormatInfo(AnimationFormat format);

// The format a file name stands for, by its extension compared without
// regard to case; nothing for any other name.
std::optional<AnimationFormat> AnimationFormatOf(const std::string& path);

// The formats' names or extensions (".gif") for which `has` is true, joined as
// a list in words: "GIF, WebP or APNG".
std::string FormatList(bool (*has)(const AnimationFormatInfo&), bool extensions, const char* lastJoin = " or ");

}  // namespace ondulix
