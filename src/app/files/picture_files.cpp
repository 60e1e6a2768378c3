/*
 * Reads and writes whole picture files, the extension of the path choosing the codec. Loading
 * settles the kind first, so a name of no picture kind fails before the file is opened; then all
 * the bytes are read and handed to one decoder. Saving encodes the complete file in memory before
 * WriteFileAtomically is called, so a failing encoder leaves the disk alone. Masks go the same
 * way, with a PNG's alpha tried before brightness.
 */
#include "app/files/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/files/atomic_file.h"
#include "app/files/bmp_codec.h"
#include "app/files/file_error.h"
#include "app/files/file_kinds.h"
#include "app/files/jpeg_codec.h"
#include "app/files/picture_limits.h"
#include "app/files/png_codec.h"
#include "app/files/posix_file.h"

namespace ondulix {
namespace {

// The largest file read into memory: a 32-bit BMP of the largest picture,
// with room to spare for headers and trailing data.
constexpr std::uint64_t kMaxPictureFileBytes =
    std::uint64_t{4} * kMaxPictureSide * kMaxPictureSide + (std::uint64_t{64} << 20);

// The last element of the path: the file's own name, without its folders.
std::string NameOf(const std::string& path) {
    // "/tmp/a.png" gives "a.png"; a path that ends in a slash gives an empty name.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The number comes by value, so errno is read before the calls that build the message can change
// it.
[[noreturn]] void CannotOpen(const std::string& path, int errorNumber) {
    throw FileError("Cannot open file \"" + FullFileName(path) + "\". " + SystemReason(errorNumber));
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const char* what) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever;
    // for a regular file it changes nothing.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) CannotOpen(path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) CannotOpen(path, errno);
    // Opening a directory for reading succeeds, so it has to be turned away here, with the reason
    // the system itself uses.
    if (S_ISDIR(info.st_mode)) CannotOpen(path, EISDIR);

    std::vector<std::uint8_t> bytes;
    // The size is only a hint that saves reallocations. A pipe has none and a file may grow while
    // it is read, so the limit is enforced below, on the bytes that really arrive.
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= kMaxPictureFileBytes)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.Get(), chunk, sizeof chunk);
        if (n < 0) {
            // A signal came before any data did: nothing is lost, and the read is repeated.
            if (errno == EINTR) continue;
            CannotOpen(path, errno);
        }
        if (n == 0) break;
        // Tested before the chunk is added, so bytes never grows past the limit of 1,140,850,688
        // (1 GiB and 64 MiB); a file of exactly that size still passes.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxPictureFileBytes)
            throw PictureError("The file \"" + FullFileName(path) + "\" is too large to be opened as " + what);
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

namespace {

FastDIB DecodePicture(PictureKind kind, const std::vector<std::uint8_t>& bytes) {
    switch (kind) {
        case PictureKind::Jpeg:
            return DecodeJpeg(bytes);
        case PictureKind::Png:
            return DecodePng(bytes);
        case PictureKind::Bmp:
            break;
    }
    return DecodeBmp(bytes);
}

}  // namespace

PictureKind PictureKindOf(const std::string& path) {
    switch (FileKindOf(path)) {
        case FileKind::Jpeg:
            return PictureKind::Jpeg;
        case FileKind::Bmp:
            return PictureKind::Bmp;
        case FileKind::Png:
            return PictureKind::Png;
        // Every other kind of file, known or not, fails; the extension is now needed only to
        // choose the message.
        default:
            break;
    }
    const std::string extension = FileExtension(path);
    if (extension.empty()) throw PictureError(kNoPictureExtension);
    throw PictureError("Unknown picture file extension (." + extension + ")");
}

FastDIB LoadPictureFile(const std::string& path) {
    const PictureKind kind = PictureKindOf(path);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    try {
        return DecodePicture(kind, bytes);
    } catch (const PictureDataError& e) {
        // The readers see bytes only. The name tells which of several files
        // is at fault (ondulix-render reads two) and that the file, not the
        // program, is damaged.
        throw PictureDataError(std::string(e.what()) + " in \"" + NameOf(path) + "\"");
    }
}

GreyPicture MaskFromBrightness(const FastDIB& picture) {
    GreyPicture mask(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* in = picture.Row(y);
        std::uint8_t* out = mask.Row(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t blue = in[3 * x];
            const std::uint32_t green = in[3 * x + 1];
            const std::uint32_t red = in[3 * x + 2];
            // The weights add up to 256, so the shift by 8 divides by their sum, and 128 makes it
            // round to nearest. White gives (65280 + 128) >> 8 = 255, so the cast cannot wrap;
            // pure red gives (19635 + 128) >> 8 = 77.
            out[x] = static_cast<std::uint8_t>((red * 77 + green * 150 + blue * 29 + 128) >> 8);
        }
    }
    return mask;
}

GreyPicture LoadMaskFile(const std::string& path) {
    const PictureKind kind = PictureKindOf(path);
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    try {
        if (kind == PictureKind::Png) {
            // An empty result means a PNG without transparency, whose bytes are then decoded a
            // second time, for their colours. The move takes the picture out of the optional
            // instead of copying it.
            if (std::optional<GreyPicture> alpha = DecodePngAlpha(bytes)) return std::move(*alpha);
        }
        return MaskFromBrightness(DecodePicture(kind, bytes));
    } catch (const PictureDataError& e) {
        throw PictureDataError(std::string(e.what()) + " in \"" + NameOf(path) + "\"");
    }
}

void SaveMaskFile(const std::string& path, const GreyPicture& mask) {
    // Asks FileKindOf rather than PictureKindOf, so that .bmp, an unknown extension and none at
    // all get the same message.
    if (FileKindOf(path) != FileKind::Png) throw PictureError(kMaskIsPng);
    WriteFileAtomically(path, EncodeGreyPng(mask));
}

void SavePictureFile(const std::string& path, const FastDIB& picture, int quality) {
    const PictureKind kind = PictureKindOf(path);
    // Only JPEG uses quality; for the other two kinds it has no effect.
    const std::vector<std::uint8_t> bytes = kind == PictureKind::Jpeg  ? EncodeJpeg(picture, quality)
                                            : kind == PictureKind::Png ? EncodePng(picture)
                                                                       : EncodeBmp(picture);
    WriteFileAtomically(path, bytes);
}

}  // namespace ondulix
