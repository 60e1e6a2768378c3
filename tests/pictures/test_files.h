// Files and folders for the tests of the picture and settings files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ondulix::test {

// A fresh empty folder, removed with everything in it when this goes.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // The names of what the folder holds, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> BytesOf(const std::string& text);

// The repository's test data, tests/data ($ONDULIX_TEST_DATA, set by ctest);
// fails the test when unset.
std::filesystem::path TestDataFolder();

}  // namespace ondulix::test
