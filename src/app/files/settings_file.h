// The settings file as lines of text: 57 lines, each ended by CR LF. What the
// lines mean belongs to the window's controls, not to this file.
#pragma once

#include <string>
#include <vector>

#include "app/files/file_error.h"

namespace ondulix {

inline constexpr int kSettingsLineCount = 57;
// A longer line is cut to this many bytes: no control holds more, and a file
// that is one endless line must not fill the memory.
inline constexpr std::size_t kMaxSettingsLineBytes = 4096;

// Returns exactly kSettingsLineCount lines of the file as stored (8-bit text,
// unconverted), or throws SettingsFileError. A line ends at LF, and a CR just
// before the LF is not part of it; a byte 26 (Ctrl+Z) ends the file; lines
// missing at the end are empty, and lines after the 57th are never read.
std::vector<std::string> ReadSettingsLines(const std::string& path);

// Writes each line followed by CR LF, replacing the file only once all of it
// is safely written (a failure leaves the old file as it was), or throws
// SettingsFileError.
void WriteSettingsFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace ondulix
