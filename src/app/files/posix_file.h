// Small helpers over the system's file calls, shared by the files of this
// folder.
#pragma once

#include <unistd.h>

#include <string>

namespace ondulix {

// An open file descriptor, closed when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes the one held, if any, and holds fd.
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now; returns errno, or 0.
    int Close();

private:
    int fd_;
};

// The path made absolute, for messages that name a file in full.
std::string FullFileName(const std::string& path);

// The system's text for an error number, e.g. "No such file or directory".
std::string SystemReason(int errorNumber);

}  // namespace ondulix
