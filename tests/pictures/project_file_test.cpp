// The project file: what goes in comes back exactly, the archive is laid out
// as file-type sniffers expect it, anything that is not a whole project is
// refused with its name and reason, and a failed save keeps the old file.
#include <zip.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/files/atomic_file.h"
#include "app/files/project_file.h"
#include "test_files.h"

namespace ondulix {
namespace {

FastDIB Pattern(int width, int height, int seed) {
    FastDIB picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.WritePixel(y, x, static_cast<std::uint32_t>((x * 37 + y * 101 + seed * 7919) * 2654435761u) & 0xFFFFFF);
    return picture;
}

bool SamePixels(const FastDIB& a, const FastDIB& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (!(a.ReadPixel(y, x) == b.ReadPixel(y, x))) return false;
    return true;
}

Project Sample(bool withMask) {
    Project project;
    for (int i = 0; i < 57; ++i) project.settings.push_back(std::to_string(i * 3 - 20));
    project.settings.push_back("smooth=1");
    project.settings.push_back("future=\xE9t\xE9");  // a name this version does not know, 8-bit text
    project.viewer = Pattern(301, 17, 1);
    project.buffer = Pattern(5, 400, 2);
    if (withMask) {
        project.mask = GreyPicture(33, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 33; ++x) project.mask.Row(y)[x] = static_cast<std::uint8_t>(x * 8 + y);
    }
    return project;
}

// An archive made here, entry by entry, for the files other tools (or damage)
// could give.
std::vector<std::uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_keep(target);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), source, 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    zip_source_open(target);
    std::vector<std::uint8_t> out(stat.size);
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(ProjectFile, WhatIsSavedComesBackExactly) {
    for (const bool withMask : {true, false}) {
        SCOPED_TRACE(withMask ? "with a mask" : "without a mask");
        const Project saved = Sample(withMask);
        test::TempFolder folder;
        const std::string path = folder.File("lake.ondulix");
        SaveProjectFile(path, saved);
        const Project loaded = LoadProjectFile(path);
        EXPECT_EQ(loaded.settings, saved.settings);
        EXPECT_TRUE(SamePixels(loaded.viewer, saved.viewer));
        EXPECT_TRUE(SamePixels(loaded.buffer, saved.buffer));
        EXPECT_EQ(loaded.mask.Empty(), !withMask);
        if (withMask) {
            ASSERT_EQ(loaded.mask.Width(), saved.mask.Width());
            ASSERT_EQ(loaded.mask.Height(), saved.mask.Height());
            for (int y = 0; y < saved.mask.Height(); ++y)
                for (int x = 0; x < saved.mask.Width(); ++x) EXPECT_EQ(loaded.mask.At(y, x), saved.mask.At(y, x));
        }
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"lake.ondulix"});
    }
}

TEST(ProjectFile, LaidOutForSniffersAndFileManagers) {
    const std::vector<std::uint8_t> bytes = EncodeProject(Sample(true));
    // The file-type rule (and OpenRaster's): a local header at 0 whose name
    // "mimetype" at 30 is followed by the type itself, stored.
    ASSERT_GT(bytes.size(), 80u);
    EXPECT_EQ(Text({bytes.begin(), bytes.begin() + 4}), "PK\x03\x04");
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 0) << "the mimetype entry is stored, not deflated";
    EXPECT_EQ(Text({bytes.begin() + 30, bytes.begin() + 30 + 8 + 29}), "mimetypeapplication/x-ondulix-project");

    // The thumbnail is a PNG of the Viewer picture within 256 x 256, with its
    // proportions.
    const std::vector<std::uint8_t> thumbnail = ProjectThumbnailPng(bytes, "t.ondulix");
    ASSERT_GT(thumbnail.size(), 24u);
    EXPECT_EQ(Text({thumbnail.begin() + 1, thumbnail.begin() + 4}), "PNG");
    auto BigEndian = [&](std::size_t at) {
        return thumbnail[at] << 24 | thumbnail[at + 1] << 16 | thumbnail[at + 2] << 8 | thumbnail[at + 3];
    };
    EXPECT_EQ(BigEndian(16), 256);                    // 301 x 17 ...
    EXPECT_EQ(BigEndian(20), (17 * 256 + 150) / 301);  // ... keeps its shape
}

TEST(ProjectFile, ThumbnailAveragesWhatEachPixelCovers) {
    // 4 x 2 blocks of one colour each: halved, every block becomes one pixel.
    FastDIB picture(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) picture.WritePixel(y, x, static_cast<std::uint32_t>((x / 2 + 4 * (y / 2)) * 0x0A0B0C));
    const FastDIB half = Thumbnail(picture, 4);
    ASSERT_EQ(half.Width(), 4);
    ASSERT_EQ(half.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(half.ReadPixel(y, x), picture.ReadPixel(2 * y, 2 * x)) << x << "," << y;
    // A two-pixel picture averages to the rounded middle.
    FastDIB pair(2, 1);
    pair.WritePixel(0, 0, 0x000000);
    pair.WritePixel(0, 1, 0x030303);
    EXPECT_EQ(Thumbnail(pair, 1).Row(0)[0], 2);  // (0 + 3 + 1) / 2
    // A picture that fits is kept as it is.
    EXPECT_TRUE(SamePixels(Thumbnail(picture, 8), picture));
}

TEST(ProjectFile, AnythingButAWholeProjectIsRefusedWithItsReason) {
    const std::vector<std::uint8_t> good = EncodeProject(Sample(true));
    const std::string mime = kProjectMimeType;
    const std::string settings(57 * 3, '\n');
    const std::string viewer = Text(EncodeProject(Sample(false)));  // any bytes that are no PNG
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // A byte inside the Viewer's pixels (its PNG is stored as it is, and its
    // data is the first IDAT of the file): the CRC no longer matches.
    std::vector<std::uint8_t> flipped = good;
    const std::string text = Text(good);
    flipped[text.find("IDAT") + 20] ^= 0x40;
    const std::vector<Case> cases = {
        {"empty", {}, "\"p.ondulix\" is not an Ondulix project file"},
        {"text", test::BytesOf("57 lines of settings\r\n"), "\"p.ondulix\" is not an Ondulix project file"},
        {"another zip", MakeZip({{"stack.xml", "<image/>"}}), "\"p.ondulix\" is not an Ondulix project file"},
        {"another type", MakeZip({{"mimetype", "image/openraster"}}), "\"p.ondulix\" is not an Ondulix project file"},
        {"type not first", MakeZip({{"settings.onx", settings}, {"mimetype", mime}}),
         "\"p.ondulix\" is not an Ondulix project file"},
        {"no settings", MakeZip({{"mimetype", mime}}), "The project file \"p.ondulix\" has no settings.onx"},
        {"settings not text", MakeZip({{"mimetype", mime}, {"settings.onx", std::string("1\0 2", 4)}}),
         "The project file \"p.ondulix\" is damaged (settings.onx is not text)"},
        {"no viewer", MakeZip({{"mimetype", mime}, {"settings.onx", settings}}),
         "The project file \"p.ondulix\" has no viewer.png"},
        {"viewer no PNG", MakeZip({{"mimetype", mime}, {"settings.onx", settings}, {"viewer.png", "GIF89a"}}),
         "PNG image is not valid"},
        {"cut short", cut, "The project file \"p.ondulix\" is damaged ("},
        {"a byte changed", flipped, "The project file \"p.ondulix\" is damaged ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DecodeProject(c.bytes, "p.ondulix");
            ADD_FAILURE() << "loaded";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("p.ondulix"), std::string::npos) << e.what();
        }
    }
}

TEST(ProjectFile, PicturesInsideHoldTheLimits) {
    const std::vector<std::uint8_t> bytes = EncodeProject(Sample(false));
    EXPECT_THROW(DecodeProject(bytes, "p.ondulix", PictureLimits{64, std::uint64_t{1} << 20}), PictureError);
}

TEST(ProjectFile, AFailedSaveKeepsTheOldFile) {
    test::TempFolder folder;
    const std::string path = folder.File("p.ondulix");
    SaveProjectFile(path, Sample(false));
    const std::vector<std::uint8_t> before = test::ReadBytes(path);
    SetWriteFaultForTesting(WriteFault{1000, ENOSPC});
    EXPECT_THROW(SaveProjectFile(path, Sample(true)), AtomicWriteError);
    SetWriteFaultForTesting(std::nullopt);
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ondulix"});
}

}  // namespace
}  // namespace ondulix
