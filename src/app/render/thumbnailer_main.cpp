// ondulix-thumbnailer: the picture a file manager shows for a project file.
// Run by the desktop's thumbnail service as the .thumbnailer entry says:
//   ondulix-thumbnailer INPUT OUTPUT SIZE
// It copies the thumbnail stored in the project (made from the Viewer picture
// when the project was saved), scaled down when SIZE is smaller, so nothing
// but that one entry is read or decoded.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/files/picture_files.h"
#include "app/files/png_codec.h"
#include "app/files/project_file.h"
#include "app/files/atomic_file.h"

int main(int argc, char** argv) {
    using namespace ondulix;
    if (argc != 4) {
        std::fprintf(stderr, "Usage: ondulix-thumbnailer PROJECT OUTPUT.png SIZE\n");
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || size < 1 || size > 4096) {
        std::fprintf(stderr, "ondulix-thumbnailer: the size \"%s\" is not a number of pixels from 1 to 4096\n", argv[3]);
        return 2;
    }
    try {
        const std::string input = argv[1];
        std::vector<std::uint8_t> png = ProjectThumbnailPng(ReadWholeFile(input, "a project"), input);
        if (size < kProjectThumbnailSide) {
            const FastDIB stored = DecodePng(png);
            if (stored.Width() > size || stored.Height() > size) png = EncodePng(Thumbnail(stored, static_cast<int>(size)));
        }
        WriteFileAtomically(argv[2], png);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ondulix-thumbnailer: %s\n", e.what());
        return 1;
    }
    return 0;
}
