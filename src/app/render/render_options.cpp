#include "app/render/render_options.h"

#include <charconv>

namespace ondulix {
namespace {

struct Field {
    std::size_t begin = 0, end = 0;  // the field's extent in the pattern
    bool zeroPad = false, leftAlign = false;
    int width = 0;
};

// Finds the integer fields of a pattern; throws UsageError for any other "%".
std::vector<Field> Fields(const std::string& pattern) {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        Field f;
        f.begin = i++;
        for (; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '-'); ++i) {
            if (pattern[i] == '0')
                f.zeroPad = true;
            else
                f.leftAlign = true;
        }
        for (; i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9'; ++i) {
            f.width = f.width * 10 + (pattern[i] - '0');
            if (f.width > 64) throw UsageError("The frame number field of --out is too wide");
        }
        if (i >= pattern.size() || (pattern[i] != 'd' && pattern[i] != 'i' && pattern[i] != 'u'))
            throw UsageError(
                "--out takes a file name with one %d field for the frame number, such as frames/f%04d.bmp");
        f.end = i + 1;
        fields.push_back(f);
    }
    return fields;
}

std::int64_t WholeNumber(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

}  // namespace

void CheckFramePattern(const std::string& pattern) {
    if (Fields(pattern).size() != 1)
        throw UsageError("--out takes a file name with one %d field for the frame number, such as frames/f%04d.bmp");
}

std::string FrameFileName(const std::string& pattern, std::int64_t frame) {
    const std::vector<Field> fields = Fields(pattern);
    std::string name;
    std::size_t at = 0;
    const auto copyLiteral = [&](std::size_t until) {
        for (; at < until; ++at) {
            name += pattern[at];
            if (pattern[at] == '%') ++at;  // "%%"
        }
    };
    for (const Field& f : fields) {
        copyLiteral(f.begin);
        std::string digits = std::to_string(frame < 0 ? -frame : frame);
        const std::string sign = frame < 0 ? "-" : "";
        const std::size_t width = static_cast<std::size_t>(f.width);
        if (f.leftAlign) {
            std::string text = sign + digits;
            if (text.size() < width) text.append(width - text.size(), ' ');
            name += text;
        } else if (f.zeroPad) {
            if (sign.size() + digits.size() < width) digits.insert(0, width - sign.size() - digits.size(), '0');
            name += sign + digits;
        } else {
            std::string text = sign + digits;
            if (text.size() < width) text.insert(0, width - text.size(), ' ');
            name += text;
        }
        at = f.end;
    }
    copyLiteral(pattern.size());
    return name;
}

RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--settings")
            o.settings = value();
        else if (arg == "--view")
            o.view = value();
        else if (arg == "--buffer")
            o.buffer = value();
        else if (arg == "--frames")
            o.frames = WholeNumber(arg, value(), 1, 100000000);
        else if (arg == "--loop")
            o.loop = true;
        else if (arg == "--out")
            o.out = value();
        else if (arg == "--raw")
            o.raw = true;
        else if (arg == "--log")
            o.log = value();
        else if (arg == "--quality")
            o.quality = static_cast<int>(WholeNumber(arg, value(), 1, 100));
        else if (arg == "--loop-count")
            o.loopCount = static_cast<int>(WholeNumber(arg, value(), 0, 65535));
        else if (arg == "--first")
            o.first = WholeNumber(arg, value(), 1, 1000000000);
        else if (arg == "--fps") {
            o.fps = ParseFrameRate(value());
            if (!o.fps)
                throw UsageError("--fps takes a frame rate above 0 and up to 1000, such as 25, 29.97 or 30000/1001");
        } else if (arg == "--threads")
            o.threads = static_cast<int>(WholeNumber(arg, value(), 1, 256));
        else
            throw UsageError("Unknown option " + arg);
    }
    if (o.help || o.version) return o;
    if (o.frames.has_value() == o.loop) throw UsageError("Give either --frames N or --loop");
    if (o.out.empty() == !o.raw) throw UsageError("Give either --out PATTERN or --raw");
    o.animation = AnimationFormatOf(o.out);
    if (!o.out.empty() && !o.animation) CheckFramePattern(o.out);
    if (!o.animation && (o.fps || o.loopCount != 0))
        throw UsageError(
            "--fps and --loop-count are for animation files (--out anim.gif, .mp4, .webm, .webp or .apng)");
    return o;
}

std::string RenderUsage() {
    return "Usage: ondulix-render [options]\n"
           "Renders the frames of an Ondulix animation, exactly as the window's Preview shows them.\n"
           "\n"
           "  --settings FILE   settings saved by \"Save Settings\" (default: the start-up settings)\n"
           "  --view FILE       Viewer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --buffer FILE     Buffer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --frames N        render N frames\n"
           "  --loop            render exactly one period of the animation (at most " +
           std::to_string(kMaxLoopFrames) +
           " frames)\n"
           "  --out PATTERN     one file per frame; %d (or %04d) is the frame number;\n"
           "                    .bmp writes BMP, .png PNG, .jpg or .jpeg JPEG\n"
           "  --out FILE        one animation file: .gif, .mp4 (H.264), .webm (VP9),\n"
           "                    .webp (animated) or .apng\n"
           "  --fps R           frames per second of an animation file, such as 25, 29.97\n"
           "                    or 30000/1001 (default: 1000 / the step interval)\n"
           "  --loop-count N    times a GIF, WebP or APNG plays; 0 for ever (default 0)\n"
           "  --first K         start at frame K: the sweeps move on K - 1 frames first, so\n"
           "                    --first K --frames N gives frames K .. K+N-1 of one run\n"
           "  --quality Q       1 to 100: JPEG quality (default 100); for animation files\n"
           "                    GIF palette size, MP4/WebM constant quality, WebP (100 lossless)\n"
           "  --raw             raw 24-bit BGR frames, rows top-down, on standard output\n"
           "  --log FILE        a CSV line per frame with the value labels after it\n"
           "  --threads N       threads to render with, 1 to 256 (default: ONDULIX_THREADS, or every core);\n"
           "                    the frames are the same for any number\n"
           "  --help            this text\n"
           "  --version         the version\n"
           "\n"
           "Example:\n"
           "  ondulix-render --settings s.onx --view photo.jpg --loop --out out/f%04d.bmp\n";
}

}  // namespace ondulix
