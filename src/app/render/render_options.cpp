#include "app/render/render_options.h"

#include <charconv>

#include "app/engine/export_job.h"

namespace ondulix {
namespace {

std::int64_t WholeNumber(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

}  // namespace

void CheckFramePattern(const std::string& pattern) {
    switch (FramePatternFaultOf(pattern)) {
        case FramePatternFault::None:
            return;
        case FramePatternFault::FieldTooWide:
            throw UsageError("The frame number field of --out is too wide");
        case FramePatternFault::NotOneField:
            break;
    }
    throw UsageError("--out takes a file name with one %d field for the frame number, such as frames/f%04d.bmp");
}

RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value. One that starts with "--" is the next option, not
        // a value left out: "--mask --out a.gif" would otherwise take --out
        // for the mask and then call a.gif an unknown option.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            if (args[i + 1].starts_with("--")) throw UsageError(arg + " needs a value before " + args[i + 1]);
            return args[++i];
        };
        // A file's name: an empty one would silently mean the default.
        const auto fileName = [&]() -> const std::string& {
            const std::string& name = value();
            if (name.empty()) throw UsageError(arg + " needs a file name");
            return name;
        };
        if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--settings")
            o.settings = fileName();
        else if (arg == "--view")
            o.view = fileName();
        else if (arg == "--buffer")
            o.buffer = fileName();
        else if (arg == "--mask")
            o.mask = fileName();
        else if (arg == "--smooth")
            o.smooth = true;
        else if (arg == "--frames")
            o.frames = WholeNumber(arg, value(), 1, 100000000);
        else if (arg == "--loop")
            o.loop = true;
        else if (arg == "--out")
            o.out = fileName();
        else if (arg == "--raw")
            o.raw = true;
        else if (arg == "--log")
            o.log = fileName();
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
        } else if (arg == "--size" || arg == "--scale") {
            if (o.size) throw UsageError("Give either --size or --scale, once");
            const std::string& text = value();
            o.size = arg == "--size" ? ParseOutputSides(text) : ParseOutputScale(text);
            if (!o.size && arg == "--size")
                throw UsageError(
                    "--size takes WIDTHxHEIGHT, or one side as WIDTHx or xHEIGHT to keep the "
                    "picture's aspect, each from 1 to " +
                    std::to_string(kMaxOutputSide) + ", such as 1280x720 or 1280x");
            if (!o.size) throw UsageError("--scale takes a factor above 0 and up to 16, such as 0.5 or 2");
        } else if (arg == "--encoding") {
            const std::string& text = value();
            if (text == "fast")
                o.encoding = EncodingSpeed::Fast;
            else if (text == "balanced")
                o.encoding = EncodingSpeed::Balanced;
            else if (text == "small")
                o.encoding = EncodingSpeed::Small;
            else
                throw UsageError("--encoding takes fast, balanced or small");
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
    if (!o.animation && (o.fps || o.loopCount != 0 || o.encoding))
        throw UsageError(
            "--fps, --loop-count and --encoding are for animation files (--out anim.gif, .mp4, .webm, .webp or "
            ".apng)");
    // Both sides given: the format's own limits are known before any picture
    // is read. A side that follows the aspect, or a factor, is checked by the
    // export once the picture's size is known.
    if (o.animation && o.size && o.size->width > 0 && o.size->height > 0) {
        AnimationOptions check;
        check.format = *o.animation;
        check.width = o.size->width;
        check.height = o.size->height;
        try {
            CheckAnimationOptions(check);
        } catch (const AnimationError& e) {
            throw UsageError(std::string("--size: ") + e.what());
        }
    }
    return o;
}

void PutCommandLineControls(const RenderOptions& options, ControlPanel& panel) {
    if (options.smooth) panel.SetBoxChecked(Info(OptionId::Smooth).box, true);
}

std::string RenderUsage() {
    return "Usage: ondulix-render [options]\n"
           "Renders the frames of an Ondulix animation, exactly as the window's Preview shows them.\n"
           "\n"
           "  --settings FILE   settings saved by \"Save Settings\" (default: the start-up settings)\n"
           "  --view FILE       Viewer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --buffer FILE     Buffer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --mask FILE       motion mask, PNG, JPEG or BMP, at any size (default: the one the\n"
           "                    settings name, else none): where it is white the picture moves,\n"
           "                    where black it stays still, grey in between; a pixel's level is\n"
           "                    (red*77 + green*150 + blue*29 + 128) >> 8, or its alpha in a PNG\n"
           "                    with transparency (transparent stays still)\n"
           "  --smooth          Smooth Motion: each effect samples between pixels, blending\n"
           "                    the four around the place it computes, instead of taking the\n"
           "                    nearest one (default: as the settings say, else off)\n"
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
           "  --encoding E      fast, balanced or small: how much time an MP4, WebM, WebP or\n"
           "                    APNG encoder takes for a smaller file (default balanced)\n"
           "  --size WxH        frames of W x H pixels; Wx or xH keeps the picture's aspect\n"
           "                    (such as 1280x720, 1280x, x720); each side 1 to " +
           std::to_string(kMaxOutputSide) +
           "\n"
           "  --scale F         frames of the picture's size times F, above 0 and up to 16\n"
           "                    (such as 0.5); --size and --scale scale every frame written,\n"
           "                    --raw too (area average when shrinking, Lanczos when\n"
           "                    enlarging); without them frames are exactly the preview's\n"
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
