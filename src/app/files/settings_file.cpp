#include "app/files/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "app/files/atomic_file.h"
#include "app/files/posix_file.h"

namespace ondulix {
namespace {

constexpr char kEndOfFile = 26;  // Ctrl+Z
constexpr std::size_t kMaxLines = std::size_t{kSettingsLineCount} + kMaxNamedSettingsLines;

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

NotSettingsError::NotSettingsError(const std::string& path)
    : FileError("The file \"" + FullFileName(path) + "\" is not a settings file: it holds bytes that are not text") {}

bool SettingsLineReader::Feed(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (done_) break;
        const char c = static_cast<char>(byte);
        if (bytesRead_++ == kMaxSettingsTextBytes || c == kEndOfFile) {
            done_ = true;
        } else if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            lines_.push_back(std::move(line_));
            line_.clear();
            done_ = lines_.size() == kMaxLines;
        } else if (line_.size() < kMaxSettingsLineBytes + 1) {
            // One byte past the limit is kept so that a CR ending a line of
            // exactly the limit still goes; the cut comes in Finish.
            line_.push_back(c);
        }
    }
    return !done_;
}

SettingsLines SettingsLineReader::Finish() {
    // The last line, ended by the end of the text rather than by LF.
    if (!line_.empty() && lines_.size() < kMaxLines) lines_.push_back(std::move(line_));
    line_.clear();
    done_ = true;
    for (std::string& l : lines_)
        if (l.size() > kMaxSettingsLineBytes) l.resize(kMaxSettingsLineBytes);
    return std::move(lines_);
}

SettingsLines ParseSettingsLines(std::span<const std::uint8_t> bytes) {
    SettingsLineReader reader;
    reader.Feed(bytes);
    return reader.Finish();
}

SettingsLines ReadSettingsLines(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever;
    // for a regular file it changes nothing.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) Fail(path, errno);

    // The lines may end early (all that are read, or Ctrl+Z, which a PNG holds in its
    // first eight bytes), but the whole text is looked at for NUL bytes: no
    // settings file holds one, and a picture or program chosen by mistake
    // must not empty the controls.
    SettingsLineReader reader;
    bool moreLines = true;
    std::size_t total = 0;
    std::uint8_t buffer[16 * 1024];
    while (total < kMaxSettingsTextBytes) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, errno);
        }
        if (n == 0) break;
        const std::size_t count = std::min(static_cast<std::size_t>(n), kMaxSettingsTextBytes - total);
        total += count;
        if (std::memchr(buffer, 0, count) != nullptr) throw NotSettingsError(path);
        if (moreLines) moreLines = reader.Feed({buffer, count});
    }
    return reader.Finish();
}

void WriteSettingsFile(const std::string& path, const SettingsLines& lines) {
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

std::string NamedLineText(std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    return line;
}

std::optional<NamedSettingsLine> SplitNamedLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return NamedSettingsLine{line.substr(0, equals), line.substr(equals + 1)};
}

}  // namespace ondulix
