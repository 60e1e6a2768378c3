// Picture files on disk: the kind is chosen by the extension of the name.
#pragma once

#include <string>

#include "image/fast_dib.h"

namespace ondulix {

enum class PictureKind { Jpeg, Bmp, Png };

inline constexpr char kNoPictureExtension[] = "The file name has no picture extension (.png, .jpg, .jpeg or .bmp)";

// The kind of picture file a name stands for, by the extension of its last
// part compared without regard to case: "jpg" and "jpeg" JPEG, "bmp" BMP,
// "png" PNG. Throws PictureError "Unknown picture file extension (.EXT)" for
// any other extension, and kNoPictureExtension for a name without one.
PictureKind PictureKindOf(const std::string& path);

// Reads the picture in a JPEG, BMP or PNG file. Throws PictureError for a name of
// no picture kind or a picture beyond the limits, PictureDataError
// "<reader's message> in "<name>"" for contents the reader cannot decode, the
// name being the path's last element (PNG image is not valid (end of stream)
// in "photo.png"), FileError "Cannot open file "<full name>". <reason>" for a
// file that cannot be read at all.
FastDIB LoadPictureFile(const std::string& path);

// Writes the picture as a JPEG (at the quality given), an uncompressed 24-bit
// BMP or an 8-bit RGB PNG, by the extension of the name, replacing any file of that name
// only once the new one is complete. A name of no picture kind writes nothing
// and throws PictureError as PictureKindOf does; a file that cannot be
// written throws FileError "Cannot create file "<name>". <reason>" and leaves
// any old file as it was.
void SavePictureFile(const std::string& path, const FastDIB& picture, int quality = 100);

}  // namespace ondulix
