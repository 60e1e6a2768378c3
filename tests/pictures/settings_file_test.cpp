// The settings file as lines: the read rules, the named lines after the 57th,
// the exact bytes written and the error texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/files/atomic_file.h"
#include "app/files/settings_file.h"
#include "test_files.h"

namespace ondulix {
namespace {

// The lines a save right after start-up writes.
const std::vector<std::string> kDefaultLines = {
    "1",    "2",   "3",    "4",    "5", "6",    "7",                // effect order
    "2",    "2",   "-128", "128",  "2", "128",  "-128", "2",        // SineWave Both
    "-200", "100", "3",    "1",                                     // SineWave Up/Down
    "0",    "6",   "2",    "-180",                                  // SineWave Left/Right
    "-80",  "1",   "-20",  "128",  "1", "28",   "-100", "2", "12",  // Waves
    "-200", "128", "20",   "-100", "2", "1",                        // Water Self
    "-150", "1",   "85",   "64",   "2", "-100",                     // Water Buffer
    "-64",  "150", "2",                                             // QuibSwizzle
    "50",                                                           // step interval
    "0",    "1",   "0",    "0",    "0", "1",    "1",    "0", "0",   // check boxes
};

std::string Numbered(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text.append("L").append(std::to_string(i)).append("\r\n");
    return text;
}

SettingsLines NumberedLines(int count) {
    SettingsLines lines;
    for (int i = 1; i <= count; ++i) lines.push_back(std::string("L").append(std::to_string(i)));
    return lines;
}

std::string MessageOf(auto&& action) {
    try {
        action();
    } catch (const SettingsFileError& e) {
        return e.what();
    }
    return "(no error)";
}

class SettingsFile : public ::testing::Test {
protected:
    void TearDown() override { SetWriteFaultForTesting(std::nullopt); }

    test::TempFolder folder_;
    std::string file_ = folder_.File("effects.onx");
};

TEST_F(SettingsFile, ReadRules) {
    struct Case {
        const char* name;
        std::string content;
        SettingsLines lines;
    };
    constexpr int kAllRead = kSettingsLineCount + static_cast<int>(kMaxNamedSettingsLines);
    const std::vector<Case> cases = {
        {"CR LF", "1\r\n-128\r\n\r\n7\r\n", {"1", "-128", "", "7"}},
        {"LF only", "1\n-128\n\n7\n", {"1", "-128", "", "7"}},
        {"a CR not before LF stays", "a\rb\r\nc\r", {"a\rb", "c\r"}},
        {"the last line without an end", "1\r\n22", {"1", "22"}},
        {"an empty last line after the last end", "1\r\n\r\n", {"1", ""}},
        {"Ctrl+Z ends the file",
         "1\r\n2\x1a"
         "3\r\n4\r\n",
         {"1", "2"}},
        {"Ctrl+Z right after an end", "1\r\n\x1a", {"1"}},
        {"an empty file", "", {}},
        {"50 lines", Numbered(1, 50), NumberedLines(50)},
        {"60 lines: the named part is read too", Numbered(1, 60), NumberedLines(60)},
        {"lines past the named part are not", Numbered(1, kAllRead + 5), NumberedLines(kAllRead)},
        {"the last line read has no end", Numbered(1, kAllRead) + "x", NumberedLines(kAllRead)},
        {"a line too long is cut", std::string(5000, 'x') + "\r\ny", {std::string(4096, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = test::BytesOf(c.content);
        test::WriteBytes(file_, bytes);
        EXPECT_EQ(ReadSettingsLines(file_), c.lines);
        EXPECT_EQ(ParseSettingsLines(bytes), c.lines);
        // A byte at a time, as a file read in pieces may split a CR from its LF.
        SettingsLineReader reader;
        for (std::size_t i = 0; i < bytes.size() && reader.Feed(std::span(bytes).subspan(i, 1)); ++i) {
        }
        EXPECT_EQ(reader.Finish(), c.lines);
    }
}

// A device that never ends is not read without end: /dev/zero is refused at
// its first bytes, and the text ends after 16 MiB.
TEST_F(SettingsFile, ReadingStopsAtTheTextLimit) {
    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_THROW(ReadSettingsLines("/dev/zero"), NotSettingsError);
    }
    // The LF is the last byte read; the line after it is not, nor the NUL past the limit.
    const std::string lastLine = std::string(kMaxSettingsTextBytes - 1, 'x') + "\nab\n";
    const SettingsLines cut = {std::string(kMaxSettingsLineBytes, 'x')};
    EXPECT_EQ(ParseSettingsLines(test::BytesOf(lastLine)), cut);
    test::WriteBytes(file_, test::BytesOf(lastLine + std::string(1, '\0')));
    EXPECT_EQ(ReadSettingsLines(file_), cut);
}

// A NUL byte anywhere in what is read makes the file no settings file, also
// past the 57th line or a Ctrl+Z; any other byte is text.
TEST_F(SettingsFile, FilesHoldingANulByteAreRefused) {
    const std::string defaults = [] {
        std::string text;
        for (const std::string& line : kDefaultLines) text += line + "\r\n";
        return text;
    }();
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"a NUL first", std::string(1, '\0') + defaults},
        {"a NUL in a line", "1\r\n2" + std::string(1, '\0') + "\r\n"},
        {"a NUL after the 57th line", defaults + "x" + std::string(1, '\0')},
        {"a NUL after Ctrl+Z", "1\r\n\x1a" + std::string(1, '\0')},
        {"a NUL past the first piece read", std::string(100000, '1') + std::string(1, '\0')},
        // The signature and header of a PNG: Ctrl+Z in its eighth byte, NULs in the ninth.
        {"a PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10", 20)},
    };
    for (const auto& [name, content] : refused) {
        SCOPED_TRACE(name);
        test::WriteBytes(file_, test::BytesOf(content));
        try {
            ReadSettingsLines(file_);
            ADD_FAILURE() << "read";
        } catch (const NotSettingsError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The file \"" + file_ + "\" is not a settings file: it holds bytes that are not text");
        }
    }
    // Bytes above 127 and control characters other than NUL are text.
    test::WriteBytes(file_, test::BytesOf("\xff\x80\r\n\x01\x7f\r\n"));
    EXPECT_EQ(ReadSettingsLines(file_), (SettingsLines{"\xff\x80", "\x01\x7f"}));
}

// A named pipe with no writer reads as an empty file instead of waiting for one.
TEST_F(SettingsFile, ANamedPipeDoesNotWaitForAWriter) {
    ASSERT_EQ(::mkfifo(folder_.File("pipe.onx").c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_EQ(ReadSettingsLines(folder_.File("pipe.onx")), SettingsLines{});
}

TEST_F(SettingsFile, WritesEachLineWithCrLf) {
    ASSERT_EQ(kDefaultLines.size(), 57u);
    SettingsLines withNamed = kDefaultLines;
    withNamed.push_back(NamedLineText("mask", "waves.mask.png"));
    for (const SettingsLines& lines : {kDefaultLines, withNamed}) {
        WriteSettingsFile(file_, lines);
        std::string expected;
        for (const std::string& line : lines) expected += line + "\r\n";
        EXPECT_EQ(test::ReadBytes(file_), test::BytesOf(expected));
        EXPECT_EQ(ReadSettingsLines(file_), lines);
    }
    EXPECT_EQ(withNamed.back(), "mask=waves.mask.png");
}

TEST(NamedSettingsLine, SplitsAtTheFirstEquals) {
    struct Case {
        const char* line;
        std::optional<std::pair<std::string_view, std::string_view>> split;
    };
    const Case cases[] = {
        {"mask=waves.mask.png", std::pair{"mask", "waves.mask.png"}},
        {"mask=", std::pair{"mask", ""}},
        {"a=b=c", std::pair{"a", "b=c"}},
        {"=value", std::nullopt},
        {"no equals", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<NamedSettingsLine> split = SplitNamedLine(c.line);
        ASSERT_EQ(split.has_value(), c.split.has_value());
        if (!split) continue;
        EXPECT_EQ(split->name, c.split->first);
        EXPECT_EQ(split->value, c.split->second);
        EXPECT_EQ(NamedLineText(split->name, split->value), c.line);
    }
}

TEST_F(SettingsFile, ReadErrorsUseTheTableTexts) {
    test::WriteBytes(folder_.File("plain"), {});
    std::filesystem::create_directory(folder_.Path() / "folder.onx");
    EXPECT_EQ(MessageOf([&] { ReadSettingsLines(folder_.File("missing.onx")); }), "File not found");
    EXPECT_EQ(MessageOf([&] { ReadSettingsLines(folder_.File("missing/effects.onx")); }), "Invalid filename");
    EXPECT_EQ(MessageOf([&] { ReadSettingsLines(folder_.File("plain/effects.onx")); }), "Invalid filename");
    EXPECT_EQ(MessageOf([&] { ReadSettingsLines(folder_.File("folder.onx")); }), "File access denied");
}

TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
    WriteSettingsFile(file_, kDefaultLines);
    const std::vector<std::uint8_t> before = test::ReadBytes(file_);

    SetWriteFaultForTesting(WriteFault{20, ENOSPC});
    EXPECT_EQ(MessageOf([&] { WriteSettingsFile(file_, NumberedLines(57)); }), "Disk full");
    SetWriteFaultForTesting(WriteFault{20, EIO});
    EXPECT_EQ(MessageOf([&] { WriteSettingsFile(file_, NumberedLines(57)); }), "I/O error " + std::to_string(EIO));
    SetWriteFaultForTesting(std::nullopt);

    EXPECT_EQ(test::ReadBytes(file_), before);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"effects.onx"});
    EXPECT_EQ(MessageOf([&] { WriteSettingsFile(folder_.File("missing/effects.onx"), kDefaultLines); }),
              "Invalid filename");
}

}  // namespace
}  // namespace ondulix
