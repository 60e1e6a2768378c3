// The names of numbered frames, one picture file a frame. Every name comes
// from a pattern with one printf-style integer field: the renderer takes one
// as it is (frames/f%04d.bmp), the window's export makes one from a plain
// name (name.png: name%04d.png, so name0001.png, ...).
#pragma once

#include <cstdint>
#include <string>

namespace ondulix {

enum class FramePatternFault {
    None,
    FieldTooWide,  // a field wider than 64 characters
    NotOneField,   // no integer field, more than one, or a "%" that starts none
};

// What is wrong with a pattern, the first fault from its start.
FramePatternFault FramePatternFaultOf(const std::string& pattern);

// A frame's file name: the pattern's one integer field (%d, %i or %u, with
// optional 0 or - flags and a width, e.g. %04d) replaced by the number;
// "%%" stands for "%". The pattern is never handed to printf itself.
// Throws std::invalid_argument for a pattern with a fault.
std::string FrameFileName(const std::string& pattern, std::int64_t frame);

// The pattern of numbered frames named after path: the number, four digits
// at least, before the extension (or at the end of a name without one); any
// "%" in path stands for itself.
std::string NumberedFramePattern(const std::string& path);

// Frame n of the numbered frames named after path: name.png gives name0001.png.
std::string NumberedFrameName(const std::string& path, std::int64_t frame);

}  // namespace ondulix
