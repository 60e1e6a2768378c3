// Picture files on disk: the kind is chosen by the extension of the name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/fast_dib.h"
#include "image/grey_picture.h"

namespace ondulix {

enum class PictureKind { Jpeg, Bmp, Png };

inline constexpr char kNoPictureExtension[] = "The file name has no picture extension (.png, .jpg, .jpeg or .bmp)";

// The kind of picture file a name stands for, by the extension of its last
// part compared without regard to case: "jpg" and "jpeg" JPEG, "bmp" BMP,
// "png" PNG. Throws PictureError "Unknown picture file extension (.EXT)" for
// any other extension, and kNoPictureExtension for a name without one.
PictureKind PictureKindOf(const std::string& path);

// The bytes of the file at path, read to the end (a named pipe as well).
// Throws FileError "Cannot open file "<full name>". <reason>" when it cannot
// be read, PictureError "The file "<full name>" is too large to be opened as
// <what>" past the size of the largest picture file.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const char* what = "a picture");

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

// A picture's brightness as a motion mask, every pixel
// (red * 77 + green * 150 + blue * 29 + 128) >> 8: white moves, black stays.
GreyPicture MaskFromBrightness(const FastDIB& picture);

// Reads a motion mask from any picture file LoadPictureFile reads: a PNG
// file with transparency gives its alpha (opaque moves, transparent stays),
// every other picture its brightness (MaskFromBrightness). Fails as
// LoadPictureFile does.
GreyPicture LoadMaskFile(const std::string& path);

// Writes the mask as an 8-bit grey PNG, replacing any file of that name only
// once the new one is complete. A name without the .png extension throws
// PictureError kMaskIsPng and writes nothing; otherwise fails as
// SavePictureFile does.
inline constexpr char kMaskIsPng[] = "A mask is saved as a PNG file (.png)";
void SaveMaskFile(const std::string& path, const GreyPicture& mask);

}  // namespace ondulix
