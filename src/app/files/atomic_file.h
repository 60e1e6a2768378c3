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
// <reason>" when the file could not be made or put in place, "Cannot write
// file "<path>". <reason>" when it was made and writing into it or flushing
// it failed (a full disk); ErrorNumber() is the system's errno behind it
// (ENOSPC when the disk took fewer bytes than asked).
class AtomicWriteError : public FileError {
public:
    enum class Step { Create, Write };
    AtomicWriteError(const std::string& path, int errorNumber, Step step = Step::Create);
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

// The same, for a file written piece by piece (an animation of many frames):
// the pieces go to a new hidden file beside path, and Commit() flushes it to
// the disk and renames it over path. Until then path is untouched; a writer
// that goes without Commit() removes its new file. Every failure throws
// AtomicWriteError naming path.
class AtomicFileWriter {
public:
    // Refuses a read-only file at path; creates the new file.
    explicit AtomicFileWriter(const std::string& path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // The new file, for code that must open it again by name (to read back
    // what it wrote).
    const std::string& TempPath() const { return tempPath_; }
    int Fd() const { return fd_; }
    // Writes all of bytes at the file's current position.
    void Write(std::span<const std::uint8_t> bytes);
    // Writes all of bytes at offset, over what is there, leaving the file's
    // position as it was: a header's field known only once the rest is
    // written (a frame count, a size).
    void WriteAt(std::span<const std::uint8_t> bytes, std::uint64_t offset);
    void Commit();
    // Removes the new file now; path stays as it was.
    void Abandon();

private:
    std::string path_, tempPath_;
    int fd_ = -1;
    unsigned mode_ = 0;  // the old file's permissions, kept by the new one
    bool replacing_ = false;
    std::size_t written_ = 0;
};

// Removes the hidden new files that an earlier run of the program left in
// folder when it was killed before it could remove them: regular files of
// this user named as AtomicFileWriter names them (".NAME.tmp-PID-N") whose
// process is gone. A file whose process still runs, or any other file, is
// left alone. Never throws.
void RemoveStaleTemporaries(const std::string& folder);

// For tests: makes every following WriteFileAtomically (and every
// AtomicFileWriter) fail with errorNumber once failAfterBytes bytes of its
// data are written, as a full disk would.
// std::nullopt restores normal writing.
struct WriteFault {
    std::size_t failAfterBytes = 0;
    int errorNumber = 0;
};
void SetWriteFaultForTesting(std::optional<WriteFault> fault);

}  // namespace ondulix
