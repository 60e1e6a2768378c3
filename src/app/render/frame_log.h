// The CSV log of ondulix-render (--log): a line per frame with the values the
// value labels show after it. Users read it with their own tools, so its bytes
// are a file format: the columns and their words are fixed here, apart from
// the window's labels, whose words may change without changing a log.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "app/engine/control_panel.h"
#include "app/engine/sweeps.h"

namespace ondulix {

// A column of the log: a swept parameter's value, headed by its name and
// written as its words, a blank and the value ("Up Down: -126"), or the
// words alone before a frame has shown a value.
struct LogColumn {
    ParamId id;
    const char* header;
    const char* words;
};
inline constexpr std::array<LogColumn, kParamCount> kLogColumns{{
    {ParamId::BothUD, "lBothUD", "Up Down:"},
    {ParamId::BothLR, "lBothLR", "Left Right:"},
    {ParamId::UD, "lUD", "Up Down:"},
    {ParamId::LR, "lLR", "Left Right:"},
    {ParamId::Amp, "lAmp", "Amplitude:"},
    {ParamId::Wvl, "lLen", "Wavelength:"},
    {ParamId::Phs, "lPhs", "Phase:"},
    {ParamId::SelfUD, "lSelfUD", "Up Down:"},
    {ParamId::SelfLR, "lSelfLR", "Left Right:"},
    {ParamId::BfrUD, "lBfrUD", "Up Down:"},
    {ParamId::BfrLR, "lBfrLR", "Left Right:"},
    {ParamId::Swz, "lSwz", "Amount:"},
}};

namespace log_checks {
// A cell is written as it is, unquoted: no word may need CSV quoting.
constexpr bool NeedsNoQuoting(const char* text) {
    for (; *text != 0; ++text) {
        if (*text == ',' || *text == '"' || *text == '\n' || *text == '\r') return false;
    }
    return true;
}
constexpr bool ColumnsNeedNoQuoting() {
    for (const LogColumn& c : kLogColumns) {
        if (!NeedsNoQuoting(c.header) || !NeedsNoQuoting(c.words)) return false;
    }
    return true;
}
}  // namespace log_checks

static_assert(RowsInIdOrder<LogColumn>(kLogColumns), "kLogColumns: one column per ParamId, in enum order");
static_assert(log_checks::ColumnsNeedNoQuoting(), "kLogColumns: a header or words that CSV would have to quote");

class FrameLog {
public:
    // No path: no log. Writes the header line at once.
    explicit FrameLog(const std::string& path);

    // The line of a frame: its number, then each parameter's value as the
    // frame left it (labels, by ParamId); the cells of effects the panel has
    // unticked stay empty.
    void Write(std::int64_t frame, const ControlPanel& panel,
               const std::array<std::optional<std::int32_t>, kParamCount>& labels);

private:
    std::string path_;
    std::ofstream out_;
};

}  // namespace ondulix
