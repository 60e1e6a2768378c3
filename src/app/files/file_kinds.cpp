/*
 * Sorts a path into a kind of file by its extension alone, without opening the file. The extension
 * is cut out, lowered and looked up among the pictures first; what is not found there is left to
 * the animation formats' table.
 */
#include "app/files/file_kinds.h"

#include <array>
#include <utility>

#include "app/files/animation_formats.h"

namespace ondulix {
namespace {

// The picture files; the animation formats' extensions are in their table.
constexpr std::array<std::pair<const char*, FileKind>, 4> kPictureExtensions = {{
    {"bmp", FileKind::Bmp},
    {"jpg", FileKind::Jpeg},
    {"jpeg", FileKind::Jpeg},
    {"png", FileKind::Png},
}};

std::string Lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string FileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot before the name belongs to a directory: in "/a.b/name" the dot is at 2 and the name
    // starts at 5, so there is no extension.
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot + 1);
}

FileKind FileKindOf(const std::string& path) {
    const std::string extension = Lowered(FileExtension(path));
    for (const auto& [name, kind] : kPictureExtensions)
        if (extension == name) return kind;
    return AnimationFormatOf(path) ? FileKind::Animation : FileKind::None;
}

}  // namespace ondulix
