// The project reader on raw bytes: a whole project (the settings lines, two
// pictures within the limits, a mask or none) or one of its own messages,
// which always name the file; and the thumbnail reader the same way.
#include <cstdint>
#include <span>
#include <string>

#include "app/files/file_error.h"
#include "app/files/project_file.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondulix;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto checkError = [](const FileError& e) {
        fuzz::CheckMessage(e.what(), {"\"f.ondulix\" is not an Ondulix project file", "The project file \"f.ondulix\" ",
                                      "PNG image is not valid (", "Picture is too large ("});
    };
    try {
        const Project project = DecodeProject(bytes, "f.ondulix", fuzz::kFuzzPictureLimits);
        fuzz::CheckPicture(project.viewer);
        fuzz::CheckPicture(project.buffer);
        if (project.settings.size() > kSettingsLineCount + kMaxNamedSettingsLines)
            fuzz::Finding("more settings lines than are ever read");
        if (!project.mask.Empty()) {
            if (project.mask.Width() < 1 || project.mask.Height() < 1) fuzz::Finding("a mask without a size");
            (void)project.mask.At(project.mask.Height() - 1, project.mask.Width() - 1);
        }
    } catch (const FileError& e) {
        checkError(e);
    }
    try {
        (void)ProjectThumbnailPng(bytes, "f.ondulix");
    } catch (const FileError& e) {
        checkError(e);
    }
    return 0;
}
