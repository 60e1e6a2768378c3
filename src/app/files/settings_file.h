// The settings file as lines of text: 57 lines, each ended by CR LF. What the
// lines mean belongs to the window's controls, not to this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/files/file_error.h"

namespace ondulix {

inline constexpr int kSettingsLineCount = 57;
// A longer line is cut to this many bytes: no control holds more, and a file
// that is one endless line must not fill the memory.
inline constexpr std::size_t kMaxSettingsLineBytes = 4096;
// Text past this many bytes is never read: a settings file holds a few hundred,
// and a device or a large file chosen by mistake must not be read without end.
inline constexpr std::size_t kMaxSettingsTextBytes = std::size_t{16} << 20;

// The read rules, for text that arrives in pieces: a line ends at LF, and a
// CR just before the LF is not part of it; a byte 26 (Ctrl+Z) ends the text;
// lines missing at the end are empty, and lines after the 57th are never read.
// The text ends after kMaxSettingsTextBytes at the latest. The lines are 8-bit
// text as stored, unconverted, each cut to kMaxSettingsLineBytes.
class SettingsLineReader {
public:
    // Takes the next piece of the text. Returns false once the lines are
    // complete (57 of them, Ctrl+Z or the byte limit reached): the rest of the
    // text is never looked at, so a reader of a file stops there.
    bool Feed(std::span<const std::uint8_t> bytes);
    // The end of the text: returns exactly kSettingsLineCount lines.
    std::vector<std::string> Finish();

private:
    std::vector<std::string> lines_ = std::vector<std::string>(kSettingsLineCount);
    std::size_t index_ = 0;
    std::size_t bytesRead_ = 0;
    std::string line_;
    bool done_ = false;
};

// The 57 lines of settings text held in memory, by SettingsLineReader's rules.
std::vector<std::string> ParseSettingsLines(std::span<const std::uint8_t> bytes);

// A file that holds a NUL byte: not text, so no settings file (a picture or a
// program chosen by mistake). what() names the file in full.
class NotSettingsError : public FileError {
public:
    explicit NotSettingsError(const std::string& path);
};

// Returns the 57 lines of the file, by SettingsLineReader's rules, or throws
// SettingsFileError, or NotSettingsError when any of the text (up to
// kMaxSettingsTextBytes, past the lines read too) holds a NUL byte.
std::vector<std::string> ReadSettingsLines(const std::string& path);

// Writes each line followed by CR LF, replacing the file only once all of it
// is safely written (a failure leaves the old file as it was), or throws
// SettingsFileError.
void WriteSettingsFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace ondulix
