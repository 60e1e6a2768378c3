// The settings file as lines of text, each ended by CR LF: 57 lines of one
// control each, then a line "name=value" for each setting added after those
// 57 (programs that know only the 57 lines never read past them). What the
// lines mean belongs to the window's controls, not to this file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/file_error.h"

namespace ondulix {

inline constexpr int kSettingsLineCount = 57;
// Lines past the 57th are read up to this many: a few named settings, with
// room for names this program does not know; a long text chosen by mistake
// is not kept line by line.
inline constexpr std::size_t kMaxNamedSettingsLines = 256;
// A longer line is cut to this many bytes: no control holds more, and a file
// that is one endless line must not fill the memory.
inline constexpr std::size_t kMaxSettingsLineBytes = 4096;
// Text past this many bytes is never read: a settings file holds a few hundred,
// and a device or a large file chosen by mistake must not be read without end.
inline constexpr std::size_t kMaxSettingsTextBytes = std::size_t{16} << 20;

// The lines of a settings file as they stand in it: fewer than 57 when the
// file is cut short (a missing line loads as an empty one), the named lines
// after the 57th.
using SettingsLines = std::vector<std::string>;

// The read rules, for text that arrives in pieces: a line ends at LF, and a
// CR just before the LF is not part of it; a byte 26 (Ctrl+Z) ends the text;
// text after the last LF is one more line unless it is empty; lines past the
// first kSettingsLineCount + kMaxNamedSettingsLines are never read. The text
// ends after kMaxSettingsTextBytes at the latest. The lines are 8-bit text as
// stored, unconverted, each cut to kMaxSettingsLineBytes.
class SettingsLineReader {
public:
    // Takes the next piece of the text. Returns false once the lines are
    // complete (all that are read, Ctrl+Z or the byte limit reached): the rest
    // of the text is never looked at, so a reader of a file stops there.
    bool Feed(std::span<const std::uint8_t> bytes);
    // The end of the text: returns the lines read, as many as the text holds.
    SettingsLines Finish();

private:
    SettingsLines lines_;
    std::size_t bytesRead_ = 0;
    std::string line_;
    bool done_ = false;
};

// The lines of settings text held in memory, by SettingsLineReader's rules.
SettingsLines ParseSettingsLines(std::span<const std::uint8_t> bytes);

// A file that holds a NUL byte: not text, so no settings file (a picture or a
// program chosen by mistake). what() names the file in full.
class NotSettingsError : public FileError {
public:
    explicit NotSettingsError(const std::string& path);
};

// Returns the lines of the file, by SettingsLineReader's rules, or throws
// SettingsFileError, or NotSettingsError when any of the text (up to
// kMaxSettingsTextBytes, past the lines read too) holds a NUL byte.
SettingsLines ReadSettingsLines(const std::string& path);

// Writes each line followed by CR LF, replacing the file only once all of it
// is safely written (a failure leaves the old file as it was), or throws
// SettingsFileError.
void WriteSettingsFile(const std::string& path, const SettingsLines& lines);

// A line after the 57th: a name, "=", the value, which is the rest of the line
// (a value cannot hold a line break).
struct NamedSettingsLine {
    std::string_view name;
    std::string_view value;
};

// The line "name=value".
std::string NamedLineText(std::string_view name, std::string_view value);

// The name and value of a line, or nothing for a line with no "=" or nothing
// before it: such a line names no setting.
std::optional<NamedSettingsLine> SplitNamedLine(std::string_view line);

}  // namespace ondulix
