// Saving a file so that a failure never destroys the one that was there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/files/file_error.h"

namespace ondulix {

// A failed WriteFileAtomically. what() is "Cannot create file "<path>".
// <reason>"; ErrorNumber() is the system's errno behind it (ENOSPC when the
// disk took fewer bytes than asked).
class AtomicWriteError : public FileError {
public:
    AtomicWriteError(const std::string& path, int errorNumber);
    int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// Replaces the file at path with bytes, or leaves it exactly as it was: the
// bytes go to a new file in the same folder, are flushed to the disk, and
// only then renamed over the target. On any failure the new file is removed
// and AtomicWriteError is thrown. A file that is there keeps its permissions;
// a read-only one is refused, not replaced.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// For tests: makes every following WriteFileAtomically fail with errorNumber
// once failAfterBytes bytes of its data are written, as a full disk would.
// std::nullopt restores normal writing.
struct WriteFault {
    std::size_t failAfterBytes = 0;
    int errorNumber = 0;
};
void SetWriteFaultForTesting(std::optional<WriteFault> fault);

}  // namespace ondulix
