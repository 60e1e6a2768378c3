#include "app/files/jpeg_errors.h"

namespace ondulix {
namespace {

void ExitToCaller(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// Warnings (level -1) about corrupt or missing data are counted, not printed;
// trace messages (levels 0 and up) are dropped.
void CountWarning(j_common_ptr cinfo, int level) {
    if (level < 0) ++cinfo->err->num_warnings;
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
    return "JPEG error #" + std::to_string(manager.pub.msg_code);
}

}  // namespace ondulix
