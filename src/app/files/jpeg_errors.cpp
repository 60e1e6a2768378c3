#include "app/files/jpeg_errors.h"

namespace ondulix {
namespace {

void ExitToCaller(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, manager->text);
    std::longjmp(manager->jump, 1);
}

// Warnings (level -1) about corrupt or missing data are counted, not printed;
// trace messages (levels 0 and up) are dropped. A file cut short is an error:
// its picture would be grey from where the data stop, with no word of it.
void CountWarning(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) cinfo->err->error_exit(cinfo);
    ++cinfo->err->num_warnings;
}

void StaySilent(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* pub = jpeg_std_error(&manager.pub);
    pub->error_exit = ExitToCaller;
    pub->emit_message = CountWarning;
    pub->output_message = StaySilent;
    return pub;
}

std::string JpegErrorText(const JpegErrorManager& manager) {
    std::string text = "JPEG error #" + std::to_string(manager.pub.msg_code);
    if (manager.text[0] != '\0') text += " (" + std::string(manager.text) + ")";
    return text;
}

}  // namespace ondulix
