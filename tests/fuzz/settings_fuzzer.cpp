// The settings reader on raw bytes: the lines it gives must be the ones a
// plain reading of the rules gives, whether the text comes in one piece or in
// many small ones, as a file is read.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/settings_file.h"
#include "fuzz_checks.h"

namespace {

// The rules written as plainly as they are said: the text ends at Ctrl+Z or
// after kMaxSettingsTextBytes;
// lines are split at LF; a line ended by LF loses one CR before it; text after
// the last LF is a line unless empty; the first 57 lines and the named lines
// after them count; each is cut to the longest line.
std::vector<std::string> ReadByTheRules(std::string_view text) {
    text = text.substr(0, std::min(text.find('\x1a'), ondulix::kMaxSettingsTextBytes));
    std::vector<std::string> lines;
    while (lines.size() < ondulix::kSettingsLineCount + ondulix::kMaxNamedSettingsLines) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            if (!text.empty()) lines.emplace_back(text);
            break;
        }
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(end + 1);
    }
    for (std::string& line : lines) line.resize(std::min(line.size(), ondulix::kMaxSettingsLineBytes));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ondulix;
    const std::vector<std::string> expected = ReadByTheRules({reinterpret_cast<const char*>(data), size});

    if (ParseSettingsLines(std::span(data, size)) != expected) fuzz::Finding("the lines in one piece break the rules");

    // Pieces of 1 to 13 bytes, so that every boundary falls between a CR and
    // its LF somewhere.
    SettingsLineReader reader;
    std::size_t at = 0;
    for (std::size_t k = 0; at < size; ++k) {
        const std::size_t piece = std::min(size - at, (k * 7 + size) % 13 + 1);
        if (!reader.Feed(std::span(data + at, piece))) break;
        at += piece;
    }
    if (reader.Finish() != expected) fuzz::Finding("the lines in pieces break the rules");
    return 0;
}
