#include "app/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "app/files/posix_file.h"

namespace ondulix {
namespace {

std::optional<WriteFault> g_writeFault;

// Takes the error number as an argument, so that it is read before anything
// the throw does can change errno.
[[noreturn]] void Fail(const std::string& path, int errorNumber) { throw AtomicWriteError(path, errorNumber); }

// The new file beside the target. Until Keep() it is removed when this goes,
// on every way out.
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target) {
        static std::atomic<unsigned> counter{0};
        // A hidden name; the target's part is bounded so that a long name
        // still leaves room for the suffix. Built by appending: g++ 12 at -O3
        // warns (-Wrestrict) about "." + std::string&& inside libstdc++'s
        // insert(), a false positive of that compiler (GCC bug 105651).
        std::string base = ".";
        base.append(target.filename().string(), 0, 100);
        base.append(".tmp-").append(std::to_string(::getpid())).append("-");
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = target.parent_path() / (base + std::to_string(counter.fetch_add(1)));
            fd_.Reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd_.Get() >= 0 || errno != EEXIST) break;
        }
        openError_ = fd_.Get() < 0 ? errno : 0;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        fd_.Close();
        if (openError_ == 0 && !kept_) ::unlink(path_.c_str());
    }

    int OpenError() const { return openError_; }
    int Fd() const { return fd_.Get(); }
    int Close() { return fd_.Close(); }
    const std::filesystem::path& Path() const { return path_; }
    void Keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    UniqueFd fd_;
    int openError_ = 0;
    bool kept_ = false;
};

// Writes everything, going on after partial writes; returns errno, or 0.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t limit = bytes.size();
    if (g_writeFault) limit = std::min(limit, g_writeFault->failAfterBytes);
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
    return g_writeFault ? g_writeFault->errorNumber : 0;
}

// Makes the rename itself survive a crash; a folder that cannot be synced
// (some file systems refuse) leaves the file written all the same.
void SyncFolder(const std::filesystem::path& folder) {
    const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

AtomicWriteError::AtomicWriteError(const std::string& path, int errorNumber)
    : FileError("Cannot create file \"" + FullFileName(path) + "\". " + SystemReason(errorNumber)),
      errorNumber_(errorNumber) {}

void SetWriteFaultForTesting(std::optional<WriteFault> fault) { g_writeFault = fault; }

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target(path);
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // rename() would replace a file the user made read-only; refuse, as
    // writing into it would.
    if (replacing && ::access(path.c_str(), W_OK) != 0) Fail(path, errno);

    TempFile temp(target);
    if (temp.Fd() < 0) Fail(path, temp.OpenError());
    if (replacing) ::fchmod(temp.Fd(), old.st_mode & 07777);
    if (const int error = WriteAll(temp.Fd(), bytes)) Fail(path, error);
    if (::fsync(temp.Fd()) != 0) Fail(path, errno);
    if (const int error = temp.Close()) Fail(path, error);
    if (::rename(temp.Path().c_str(), path.c_str()) != 0) Fail(path, errno);
    temp.Keep();
    SyncFolder(target.parent_path());
}

}  // namespace ondulix
