// Writes the fuzz targets' first inputs, small files of every layout the
// readers know, into OUT/bmp, OUT/jpeg, OUT/png, OUT/settings and OUT/project. The BMP files of the
// conformance set (tests/data/bmp-conformance) are added beside them when the
// fuzzers run.
// Usage: fuzz_make_seeds OUT
//
// The conformance files are in the repository already; inputs the fuzzer grew
// from them that still hold a long run of their bytes would only copy them
// into the corpus: fuzz_make_seeds --drop-copies REFERENCE_FOLDER CORPUS_FOLDER
// removes every corpus file that shares a run of 272 bytes or more with a file
// of the reference folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/files/bmp_codec.h"
#include "app/files/jpeg_codec.h"
#include "app/files/png_codec.h"
#include "app/files/project_file.h"
#include "bmp_builder.h"
#include "jpeg_maker.h"
#include "png_maker.h"

namespace {

using namespace ondulix;
namespace fs = std::filesystem;

// Replaces any older file of the same name. A failed open leaves the stream in a failed state in
// which the write does nothing, so the one test after the write also catches a missing folder. An
// error ends the whole program with status 1.
void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Gives the bytes as a string, so that DropCopies can take string_view windows of them. A file
// that cannot be opened gives an empty string, which holds no window and so matches nothing.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// For the settings text. The explicit vector picks the other overload; passing the string on as it
// is would call this one again without end.
void Write(const fs::path& path, const std::string& text) {
    Write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void JpegSeeds(const fs::path& folder) {
    using test::JpegColour;
    struct Seed {
        const char* name;
        test::JpegRecipe recipe;
        int width, height;
    };
    // Recipe fields that are not named keep the defaults of JpegRecipe. Many sizes are not
    // multiples of 8, so the last blocks are only partly filled: 13 x 9 leaves 5 columns and 1 row
    // over.
    const std::vector<Seed> seeds = {
        {"baseline-420", {.quality = 75}, 16, 16},
        {"baseline-444", {.chroma420 = false, .quality = 90}, 13, 9},
        {"progressive-420", {.progressive = true, .quality = 75}, 24, 17},
        {"progressive-444", {.progressive = true, .chroma420 = false, .quality = 60}, 9, 9},
        {"grey", {.colour = JpegColour::Grey, .quality = 80}, 11, 8},
        {"grey-progressive", {.colour = JpegColour::Grey, .progressive = true, .quality = 80}, 16, 5},
        {"cmyk-adobe", {.colour = JpegColour::Cmyk, .quality = 80}, 8, 8},
        {"cmyk-plain", {.colour = JpegColour::Cmyk, .adobeMarker = false, .quality = 80}, 8, 8},
        {"ycck", {.colour = JpegColour::Ycck, .quality = 80}, 10, 7},
        {"ycck-progressive", {.colour = JpegColour::Ycck, .progressive = true, .quality = 70}, 8, 16},
        {"restarts", {.restartInterval = 1, .quality = 75}, 32, 16},
        {"restarts-progressive", {.progressive = true, .restartInterval = 2, .quality = 75}, 32, 16},
        {"arithmetic", {.arithmetic = true, .quality = 75}, 16, 16},
        {"arithmetic-progressive", {.progressive = true, .arithmetic = true, .quality = 75}, 16, 16},
        {"one-pixel", {.quality = 50}, 1, 1},
    };
    // The names become file names, so they must differ, or a later seed would overwrite an earlier
    // one.
    for (const Seed& s : seeds)
        Write(folder / (std::string(s.name) + ".jpg"),
              test::MakeJpeg(s.recipe, test::SmoothPicture(s.width, s.height)));
    // What Save Viewer Image writes.
    Write(folder / "program-quality-100.jpg", EncodeJpeg(test::SmoothPicture(12, 10)));
}

void BmpSeeds(const fs::path& folder) {
    using test::BmpFields;
    using test::PaletteOf;
    // Gives each index its own colour: entry 1 is 0x010305, entry 2 is 0x02060A. The remainder
    // keeps the value within 24 bits and matters only for the entries 254 and 255; the last is
    // 0x10201FB, cut to 0x0201FB.
    const auto palette = [](int colours) {
        std::vector<std::uint32_t> rgb;
        for (int i = 0; i < colours; ++i) rgb.push_back(static_cast<std::uint32_t>(i * 0x10305 % 0x1000000));
        return PaletteOf(rgb);
    };
    // A fixed pattern, the same on every run: byte i is i * step modulo 256. With step 37 the
    // bytes go 0, 37, 74 and so on, and byte 7 is 259 - 256 = 3.
    const auto bytes = [](std::size_t n, std::uint8_t step) {
        std::vector<std::uint8_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * step);
        return v;
    };
    struct Seed {
        const char* name;
        BmpFields fields;
    };
    // The length given to bytes() is the row padded to four bytes times the number of rows, so a
    // new size needs a new length. For pal1, 9 pixels of 1 bit take 2 bytes, padded to 4, and 3
    // rows make 12. A negative height means rows stored top down, and its absolute value counts.
    // In pal4-short the first row is 00 11 22 33, so its seventh pixel has index 3, one past the
    // three palette entries.
    std::vector<Seed> seeds = {
        {"pal1", {.width = 9, .height = 3, .bitCount = 1, .palette = palette(2), .pixels = bytes(12, 37)}},
        {"pal2", {.width = 5, .height = 2, .bitCount = 2, .palette = palette(4), .pixels = bytes(8, 29)}},
        {"pal4", {.width = 7, .height = 3, .bitCount = 4, .palette = palette(16), .pixels = bytes(12, 17)}},
        {"pal4-short",
         {.width = 7, .height = 2, .bitCount = 4, .coloursUsed = 3, .palette = palette(3), .pixels = bytes(8, 17)}},
        {"pal8-topdown", {.width = 5, .height = -3, .bitCount = 8, .palette = palette(256), .pixels = bytes(24, 11)}},
        {"pal8-core", {.headerBytes = 12, .width = 3, .height = 2, .bitCount = 8, .pixels = bytes(8, 1)}},
        {"rgb16-555", {.width = 3, .height = 2, .bitCount = 16, .pixels = bytes(16, 23)}},
        {"rgb16-565",
         {.width = 3,
          .height = 2,
          .bitCount = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = bytes(16, 23)}},
        {"rgb24", {.width = 3, .height = 3, .pixels = bytes(36, 7)}},
        {"rgb32", {.width = 2, .height = 2, .bitCount = 32, .pixels = bytes(16, 19)}},
        {"rgb32-bitfields",
         {.width = 2,
          .height = 2,
          .bitCount = 32,
          .compression = 3,
          .masks = {0xFF00, 0xFF0000, 0xFF000000},
          .pixels = bytes(16, 19)}},
        {"rgb32-v4",
         {.headerBytes = 108,
          .width = 2,
          .height = 2,
          .bitCount = 32,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
          .pixels = bytes(16, 13)}},
        {"rgb24-v5-topdown", {.headerBytes = 124, .width = 2, .height = -2, .pixels = bytes(16, 13)}},
        {"rgb24-os2-v2", {.headerBytes = 64, .width = 2, .height = 2, .pixels = bytes(16, 9)}},
        // RLE8: a run, an absolute run, a delta, end of line, end of bitmap.
        {"rle8",
         {.width = 8, .height = 4, .bitCount = 8, .compression = 1, .palette = palette(8), .pixels = {3, 1, 0, 3, 2,
                                                                                                      3, 4, 0, 0, 2,
                                                                                                      1, 1, 2, 5, 0,
                                                                                                      0, 4, 6, 0, 1}}},
        {"rle4",
         {.width = 8,
          .height = 3,
          .bitCount = 4,
          .compression = 2,
          .palette = palette(16),
          .pixels = {5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 1, 3, 0x67, 0, 1}}},
    };
    for (const Seed& s : seeds) Write(folder / (std::string(s.name) + ".bmp"), test::BuildBmp(s.fields));
    // What Save Viewer Image writes.
    Write(folder / "program-24.bmp", EncodeBmp(test::SmoothPicture(5, 3)));
}

void PngSeeds(const fs::path& folder) {
    // Counts up from 1, so each layout is made with a different number and the files stay the same
    // from run to run, as long as the order of the layouts does. At 7 pixels a row, depths of 1, 2
    // or 4 bits take 7, 14 or 28 bits and end inside a byte.
    unsigned seed = 1;
    for (const test::PngLayout& layout : test::AllPngLayouts())
        Write(folder / (test::NameOf(layout) + ".png"), test::MakePng(layout, 7, 5, seed++).file);
    // What Save Viewer Image writes.
    Write(folder / "program-rgb.png", EncodePng(test::SmoothPicture(12, 10)));
}

void SettingsSeeds(const fs::path& folder) {
    // Exactly 57 lines, and the variants below rely on the positions: 0 to 6 hold the numbers 1 to
    // 7 in some order, 7 to 47 hold values, 48 to 56 hold ticks of 0 or 1. Inserting a line means
    // changing the loop bounds too.
    const std::vector<std::string> defaults = {
        "1",    "2",   "3",    "4",   "5",  "6",    "7", "2",    "2",    "-128", "128", "2",   "128", "-128", "2",
        "-200", "100", "3",    "1",   "0",  "6",    "2", "-180", "-80",  "1",    "-20", "128", "1",   "28",   "-100",
        "2",    "12",  "-200", "128", "20", "-100", "2", "1",    "-150", "1",    "85",  "64",  "2",   "-100", "-64",
        "150",  "2",   "50",   "0",   "1",  "0",    "0", "0",    "1",    "1",    "0",   "0",
    };
    // Puts the line end after the last line as well, so more text can be appended directly, as
    // named-lines.onx does.
    const auto join = [](const std::vector<std::string>& lines, const std::string& end) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        return text;
    };
    Write(folder / "defaults.onx", join(defaults, "\r\n"));
    Write(folder / "defaults-lf.onx", join(defaults, "\n"));
    std::vector<std::string> all = defaults;
    for (std::size_t i = 48; i < 57; ++i) all[i] = "1";  // every effect ticked
    Write(folder / "every-effect.onx", join(all, "\r\n"));
    // Turns 1 to 7 into 7 to 1. It starts from the ticked copy, as do the files after it, so that
    // no effect is left unticked.
    std::vector<std::string> reversed = all;
    for (std::size_t i = 0; i < 7; ++i) reversed[i] = std::to_string(7 - i);
    Write(folder / "order-reversed.onx", join(reversed, "\r\n"));
    std::vector<std::string> extremes = all;
    for (std::size_t i = 7; i < 48; ++i) extremes[i] = i % 2 ? "2147483647" : "-2147483648";
    Write(folder / "extremes.onx", join(extremes, "\r\n"));
    std::vector<std::string> zeros = all;
    for (std::size_t i = 7; i < 48; ++i) zeros[i] = "0";
    Write(folder / "zeros.onx", join(zeros, "\r\n"));
    // The extra lines follow the 57 fixed ones and take each shape once: a name with a value,
    // another name, an empty name, no equals sign at all, and an empty value.
    Write(folder / "named-lines.onx",
          join(all, "\r\n") + "mask=waves.mask.png\r\nunknown=1\r\n=x\r\nno name\r\nmask=\r\n");
    // Ten lines instead of 57, with repeated, odd and empty numbers, a leading blank and zero, and
    // signs. Ctrl+Z cuts the text right after -0, before any line end. The literal is split there
    // because a hex escape takes every hex digit that follows: joined, it would read as \x1a1.
    Write(folder / "short-and-eof.onx",
          "3\r\n3\r\n3\r\n9\r\n0\r\nx\r\n\r\n 07\r\n+5\r\n-0\x1a"
          "1\r\n");
}

void ProjectSeeds(const fs::path& folder) {
    Project project;
    // All 57 fixed lines must come before the named line pushed next. The values just run through
    // 0 to 8 again and again.
    for (int i = 0; i < 57; ++i) project.settings.push_back(std::to_string(i % 9));
    project.settings.push_back("smooth=1");
    project.viewer = test::SmoothPicture(6, 4);
    project.buffer = test::SmoothPicture(3, 5);
    Write(folder / "no-mask.ondulix", EncodeProject(project));
    // Set between the two writes, so the first file is encoded while the project still has no
    // mask. The mask is smaller than the viewer picture.
    project.mask = GreyPicture(4, 3, 128);
    Write(folder / "mask.ondulix", EncodeProject(project));
}

// Windows of 256 bytes every 16 bytes of the references: a shared run of 272
// bytes holds one of them whole.
int DropCopies(const fs::path& references, const fs::path& corpus) {
    // Why 272 is enough: from any start, the next multiple of 16 is at most 15 bytes on, and 15 +
    // 256 = 271. A run from byte 5 to 277 of a reference holds the window from 16 to 272. A
    // shorter run is found too if it holds a whole window.
    constexpr std::size_t kWindow = 256, kStep = 16;
    // Owns the bytes that the windows point into, so it must be filled before the first view is
    // taken and must stay unchanged while the set is in use.
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(references))
        if (entry.is_regular_file()) texts.push_back(ReadAll(entry.path()));
    // Views are hashed and compared by content, so equal windows take one entry and no bytes are
    // copied.
    std::unordered_set<std::string_view> windows;
    // The bound is written as a sum because size() - kWindow would wrap round for a file under 256
    // bytes. The string_view comes before substr: substr on the string itself would return a
    // temporary, and the stored view would dangle.
    for (const std::string& text : texts)
        for (std::size_t i = 0; i + kWindow <= text.size(); i += kStep)
            windows.insert(std::string_view(text).substr(i, kWindow));
    int dropped = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = ReadAll(entry.path());
        // Moves one byte at a time, unlike the references, since the copied run may sit at any
        // offset in a corpus file.
        for (std::size_t i = 0; i + kWindow <= text.size(); ++i) {
            if (windows.contains(std::string_view(text).substr(i, kWindow))) {
                // The break must follow: the file is gone, and further matches in the text would
                // remove and count it again.
                fs::remove(entry.path());
                ++dropped;
                break;
            }
        }
    }
    std::printf("%d inputs dropped that hold runs of %s\n", dropped, references.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Tested first, because the check below accepts one argument only and would answer this mode
    // with the usage line.
    if (argc == 4 && std::string_view(argv[1]) == "--drop-copies") return DropCopies(argv[2], argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // An output stream does not create folders, so they must exist before the first write. Folders
    // that are already there are no error, so the tool can run again into the same place.
    for (const char* kind : {"bmp", "jpeg", "png", "settings", "project"}) fs::create_directories(out / kind);
    BmpSeeds(out / "bmp");
    JpegSeeds(out / "jpeg");
    PngSeeds(out / "png");
    SettingsSeeds(out / "settings");
    ProjectSeeds(out / "project");
    return 0;
}
