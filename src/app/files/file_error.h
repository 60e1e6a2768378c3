// The errors of the picture and settings files. Each what() is a complete
// message for the user: the window shows it as it is in its error box.
#pragma once

#include <stdexcept>
#include <string>

namespace ondulix {

// Any failure to read or write a picture or settings file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture that cannot be read or written: damaged data, a kind of file the
// program does not know, or a size beyond what it can hold.
class PictureError : public FileError {
public:
    using FileError::FileError;
};

// A picture file whose contents its reader cannot decode: damaged, cut short,
// or a layout the reader does not know. The readers work on bytes and give
// the format's own message; LoadPictureFile adds the file's name, as
// <message> in "<name>".
class PictureDataError : public PictureError {
public:
    using PictureError::PictureError;
};

// A settings file that cannot be read or written. what() is one of "File not
// found", "Invalid filename", "Too many open files", "File access denied",
// "Disk full" or "I/O error N"; ErrorNumber() is the system's errno behind it.
class SettingsFileError : public FileError {
public:
    SettingsFileError(const std::string& text, int errorNumber) : FileError(text), errorNumber_(errorNumber) {}
    int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

}  // namespace ondulix
