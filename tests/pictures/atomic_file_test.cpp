// Saving so that a failure never destroys the file that was there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/files/atomic_file.h"
#include "test_files.h"

namespace ondulix {
namespace {

// The fault is set through a free function, not held by the fixture, so it is cleared after every
// test. googletest runs TearDown even when a test stops at a failed ASSERT, which keeps a fault
// from reaching the next test.
class AtomicFile : public ::testing::Test {
protected:
    void TearDown() override { SetWriteFaultForTesting(std::nullopt); }

    // Must stay declared before target_, whose initialiser calls folder_.File; members are
    // initialised in order of declaration.
    test::TempFolder folder_;
    std::string target_ = folder_.File("settings.onx");
    std::vector<std::uint8_t> old_ = test::BytesOf("the old content\r\n");
    std::vector<std::uint8_t> new_ = test::BytesOf("a longer new content that replaces it\r\n");
};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNothingElse) {
    test::WriteBytes(target_, old_);
    WriteFileAtomically(target_, new_);
    EXPECT_EQ(test::ReadBytes(target_), new_);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.onx"});
}

TEST_F(AtomicFile, CreatesANewFile) {
    WriteFileAtomically(target_, new_);
    EXPECT_EQ(test::ReadBytes(target_), new_);
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.onx"});
}

// The new file was made, so a failure from then on, in a write or in the
// flush at the end (a fault set beyond the bytes strikes there), is one of
// writing, with the system's reason.
TEST_F(AtomicFile, AFailurePartWayLeavesTheOldFileByteForByte) {
    // With the 39 characters of new_, the faults are set at 0, 10, 38 and 40 bytes: before the
    // first byte, part way, one byte short of the end, and past it.
    for (const std::size_t written : {std::size_t{0}, std::size_t{10}, new_.size() - 1, new_.size() + 1}) {
        for (const int error : {ENOSPC, EIO}) {
            SCOPED_TRACE("after " + std::to_string(written) + " bytes, errno " + std::to_string(error));
            // Written again in each round, so that damage done in one round is not carried into
            // the checks of the next.
            test::WriteBytes(target_, old_);
            SetWriteFaultForTesting(WriteFault{written, error});
            try {
                WriteFileAtomically(target_, new_);
                // ADD_FAILURE does not end the test, so the folder and the old content are still
                // checked when no error came.
                ADD_FAILURE() << "no error";
            } catch (const AtomicWriteError& e) {
                EXPECT_EQ(e.ErrorNumber(), error);
                EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + target_ + "\". " + std::strerror(error));
            }
            EXPECT_EQ(test::ReadBytes(target_), old_);
            EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.onx"});
        }
    }
}

TEST_F(AtomicFile, AFailedNewFileLeavesNoFile) {
    // 5 lies inside the 39 characters, so the write breaks off half way. No old file was written
    // first, so an empty folder is the expected end state.
    SetWriteFaultForTesting(WriteFault{5, ENOSPC});
    EXPECT_THROW(WriteFileAtomically(target_, new_), AtomicWriteError);
    EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
    test::WriteBytes(target_, old_);
    // An unusual mode on purpose: others may read but the group may not. A usual umask such as 022
    // or 077 would not give it to a new file, so it can only come from the old one.
    ASSERT_EQ(::chmod(target_.c_str(), 0604), 0);
    WriteFileAtomically(target_, new_);
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
}

TEST_F(AtomicFile, RefusesAReadOnlyFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    test::WriteBytes(target_, old_);
    // Only the file is made read-only. The folder still allows renaming, which does not look at
    // the mode of the file it replaces, so the refusal has to come from a check of the file
    // itself.
    ASSERT_EQ(::chmod(target_.c_str(), 0444), 0);
    try {
        WriteFileAtomically(target_, new_);
        ADD_FAILURE() << "no error";
    } catch (const AtomicWriteError& e) {
        EXPECT_EQ(e.ErrorNumber(), EACCES);
    }
    EXPECT_EQ(test::ReadBytes(target_), old_);
}

TEST_F(AtomicFile, ReportsAMissingFolderOrAFolderInTheWay) {
    const std::string noFolder = folder_.File("missing/settings.onx");
    try {
        WriteFileAtomically(noFolder, new_);
        ADD_FAILURE() << "no error";
    } catch (const AtomicWriteError& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        // "Cannot create", unlike the "Cannot write" of a fault part way: here the new file could
        // not even be made.
        EXPECT_STREQ(e.what(), ("Cannot create file \"" + noFolder + "\". No such file or directory").c_str());
    }

    std::filesystem::create_directory(target_);
    try {
        WriteFileAtomically(target_, new_);
        ADD_FAILURE() << "no error";
    } catch (const AtomicWriteError& e) {
        EXPECT_EQ(e.ErrorNumber(), EISDIR);
    }
    // The one name left is the folder made above, so the failed save put nothing beside it.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"settings.onx"});
}

}  // namespace
}  // namespace ondulix
