// Picture files on disk: the kind by the extension, and the errors of files
// that cannot be opened or created.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cstdio>  // jpeglib.h needs FILE
#include <filesystem>
#include <tuple>

#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "app/files/atomic_file.h"
#include "app/files/file_error.h"
#include "app/files/picture_files.h"
#include "app/files/png_codec.h"
#include "jpeg_maker.h"
#include "test_files.h"

namespace ondulix {
namespace {

// Runs the action and returns the text of the FileError it throws. Any other exception passes
// through and fails the test, and an action that succeeds gives a text that matches no expected
// message.
std::string MessageOf(auto&& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.what();
    }
    return "(no error)";
}

const char kNoExtension[] = "The file name has no picture extension (.png, .jpg, .jpeg or .bmp)";

TEST(PictureFiles, KindComesFromTheExtensionInAnyCase) {
    // Only the last extension of the last path element counts, so "/x.bmp/a.b.jpg" is a JPEG. A
    // name that is nothing but an extension, such as ".bmp", has a kind too, although
    // std::filesystem::path::extension would give an empty string for it.
    const std::vector<std::pair<std::string, PictureKind>> kinds = {
        {"a.jpg", PictureKind::Jpeg},         {"a.JPG", PictureKind::Jpeg},  {"/x/a.jpeg", PictureKind::Jpeg},
        {"a.JPEG", PictureKind::Jpeg},        {"a.Jpeg", PictureKind::Jpeg}, {"a.bmp", PictureKind::Bmp},
        {"a.Bmp", PictureKind::Bmp},          {"a.BMP", PictureKind::Bmp},   {"/x.bmp/a.b.jpg", PictureKind::Jpeg},
        {"/pictures/.bmp", PictureKind::Bmp}, {"a.png", PictureKind::Png},   {"a.PNG", PictureKind::Png},
        {"a.Png", PictureKind::Png},
    };
    for (const auto& [name, kind] : kinds) EXPECT_EQ(PictureKindOf(name), kind) << name;

    // The message repeats the extension as it was typed, capitals included. A dot with nothing
    // after it, or a dot in a folder's name, counts as no extension.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"a.gif", "Unknown picture file extension (.gif)"},
        {"a.TIFF", "Unknown picture file extension (.TIFF)"},
        {"a.jpg.gz", "Unknown picture file extension (.gz)"},
        {"a", kNoExtension},
        {"a.", kNoExtension},
        {"/pictures.jpg/a", kNoExtension},
    };
    // clang 14 cannot capture a structured binding; the init-capture names it.
    for (const auto& [name, message] : refused)
        EXPECT_EQ(MessageOf([&n = name] { PictureKindOf(n); }), message) << name;
}

class PictureFilesOnDisk : public ::testing::Test {
protected:
    test::TempFolder folder_;
    // 37 pixels take 111 bytes, which is not a multiple of four, so the rows carry a padding byte.
    FastDIB picture_ = test::SmoothPicture(37, 21);
};

TEST_F(PictureFilesOnDisk, SavedPicturesLoadBack) {
    for (const std::string name : {"frame.bmp", "frame.Bmp", "frame.JPG", "frame.jpeg", "frame.png", "frame.PNG"}) {
        SCOPED_TRACE(name);
        SavePictureFile(folder_.File(name), picture_);
        const FastDIB loaded = LoadPictureFile(folder_.File(name));
        ASSERT_EQ(loaded.Width(), 37);
        ASSERT_EQ(loaded.Height(), 21);
        const std::vector<std::uint8_t> bytes = test::ReadBytes(folder_.File(name));
        // The kind is read from the first bytes of the file, 0xFF 0xD8 for JPEG and 0x89 'P' for
        // PNG, so that a picture saved in the wrong format under the right name is noticed.
        const bool jpeg = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        const bool png = bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P';
        // Of these names only the JPEG ones contain a j in either case, and "frame" has none.
        EXPECT_EQ(jpeg, name.find('j') != std::string::npos || name.find('J') != std::string::npos);
        EXPECT_EQ(png, name.ends_with("png") || name.ends_with("PNG"));
        // JPEG is lossy, so only its size is checked. BMP and PNG must give back each row exactly;
        // the comparison stops at 37 * 3 bytes and leaves the padding out.
        if (!jpeg) {
            for (int r = 0; r < 21; ++r)
                EXPECT_EQ(std::memcmp(loaded.Row(r), picture_.Row(r), 37 * 3), 0) << "row " << r;
        }
    }
}

TEST_F(PictureFilesOnDisk, SavingUnderANameOfNoPictureKindWritesNothing) {
    EXPECT_EQ(MessageOf([&] { SavePictureFile(folder_.File("frame.gif"), picture_); }),
              "Unknown picture file extension (.gif)");
    EXPECT_EQ(MessageOf([&] { SavePictureFile(folder_.File("frame"), picture_); }), kNoExtension);
    // The refusal must come before anything is created, or an empty or partial file would be left
    // here.
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(PictureFilesOnDisk, FilesThatCannotBeOpenedOrCreatedSayWhy) {
    const std::string missing = folder_.File("missing.bmp");
    EXPECT_EQ(MessageOf([&] { LoadPictureFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");

    // The folder has a valid picture extension, so the name alone cannot be the reason for the
    // refusal.
    std::filesystem::create_directory(folder_.Path() / "folder.jpg");
    EXPECT_EQ(MessageOf([&] { LoadPictureFile(folder_.File("folder.jpg")); }),
              "Cannot open file \"" + folder_.File("folder.jpg") + "\". Is a directory");

    const std::string noFolder = folder_.File("no-such-folder/frame.jpg");
    EXPECT_EQ(MessageOf([&] { SavePictureFile(noFolder, picture_); }),
              "Cannot create file \"" + noFolder + "\". No such file or directory");
}

TEST_F(PictureFilesOnDisk, ARelativeNameIsShownInFull) {
    // The current folder belongs to the whole process. MessageOf catches the FileError, so the old
    // folder is restored before the check and later tests do not run in a folder that is gone.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    const std::string message = MessageOf([] { LoadPictureFile("missing.jpg"); });
    std::filesystem::current_path(before);
    EXPECT_EQ(message, "Cannot open file \"" + folder_.File("missing.jpg") + "\". No such file or directory");
}

// The reader's words, the library's text in them, and the name of the file:
// the last element of the path, as the user sees it in a dialog.
TEST_F(PictureFilesOnDisk, DamagedFilesGiveTheReadersMessagesAndTheirNames) {
    // The text begins with "BM", the signature of a bitmap, but no valid header follows it. The
    // same two letters are the 0x42 0x4d in the JPEG message.
    const std::vector<std::uint8_t> notAPicture =
        test::BytesOf("BM not really a bitmap, nor any other kind of picture file");
    const std::vector<std::uint8_t> jpeg = test::MakeJpeg({}, picture_);
    const std::vector<std::uint8_t> png = EncodePng(picture_);
    const auto firstHalf = [](const std::vector<std::uint8_t>& file) {
        return std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    };
    std::filesystem::create_directory(folder_.Path() / "photos");
    // The numbers come from the enum in jerror.h, so the expected text follows the libjpeg the
    // test is built with.
    const std::string jpegError = "JPEG error #" + std::to_string(JERR_NO_SOI);
    // To libjpeg a premature end is only a warning, after which it would fill in the rest and go
    // on; the reader is expected to report it as an error.
    const std::string jpegCut = "JPEG error #" + std::to_string(JWRN_JPEG_EOF);
    const std::vector<std::tuple<std::string, std::vector<std::uint8_t>, std::string>> files = {
        {"damaged.bmp", notAPicture, "Bitmap image is not valid in \"damaged.bmp\""},
        {"damaged.jpg", notAPicture, jpegError + " (Not a JPEG file: starts with 0x42 0x4d) in \"damaged.jpg\""},
        {"photos/cut.JPG", firstHalf(jpeg), jpegCut + " (Premature end of JPEG file) in \"cut.JPG\""},
        {"damaged.png", notAPicture, "PNG image is not valid (not a PNG file) in \"damaged.png\""},
        {"photos/cut.png", firstHalf(png), "PNG image is not valid (end of stream) in \"cut.png\""},
    };
    for (const auto& [name, bytes, message] : files) {
        test::WriteBytes(folder_.File(name), bytes);
        EXPECT_EQ(MessageOf([&n = name, this] { LoadPictureFile(folder_.File(n)); }), message) << name;
    }
}

// A named pipe with no writer reads as an empty file instead of waiting for one.
TEST_F(PictureFilesOnDisk, ANamedPipeDoesNotWaitForAWriter) {
    // An ordinary blocking open for reading waits until a writer appears, so a reader that used
    // one would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(folder_.File("pipe.bmp").c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_EQ(MessageOf([&] { LoadPictureFile(folder_.File("pipe.bmp")); }),
              "Bitmap image is not valid in \"pipe.bmp\"");
}

TEST_F(PictureFilesOnDisk, AFailedSaveKeepsTheOldPicture) {
    const std::string name = folder_.File("frame.bmp");
    SavePictureFile(name, picture_);
    const std::vector<std::uint8_t> before = test::ReadBytes(name);

    // The fault is set after the first save, so the old picture is complete on disk, and cleared
    // right after the second, before any check, so that it cannot reach later saves. ENOSPC is
    // what gives "No space left on device" in the message.
    SetWriteFaultForTesting(WriteFault{100, ENOSPC});
    const std::string message = MessageOf([&] { SavePictureFile(name, test::SmoothPicture(80, 80)); });
    SetWriteFaultForTesting(std::nullopt);

    // The file was made; writing into it failed.
    EXPECT_EQ(message, "Cannot write file \"" + name + "\". No space left on device");
    EXPECT_EQ(test::ReadBytes(name), before);
    // No temporary file may stay behind beside the old picture.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"frame.bmp"});
}

}  // namespace
}  // namespace ondulix
