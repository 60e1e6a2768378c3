// What a file name stands for, by its extension: the one place that maps an
// extension to a picture or an animation format, for opening, saving and
// exporting alike.
#pragma once

#include <string>

namespace ondulix {

// Animation: one of the animation formats (animation_formats.h), whose table
// holds their extensions.
enum class FileKind { Bmp, Jpeg, Png, Animation, None };

// The part of the name's last path element after its last dot, as written;
// empty when that element has no dot or ends with one.
std::string FileExtension(const std::string& path);

// The kind of file a name stands for, its extension compared without regard
// to case: "bmp", "jpg" or "jpeg", "png", an animation format's; None for
// any other name.
FileKind FileKindOf(const std::string& path);

// BMP, JPEG and PNG: one picture a file.
constexpr bool IsPictureKind(FileKind kind) {
    return kind == FileKind::Bmp || kind == FileKind::Jpeg || kind == FileKind::Png;
}

}  // namespace ondulix
