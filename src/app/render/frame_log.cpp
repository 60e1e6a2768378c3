/*
 * Writes the CSV header once when a path is given, then one line per frame; an empty path leaves
 * the stream unopened and turns every later write into a no-op.
 */
#include "app/render/frame_log.h"

#include <stdexcept>

#include "app/engine/int_text.h"

namespace ondulix {

FrameLog::FrameLog(const std::string& path) : path_(path) {
    if (path.empty()) return;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error("Cannot create file \"" + path + "\"");
    out_ << "frame";
    for (const LogColumn& column : kLogColumns) out_ << ',' << column.header;
    out_ << '\n';
}

void FrameLog::Write(std::int64_t frame, const ControlPanel& panel,
                     const std::array<std::optional<std::int32_t>, kParamCount>& labels) {
    if (path_.empty()) return;
    out_ << frame;
    for (const LogColumn& column : kLogColumns) {
        out_ << ',';
        // The comma is already out, so an unticked effect leaves an empty cell and later columns
        // stay in place.
        if (!panel.BoxChecked(Info(Info(column.id).effect).box)) continue;
        out_ << column.words;
        if (const std::optional<std::int32_t> value = labels[static_cast<std::size_t>(column.id)])
            out_ << ' ' << IntegerText(*value);
    }
    out_ << '\n';
    // Flushing first lets the check below report this frame's failure now.
    out_.flush();
    if (!out_) throw std::runtime_error("Cannot write to \"" + path_ + "\"");
}

}  // namespace ondulix
