#include "app/files/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "app/files/posix_file.h"

namespace ondulix {
namespace {

std::optional<WriteFault> g_writeFault;

// Takes the error number as an argument, so that it is read before anything
// the throw does can change errno.
[[noreturn]] void Fail(const std::string& path, int errorNumber) { throw AtomicWriteError(path, errorNumber); }
[[noreturn]] void FailWriting(const std::string& path, int errorNumber) {
    throw AtomicWriteError(path, errorNumber, AtomicWriteError::Step::Write);
}

// Writes everything, going on after partial writes; returns errno, or 0.
// alreadyWritten counts the bytes written to the file before: a write fault
// strikes at the write that reaches its byte count.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::size_t alreadyWritten) {
    const bool faulted = g_writeFault && alreadyWritten + bytes.size() >= g_writeFault->failAfterBytes;
    const std::size_t limit =
        faulted ? (g_writeFault->failAfterBytes > alreadyWritten ? g_writeFault->failAfterBytes - alreadyWritten : 0)
                : bytes.size();
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;  // the disk took nothing
        done += static_cast<std::size_t>(n);
    }
    return faulted ? g_writeFault->errorNumber : 0;
}

// Makes the rename itself survive a crash; a folder that cannot be synced
// (some file systems refuse) leaves the file written all the same.
void SyncFolder(const std::filesystem::path& folder) {
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

AtomicWriteError::AtomicWriteError(const std::string& path, int errorNumber, Step step)
    : FileError((step == Step::Write ? "Cannot write file \"" : "Cannot create file \"") + FullFileName(path) + "\". " +
                SystemReason(errorNumber)),
      errorNumber_(errorNumber) {}

void SetWriteFaultForTesting(std::optional<WriteFault> fault) { g_writeFault = fault; }

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
    const std::filesystem::path target(path);
    struct stat old {};
    replacing_ = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // rename() would replace a file the user made read-only; refuse, as
    // writing into it would.
    if (replacing_ && ::access(path.c_str(), W_OK) != 0) Fail(path, errno);
    mode_ = old.st_mode & 07777;

    static std::atomic<unsigned> counter{0};
    // A hidden name; the target's part is bounded so that a long name still
    // leaves room for the suffix. Built by appending: g++ 12 at -O3 warns
    // (-Wrestrict) about "." + std::string&& inside libstdc++'s insert(), a
    // false positive of that compiler (GCC bug 105651).
    std::string base = ".";
    base.append(target.filename().string(), 0, 100);
    base.append(".tmp-").append(std::to_string(::getpid())).append("-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = (target.parent_path() / (base + std::to_string(counter.fetch_add(1)))).string();
        fd_ = ::open(tempPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) Fail(path, errno);
    if (replacing_) ::fchmod(fd_, mode_);
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

void AtomicFileWriter::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) Fail(path_, EBADF);
    if (const int error = WriteAll(fd_, bytes, written_)) FailWriting(path_, error);
    written_ += bytes.size();
}

void AtomicFileWriter::WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    if (fd_ < 0) Fail(path_, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) FailWriting(path_, n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::Commit() {
    if (fd_ < 0) Fail(path_, EBADF);
    // A fault that has not struck yet strikes at the end, as a disk that
    // takes the data but fails to flush it would.
    if (g_writeFault) {
        Abandon();
        FailWriting(path_, g_writeFault->errorNumber);
    }
    // What the disk could not take shows here at the latest (a full disk on
    // a file system that writes late, a network file system).
    if (::fsync(fd_) != 0) FailWriting(path_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempPath_.c_str());
        FailWriting(path_, error);
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath_.c_str());
        Fail(path_, error);
    }
    SyncFolder(std::filesystem::path(path_).parent_path());
}

void AtomicFileWriter::Abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
}

namespace {

// The process number in a name ".NAME.tmp-PID-N", or 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 18 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::size_t tmp = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || tmp == std::string_view::npos || tmp < 2) return 0;
    const std::string_view numbers = name.substr(tmp + 5);
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !digits(numbers.substr(0, dash)) || !digits(numbers.substr(dash + 1)))
        return 0;
    const long long pid = std::stoll(std::string(numbers.substr(0, dash)));
    return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // Stepped with an error code: a folder that changes or fails to read
    // mid-way ends the search rather than throwing.
    for (std::filesystem::directory_iterator entries(where, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        const std::string name = entry.path().filename().string();
        const pid_t owner = TemporaryOwner(name);
        if (owner == 0 || owner == ::getpid()) continue;
        // Gone, not merely another user's: only then is the file nobody's.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat file {};
        if (::lstat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) continue;
        ::unlink(entry.path().c_str());
    }
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    AtomicFileWriter file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace ondulix
