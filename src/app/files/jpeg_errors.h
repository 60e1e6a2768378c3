// libjpeg's fatal errors and warnings, as this library handles them. Internal
// to the JPEG reader and writer.
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back to the setjmp of the function that called into libjpeg;
// those functions hold no objects with destructors, so nothing is skipped, and
// no C++ exception ever crosses libjpeg's C frames. Warnings are counted in
// pub.num_warnings, silently, and decoding goes on.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

namespace ondulix {

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
};

// Fills the manager and returns what goes into cinfo.err.
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager);

// "JPEG error #N" with the number of the message libjpeg gave up with.
std::string JpegErrorText(const JpegErrorManager& manager);

}  // namespace ondulix
