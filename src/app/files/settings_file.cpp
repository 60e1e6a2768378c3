#include "app/files/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "app/files/atomic_file.h"
#include "app/files/posix_file.h"

namespace ondulix {
namespace {

constexpr char kEndOfFile = 26;  // Ctrl+Z

bool FolderExists(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text of the settings file's error table for a system error number.
[[noreturn]] void Fail(const std::string& path, int errorNumber) {
    const char* text = nullptr;
    switch (errorNumber) {
        case ENOENT:
            text = FolderExists(path) ? "File not found" : "Invalid filename";
            break;
        case ENOTDIR:
        case ENAMETOOLONG:
            text = "Invalid filename";
            break;
        case EMFILE:
        case ENFILE:
            text = "Too many open files";
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EISDIR:  // a folder's name: Windows answers "access denied" too
            text = "File access denied";
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            text = "Disk full";
            break;
        default:
            throw SettingsFileError("I/O error " + std::to_string(errorNumber), errorNumber);
    }
    throw SettingsFileError(text, errorNumber);
}

}  // namespace

std::vector<std::string> ReadSettingsLines(const std::string& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) Fail(path, errno);

    std::vector<std::string> lines(kSettingsLineCount);
    std::size_t index = 0;
    std::string line;
    bool atEnd = false;
    char buffer[16 * 1024];
    while (!atEnd && index < lines.size()) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n && index < lines.size(); ++i) {
            const char c = buffer[i];
            if (c == kEndOfFile) {
                atEnd = true;
                break;
            }
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines[index++] = std::move(line);
                line.clear();
            } else if (line.size() < kMaxSettingsLineBytes + 1) {
                // One byte past the limit is kept so that a CR ending a line
                // of exactly the limit still goes; the cut follows below.
                line.push_back(c);
            }
        }
    }
    // The last line, ended by the end of the file rather than by LF.
    if (index < lines.size()) lines[index] = std::move(line);
    for (std::string& l : lines)
        if (l.size() > kMaxSettingsLineBytes) l.resize(kMaxSettingsLineBytes);
    return lines;
}

void WriteSettingsFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    try {
        WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    } catch (const AtomicWriteError& e) {
        Fail(path, e.ErrorNumber());
    }
}

}  // namespace ondulix
