/*
 * Closes descriptors with the error reported, and makes paths and error numbers into text for
 * messages.
 */
#include "app/files/posix_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ondulix {

int UniqueFd::Close() {
    const int fd = fd_;
    // Cleared even when close fails, so that the destructor cannot close the same number again.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

std::string FullFileName(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace ondulix
