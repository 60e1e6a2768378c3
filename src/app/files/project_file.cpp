#include "app/files/project_file.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "app/files/atomic_file.h"
#include "app/files/picture_files.h"
#include "app/files/png_codec.h"

namespace ondulix {
namespace {

constexpr char kMimeEntry[] = "mimetype";
constexpr char kSettingsEntry[] = "settings.onx";
constexpr char kViewerEntry[] = "viewer.png";
constexpr char kBufferEntry[] = "buffer.png";
constexpr char kMaskEntry[] = "mask.png";
constexpr char kThumbnailEntry[] = "Thumbnails/thumbnail.png";

// No entry of a project is read past this: a picture PNG of the largest
// picture compresses to far less, and a crafted archive that announces more
// must not fill the memory.
constexpr zip_uint64_t kMaxEntryBytes = zip_uint64_t{1} << 30;

struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// --- Writing -----------------------------------------------------------------

[[noreturn]] void CannotWrite(zip_error_t* error) {
    throw PictureError(std::string("The project file cannot be written (") + zip_error_strerror(error) + ")");
}

// Adds bytes as an entry, stored as they are (PNGs are compressed already)
// or deflated. The archive copies nothing: bytes must outlive zip_close.
void AddEntry(zip_t* archive, const char* name, std::span<const std::uint8_t> bytes, bool deflate) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr) CannotWrite(zip_get_error(archive));
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        CannotWrite(zip_get_error(archive));
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0) != 0)
        CannotWrite(zip_get_error(archive));
}

std::vector<std::uint8_t> SettingsText(const SettingsLines& lines) {
    std::vector<std::uint8_t> text;
    for (const std::string& line : lines) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back('\r');
        text.push_back('\n');
    }
    return text;
}

// --- Reading -----------------------------------------------------------------

// Whether the bytes begin as EncodeProject's do: a local header whose entry
// "mimetype" holds the project type, stored.
bool BeginsAsProject(std::span<const std::uint8_t> bytes) {
    const std::string expected = std::string("mimetype") + kProjectMimeType;
    if (bytes.size() < 30 + expected.size()) return false;
    return std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0 &&
           std::memcmp(bytes.data() + 30, expected.data(), expected.size()) == 0;
}

class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, const std::string& name) : name_(name) {
        zip_error_t error;
        zip_error_init(&error);
        source_.reset(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
        if (!source_) {
            const std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            Damaged(reason);
        }
        // Whole-archive checks (ZIP_CHECKCONS) would refuse archives that
        // other tools write with harmless quirks; each entry's CRC is checked
        // as it is read instead.
        archive_.reset(zip_open_from_source(source_.get(), ZIP_RDONLY, &error));
        if (!archive_) {
            const int code = zip_error_code_zip(&error);
            const std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            // A file of ours whose end is lost (a copy cut short) still
            // begins as every project does: say it is damaged, not foreign.
            if (code == ZIP_ER_NOZIP && !BeginsAsProject(bytes)) NotProject();
            Damaged(code == ZIP_ER_NOZIP ? "its end is missing" : reason);
        }
        // The archive now holds the source and frees it with itself.
        zip_source_keep(source_.get());
        zip_error_fini(&error);

        // Like OpenRaster's, the first entry names the kind of file, so a zip
        // of anything else is told apart before any picture is decoded.
        const std::optional<std::vector<std::uint8_t>> mime = Entry(kMimeEntry, 256);
        if (!mime || zip_name_locate(archive_.get(), kMimeEntry, 0) != 0 ||
            std::string_view(reinterpret_cast<const char*>(mime->data()), mime->size()) != kProjectMimeType)
            NotProject();
    }

    // The entry's bytes, or nothing when the archive has no such entry.
    std::optional<std::vector<std::uint8_t>> Entry(const char* entry, zip_uint64_t maxBytes = kMaxEntryBytes) {
        const zip_int64_t index = zip_name_locate(archive_.get(), entry, 0);
        if (index < 0) return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0)
            Damaged(zip_strerror(archive_.get()));
        if (stat.size > maxBytes) Damaged(std::string(entry) + " is too large");
        std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) Damaged(zip_strerror(archive_.get()));
        // The size is the archive's word only: memory grows with what the
        // entry really holds, so a header that announces a gigabyte in a
        // small file costs nothing.
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
            if (n < 0) Damaged(std::string(entry) + ": " + zip_file_strerror(file.get()));
            if (n == 0) break;
            if (bytes.size() + static_cast<std::size_t>(n) > stat.size) Damaged(std::string(entry) + " is longer than its header says");
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        if (bytes.size() != stat.size) Damaged(std::string(entry) + " is cut short");
        return bytes;
    }

    std::vector<std::uint8_t> Required(const char* entry, zip_uint64_t maxBytes = kMaxEntryBytes) {
        std::optional<std::vector<std::uint8_t>> bytes = Entry(entry, maxBytes);
        if (!bytes) throw ProjectError("The project file \"" + name_ + "\" has no " + entry);
        return std::move(*bytes);
    }

    // Decodes a picture entry, naming it in the decoder's message.
    template <typename Decode>
    auto Picture(const char* entry, const std::vector<std::uint8_t>& bytes, Decode decode) {
        try {
            return decode(bytes);
        } catch (const PictureDataError& e) {
            throw PictureDataError(std::string(e.what()) + " in \"" + name_ + "\" (" + entry + ")");
        }
    }

    [[noreturn]] void Damaged(const std::string& reason) const {
        throw ProjectError("The project file \"" + name_ + "\" is damaged (" + reason + ")");
    }
    [[noreturn]] void NotProject() const { throw ProjectError("\"" + name_ + "\" is not an Ondulix project file"); }

private:
    std::string name_;
    Source source_;
    Archive archive_;
};

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FastDIB Thumbnail(const FastDIB& picture, int side) {
    const int width = picture.Width(), height = picture.Height();
    FastDIB thumbnail;
    if (width <= side && height <= side) {
        thumbnail.CopyFrom(picture);
        return thumbnail;
    }
    // The longer side becomes `side`, the other keeps the proportion.
    const int outWidth = width >= height ? side : std::max(1, static_cast<int>((std::int64_t{width} * side + height / 2) / height));
    const int outHeight = width >= height ? std::max(1, static_cast<int>((std::int64_t{height} * side + width / 2) / width)) : side;
    thumbnail.Resize(outWidth, outHeight);
    for (int ty = 0; ty < outHeight; ++ty) {
        const int y0 = static_cast<int>(std::int64_t{ty} * height / outHeight);
        const int y1 = std::max(y0 + 1, static_cast<int>(std::int64_t{ty + 1} * height / outHeight));
        std::uint8_t* out = thumbnail.Row(ty);
        for (int tx = 0; tx < outWidth; ++tx) {
            const int x0 = static_cast<int>(std::int64_t{tx} * width / outWidth);
            const int x1 = std::max(x0 + 1, static_cast<int>(std::int64_t{tx + 1} * width / outWidth));
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* in = picture.Row(y);
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += in[3 * x + c];
            }
            const std::uint64_t count = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            for (int c = 0; c < 3; ++c) out[3 * tx + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return thumbnail;
}

std::vector<std::uint8_t> EncodeProject(const Project& project) {
    // Every entry's bytes are made first: the archive only points at them.
    const std::string mime = kProjectMimeType;
    const std::vector<std::uint8_t> settings = SettingsText(project.settings);
    const std::vector<std::uint8_t> viewer = EncodePng(project.viewer);
    const std::vector<std::uint8_t> buffer = EncodePng(project.buffer);
    const std::vector<std::uint8_t> mask = project.mask.Empty() ? std::vector<std::uint8_t>{} : EncodeGreyPng(project.mask);
    const std::vector<std::uint8_t> thumbnail = EncodePng(Thumbnail(project.viewer, kProjectThumbnailSide));

    zip_error_t error;
    zip_error_init(&error);
    Source target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) CannotWrite(&error);
    zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (archive == nullptr) CannotWrite(&error);
    zip_source_keep(target.get());  // kept past zip_close, to read the bytes back
    try {
        AddEntry(archive, kMimeEntry, {reinterpret_cast<const std::uint8_t*>(mime.data()), mime.size()}, false);
        AddEntry(archive, kSettingsEntry, settings, true);
        AddEntry(archive, kViewerEntry, viewer, false);
        AddEntry(archive, kBufferEntry, buffer, false);
        if (!mask.empty()) AddEntry(archive, kMaskEntry, mask, false);
        AddEntry(archive, kThumbnailEntry, thumbnail, false);
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    if (zip_close(archive) != 0) {
        zip_error_t* closeError = zip_get_error(archive);
        const std::string reason = zip_error_strerror(closeError);
        zip_discard(archive);
        throw PictureError("The project file cannot be written (" + reason + ")");
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0)
        CannotWrite(zip_source_error(target.get()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
    const zip_int64_t n = zip_source_read(target.get(), bytes.data(), bytes.size());
    zip_source_close(target.get());
    if (n < 0 || static_cast<zip_uint64_t>(n) != stat.size) CannotWrite(zip_source_error(target.get()));
    return bytes;
}

Project DecodeProject(std::span<const std::uint8_t> bytes, const std::string& name, const PictureLimits& limits) {
    Reader reader(bytes, name);
    Project project;
    const std::vector<std::uint8_t> settings = reader.Required(kSettingsEntry, kMaxSettingsTextBytes);
    if (std::find(settings.begin(), settings.end(), std::uint8_t{0}) != settings.end())
        reader.Damaged(std::string(kSettingsEntry) + " is not text");
    project.settings = ParseSettingsLines(settings);
    project.viewer = reader.Picture(kViewerEntry, reader.Required(kViewerEntry),
                                    [&](const auto& png) { return DecodePng(png, limits); });
    project.buffer = reader.Picture(kBufferEntry, reader.Required(kBufferEntry),
                                    [&](const auto& png) { return DecodePng(png, limits); });
    if (std::optional<std::vector<std::uint8_t>> mask = reader.Entry(kMaskEntry)) {
        // Written grey, so every channel holds the level; a mask another tool
        // stored in colour is read as LoadMaskFile reads a picture.
        project.mask = reader.Picture(kMaskEntry, *mask,
                                      [&](const auto& png) { return MaskFromBrightness(DecodePng(png, limits)); });
    }
    return project;
}

void SaveProjectFile(const std::string& path, const Project& project) {
    WriteFileAtomically(path, EncodeProject(project));
}

Project LoadProjectFile(const std::string& path) {
    return DecodeProject(ReadWholeFile(path, "a project"), NameOf(path));
}

std::vector<std::uint8_t> ProjectThumbnailPng(std::span<const std::uint8_t> bytes, const std::string& name) {
    Reader reader(bytes, name);
    return reader.Required(kThumbnailEntry, std::uint64_t{64} << 20);
}

}  // namespace ondulix
