/*
 * Turns the command line into a RenderOptions in two stages: a loop reads each option and its
 * value by itself, then checks after the loop judge the options together, since their order is
 * free. What cannot work throws UsageError, which main reports with the usage text and exit status
 * 2; what merely has no effect is added to the ignored notes and the render goes on. The help text
 * is built from the same format table and limits that the checks use, so the two agree. The one
 * control the command line sets is put on the panel separately, after loading.
 */
#include "app/render/render_options.h"

#include <charconv>
#include <string>
#include <vector>

#include "app/engine/export_job.h"

namespace ondulix {
namespace {

// Both bounds are allowed. The callers that cast the result to int pass ranges that fit one, so
// the cast loses nothing.
std::int64_t WholeNumber(const std::string& option, const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and takes no plus sign, and it reports empty text and overflow as
    // errors. It stops quietly at the first character that is no digit, so the end is compared
    // too: "12x" reads 12 but is refused.
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

// Predicates handed to FormatList, so that messages and help pick their formats by what the table
// says rather than by a list kept here.
bool AllFormats(const AnimationFormatInfo&) { return true; }
bool Loops(const AnimationFormatInfo& f) { return f.loops; }
bool HasSpeed(const AnimationFormatInfo& f) { return f.encodingSpeed; }

// As --encoding takes it.
std::string SpeedName(EncodingSpeed speed) {
    // These words must match the ones ParseRenderOptions accepts for --encoding, as the notes
    // quote them back to the user.
    return speed == EncodingSpeed::Fast ? "fast" : speed == EncodingSpeed::Balanced ? "balanced" : "small";
}

// ".gif, .mp4 (H.264), ... or .apng": each format's extension and its note.
std::string FormatsWithNotes() {
    std::string list;
    const auto formats = AnimationFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // The separator goes before each entry but the first, and the last gets the "or": three
        // formats a, b and c give ".a, .b or .c".
        if (i > 0) list += i + 1 == formats.size() ? " or " : ", ";
        list += std::string(".") + formats[i].extension;
        // The note is dereferenced to see whether it is empty, so a format without one needs an
        // empty string, not a null pointer.
        if (*formats[i].codecNote != '\0') list += std::string(" (") + formats[i].codecNote + ")";
    }
    return list;
}

// An option and its words in the help: the words from the 21st column,
// wrapped within 80 columns, a note in brackets kept with the word before.
std::string HelpEntry(const std::string& option, const std::string& text) {
    constexpr std::size_t kColumn = 20, kWidth = 80;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        // Joining the bracket to the word before makes them one piece for the wrapping below, so a
        // line never starts with a note cut off from its extension. Only the word that opens the
        // bracket is joined; further words of a note can still wrap.
        if (!words.empty() && word.starts_with("("))
            words.back() += " " + word;
        else
            words.push_back(word);
        at = end + 1;
    }
    // Pads the option to the text column: "--out FILE" has 10 characters, so 20 - 2 - 10 gives 8
    // blanks. The count is unsigned, so an option may have at most 18 characters.
    std::string entry = "  " + option + std::string(kColumn - 2 - option.size(), ' ');
    std::size_t column = kColumn;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The 1 is the blank before the word. With 70 columns filled, a word of 9 ends at exactly
        // 80 and stays; one of 10 moves to the next line. The first word always stays beside its
        // option, however long it is.
        if (i > 0 && column + 1 + words[i].size() > kWidth) {
            entry += "\n" + std::string(kColumn, ' ');
            column = kColumn;
        } else if (i > 0) {
            entry += ' ';
            ++column;
        }
        entry += words[i];
        column += words[i].size();
    }
    return entry + "\n";
}

}  // namespace

// Returns only for a pattern without fault. A field that is too wide has its own message; the
// other fault leaves the switch for the general one at the end.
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

// Options may come in any order, and one given twice keeps its last value, except --size and
// --scale, which share a field and are refused the second time. Every argument is read before the
// combinations are checked, so a misspelt option is an error even next to --help.
RenderOptions ParseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions o;
    bool loopCountGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option's value. One that starts with "--" is the next option, not
        // a value left out: "--mask --out a.gif" would otherwise take --out
        // for the mask and then call a.gif an unknown option.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            if (args[i + 1].starts_with("--")) throw UsageError(arg + " needs a value before " + args[i + 1]);
            // Moves i onto the value so that the loop's own step goes past it; a branch must
            // therefore call this just once. arg was bound to the option's element before, so
            // messages still name the option. A single dash passes as a value: "--first -1" fails
            // on its range instead.
            return args[++i];
        };
        // A file's name: an empty one would silently mean the default.
        const auto fileName = [&]() -> const std::string& {
            const std::string& name = value();
            if (name.empty()) throw UsageError(arg + " needs a file name");
            return name;
        };
        // Names are compared whole, so a form such as "--frames=10" ends up as an unknown option.
        if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--project")
            o.project = fileName();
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
        else if (arg == "--loop-count") {
            o.loopCount = static_cast<int>(WholeNumber(arg, value(), 0, 65535));
            // Zero is a valid count, so the number alone cannot show whether the option was given;
            // the note for formats without a loop count needs to know.
            loopCountGiven = true;
        } else if (arg == "--first")
            o.first = WholeNumber(arg, value(), 1, 1000000000);
        else if (arg == "--fps") {
            o.fps = ParseFrameRate(value());
            if (!o.fps)
                throw UsageError("--fps takes a frame rate above 0 and up to 1000, such as 25, 29.97 or 30000/1001");
        } else if (arg == "--size" || arg == "--scale") {
            // Checked before the value is read: both options fill the same field, and a later one
            // would silently replace the earlier.
            if (o.size) throw UsageError("Give either --size or --scale, once");
            const std::string& text = value();
            // Either parser leaves the field empty for text it does not accept, and the checks
            // below choose the message by the option's name.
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
    // Help and version need no output or frame count, so they leave before the rules that demand
    // them.
    if (o.help || o.version) return o;
    // A project holds the settings and both pictures; taking some from
    // elsewhere as well would leave it unclear which win.
    if (!o.project.empty() && !(o.settings.empty() && o.view.empty() && o.buffer.empty()))
        throw UsageError("--project holds the settings and both pictures: give --settings, --view and --buffer "
                         "without it");
    // Equal means both or neither: a frame count with --loop, or no count and no --loop. The next
    // line tests --out against --raw in the same way.
    if (o.frames.has_value() == o.loop) throw UsageError("Give either --frames N or --loop");
    if (o.out.empty() == !o.raw) throw UsageError("Give either --out PATTERN or --raw");
    o.animation = AnimationFormatOf(o.out);
    // A name that is no animation file stands for one file per frame and needs a number field.
    // With --raw there is no name to check.
    if (!o.out.empty() && !o.animation) CheckFramePattern(o.out);
    // --quality is missing here because it also applies to numbered JPEG frames. A loop count of 0
    // passes, as it asks for nothing special.
    if (!o.animation && (o.fps || o.loopCount != 0 || o.encoding))
        throw UsageError("--fps, --loop-count and --encoding are for animation files (--out anim" +
                         FormatList(AllFormats, true) + ")");
    if (o.animation) {
        const AnimationFormatInfo& f = FormatInfo(*o.animation);
        if (loopCountGiven && !f.loops)
            o.ignored.push_back(std::string("--loop-count is ignored: ") + f.name +
                                " has no loop count; the player decides whether it repeats");
        // Tested first, so the question of which speed is really written comes up only for formats
        // that have a choice.
        if (o.encoding && !f.encodingSpeed) {
            o.ignored.push_back(std::string("--encoding is ignored: ") + f.name + " has no encoding speed to choose");
        } else if (o.encoding) {
            // The frame's size is known here only when --size gives both
            // sides; lossless WebP's large frames are in its help.
            const std::int64_t pixels =
                o.size && o.size->width > 0 && o.size->height > 0 ? std::int64_t{o.size->width} * o.size->height : 0;
            // A quality of 0 stands for none given, as it does when the job is set up, and 0
            // pixels for a size not yet known. If small were asked for and balanced written, the
            // note would read "--encoding small writes what balanced does", with the reason after
            // it; the option itself stays as given.
            const EncodingSpeedChoice speeds = EncodingSpeeds(*o.animation, o.quality.value_or(0), pixels);
            if (const EncodingSpeed written = SpeedWritten(speeds, *o.encoding); written != *o.encoding)
                o.ignored.push_back("--encoding " + SpeedName(*o.encoding) + " writes what " + SpeedName(written) +
                                    " does: " + speeds.why);
        }
    }
    // Both sides given: the format's own limits are known before any picture
    // is read. A side that follows the aspect, or a factor, is checked by the
    // export once the picture's size is known.
    if (o.animation && o.size && o.size->width > 0 && o.size->height > 0) {
        // A size the format cannot hold is an error rather than a note, since no file could be
        // written with it.
        if (const auto fault = AnimationSizeFault(*o.animation, {o.size->width, o.size->height}))
            throw UsageError("--size: " + *fault);
    }
    return o;
}

// Only ever ticks the box: without --smooth the loaded settings decide. The render calls this
// after the project and settings are loaded, as loading later could undo it, and it overlooks a
// problem those files have with this control because it is set here.
void PutCommandLineControls(const RenderOptions& options, ControlPanel& panel) {
    if (options.smooth) panel.SetBoxChecked(Info(OptionId::Smooth).box, true);
}

// Lines whose length depends on the format table go through HelpEntry, which wraps them and ends
// with a line break; the others are wrapped by hand to the same text column. When adding a piece,
// keep a std::string on one side of each plus, since two literals cannot be added.
std::string RenderUsage() {
    return "Usage: ondulix-render [options]\n"
           "Renders the frames of an Ondulix animation, exactly as the window's Preview shows them.\n"
           "\n"
           "  --project FILE    a project saved by \"Save Project\": its settings, Viewer and\n"
           "                    Buffer pictures and mask (instead of --settings, --view, --buffer)\n"
           "  --settings FILE   settings saved by \"Save Settings\" (default: the start-up settings)\n"
           "  --view FILE       Viewer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --buffer FILE     Buffer picture, PNG, JPEG or BMP (default: the built-in one)\n"
           "  --mask FILE       motion mask, PNG, JPEG or BMP, at any size (default: the one the\n"
           "                    settings name or the project holds, else none): where it is white the picture moves,\n"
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
           "                    .bmp writes BMP, .png PNG, .jpg or .jpeg JPEG\n" +
           HelpEntry("--out FILE", "one animation file: " + FormatsWithNotes()) +
           "  --fps R           frames per second of an animation file, such as 25, 29.97\n"
           "                    or 30000/1001 (default: 1000 / the step interval)\n" +
           HelpEntry("--loop-count N", "times a " + FormatList(Loops, false) + " plays; 0 for ever (default 0)") +
           "  --first K         start at frame K: the sweeps move on K - 1 frames first, so\n"
           "                    --first K --frames N gives frames K .. K+N-1 of one run\n"
           "  --quality Q       1 to 100: JPEG quality (default 100); for animation files\n"
           "                    GIF palette size, MP4/WebM constant quality, WebP (100 lossless)\n" +
           HelpEntry("--encoding E", "fast, balanced or small: how much time an " + FormatList(HasSpeed, false) +
                                         " encoder takes for a smaller file (default balanced)") +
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
           "  --threads N       threads to use, 1 to 256, rendering and encoding alike (default:\n"
           "                    ONDULIX_THREADS, or every core); the frames are the same for any\n"
           "                    number (an MP4 or WebM encoder may compress them a little differently)\n"
           "  --help            this text\n"
           "  --version         the version\n"
           "\n"
           "Example:\n"
           "  ondulix-render --settings s.onx --view photo.jpg --loop --out out/f%04d.bmp\n";
}

}  // namespace ondulix
