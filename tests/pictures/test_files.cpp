/*
 * Gives each test a scratch folder of its own and moves whole files between disk and byte vectors.
 * Trouble with reading, writing or finding the test data is reported as a non-fatal gtest failure,
 * so the caller runs on with what it got.
 */
#include "test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ondulix::test {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, the counter the folders
    // within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("ondulix-pictures-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An ended process may have had the same id and left its folder behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::filesystem::path TestDataFolder() {
    const char* folder = std::getenv("ONDULIX_TEST_DATA");
    if (folder == nullptr) {
        ADD_FAILURE() << "ONDULIX_TEST_DATA is not set; run the tests through ctest";
        return {};
    }
    return folder;
}

}  // namespace ondulix::test
