// The project file: a picture, its motion and its mask kept together in one
// file. It is a zip archive laid out as OpenRaster lays out its files, so
// that tools which know that convention (and file managers, through the
// thumbnail) can look inside:
//
//   mimetype                  first, stored uncompressed: "application/x-ondulix-project"
//   settings.onx              the settings text, exactly as Save Settings writes it,
//                             without a "mask=" line (the mask is inside)
//   viewer.png                the Viewer picture, 8-bit RGB
//   buffer.png                the Buffer picture, 8-bit RGB
//   mask.png                  the motion mask, 8-bit grey; absent when none
//   Thumbnails/thumbnail.png  the Viewer picture within 256 x 256
//
// Entries this program does not know are passed over, so a later version
// may add some. docs/PROJECT_FILE.md describes the format for other tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/files/file_error.h"
#include "app/files/picture_limits.h"
#include "app/files/settings_file.h"
#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix {

inline constexpr char kProjectMimeType[] = "application/x-ondulix-project";
inline constexpr char kProjectExtension[] = ".ondulix";
// The thumbnail's longest side, as OpenRaster and the freedesktop
// thumbnail cache's "large" size have it.
inline constexpr int kProjectThumbnailSide = 256;

struct Project {
    SettingsLines settings;  // the 57 lines and the named ones
    FastDIB viewer, buffer;  // 24-bit
    GreyPicture mask;        // empty: the whole picture moves
};

// A project file that cannot be read: not a project, damaged, or missing a
// part. what() names the file and says why.
class ProjectError : public FileError {
public:
    using FileError::FileError;
};

// The bytes of a project file holding the project. Throws PictureError for
// an empty picture.
std::vector<std::uint8_t> EncodeProject(const Project& project);

// The project held by the bytes of a project file. name is the file's name as
// the messages give it. Throws ProjectError for anything that is not a whole
// project of this program, and the picture readers' errors (with the entry
// named) for a picture inside that cannot be decoded or is beyond limits.
Project DecodeProject(std::span<const std::uint8_t> bytes, const std::string& name,
                      const PictureLimits& limits = {});

// Writes the project, replacing any file at path only once the new one is
// complete (WriteFileAtomically); throws its AtomicWriteError.
void SaveProjectFile(const std::string& path, const Project& project);

// Reads the project at path; throws FileError "Cannot open file ..." for a
// file that cannot be read, else fails as DecodeProject does.
Project LoadProjectFile(const std::string& path);

// The thumbnail stored in the project file's bytes, as PNG bytes, without
// decoding the rest. Throws ProjectError as DecodeProject does.
std::vector<std::uint8_t> ProjectThumbnailPng(std::span<const std::uint8_t> bytes, const std::string& name);

// The picture scaled down to fit side x side by averaging the source pixels
// each thumbnail pixel covers; a picture that fits already comes back as it is.
FastDIB Thumbnail(const FastDIB& picture, int side);

}  // namespace ondulix
