// libjpeg's fatal errors and warnings, as this library handles them. Internal
// to the JPEG reader and writer.
//
// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours keeps libjpeg's text for the message and longjmps back to the setjmp of
// the function that called into libjpeg; those functions hold no objects with
// destructors, so nothing is skipped, and no C++ exception ever crosses
// libjpeg's C frames. Warnings are counted in pub.num_warnings, silently, and
// decoding goes on, except the one for a file that ends before its picture
// does (JWRN_JPEG_EOF), which is fatal: libjpeg would fill the rest of the
// picture with grey and say nothing.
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
    char text[JMSG_LENGTH_MAX] = {};  // libjpeg's own text for the error it gave up with
};

// Fills the manager and returns what goes into cinfo.err.
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager);

// "JPEG error #N (text)" with the number of the message libjpeg gave up with
// and libjpeg's text for it, e.g. "JPEG error #53 (Not a JPEG file: starts
// with 0x42 0x4d)"; the number alone when libjpeg gave no text.
std::string JpegErrorText(const JpegErrorManager& manager);

}  // namespace ondulix
