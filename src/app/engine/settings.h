// The effect controls to and from the lines of a settings file.
//
// The first 57 lines are frozen: the seven order spin edits, the 41 fields and
// the nine check boxes, one control a line, in the order in which every file
// so far was written (kFrozenSettingsLines). Programs that know only those
// lines read 57 of them and never look further, so a control added from now
// on takes no place among them: it gets a row in kNamedSettings and is written
// after the 57th line as "name=value". Loading reads those lines by name,
// passes over names it does not know, and gives a setting whose line is
// missing (a file from before it existed) its start-up value.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/engine/control_panel.h"
#include "app/engine/sweeps.h"
#include "app/files/settings_file.h"

namespace ondulix {

// A control of the tables in controls.h: an effect's order spin edit (by
// effect number), a field or a check box (an option's too).
struct SettingsControl {
    enum class Kind { None, Order, Field, Box };
    Kind kind = Kind::None;
    int id = 0;

    constexpr bool operator==(const SettingsControl&) const = default;
};

constexpr SettingsControl OrderOf(Effect effect) { return {SettingsControl::Kind::Order, static_cast<int>(effect)}; }
constexpr SettingsControl ControlOf(FieldId field) { return {SettingsControl::Kind::Field, static_cast<int>(field)}; }
constexpr SettingsControl ControlOf(BoxId box) { return {SettingsControl::Kind::Box, static_cast<int>(box)}; }

// Line k + 1 of every settings file holds control k of this table. It never
// changes: files written by any version load into every other.
// clang-format off
inline constexpr std::array<SettingsControl, kSettingsLineCount> kFrozenSettingsLines{{
    OrderOf(Effect::Both), OrderOf(Effect::UpDown), OrderOf(Effect::LeftRight), OrderOf(Effect::Waves),
    OrderOf(Effect::WaterSelf), OrderOf(Effect::WaterBuffer), OrderOf(Effect::Swizzle),
    // SineWave Both
    ControlOf(FieldId::fxBothUpDown), ControlOf(FieldId::fxBothLeftRight), ControlOf(FieldId::fxBothUDF),
    ControlOf(FieldId::fxBothLRT), ControlOf(FieldId::fxBothUDInc), ControlOf(FieldId::fxBothUDT),
    ControlOf(FieldId::fxBothLRF), ControlOf(FieldId::fxBothLRInc),
    // SineWave Up/Down
    ControlOf(FieldId::fxUDF), ControlOf(FieldId::fxUDT), ControlOf(FieldId::fxUDInc), ControlOf(FieldId::fxUDPks),
    // SineWave Left/Right
    ControlOf(FieldId::fxLRF), ControlOf(FieldId::fxLRInc), ControlOf(FieldId::fxLRPks), ControlOf(FieldId::fxLRT),
    // Waves
    ControlOf(FieldId::fxAmpF), ControlOf(FieldId::fxAInc), ControlOf(FieldId::fxAmpT), ControlOf(FieldId::fxWvlF),
    ControlOf(FieldId::fxWInc), ControlOf(FieldId::fxWvlT), ControlOf(FieldId::fxPhsF), ControlOf(FieldId::fxPInc),
    ControlOf(FieldId::fxPhsT),
    // Water Self
    ControlOf(FieldId::fxSelfUDF), ControlOf(FieldId::fxSelfLRF), ControlOf(FieldId::fxSelfUDT),
    ControlOf(FieldId::fxSelfLRT), ControlOf(FieldId::fxSelfUDInc), ControlOf(FieldId::fxSelfLRInc),
    // Water Buffer
    ControlOf(FieldId::fxBfrUDF), ControlOf(FieldId::fxBfrUDInc), ControlOf(FieldId::fxBfrUDT),
    ControlOf(FieldId::fxBfrLRF), ControlOf(FieldId::fxBfrLRinc), ControlOf(FieldId::fxBfrLRT),
    // QuibSwizzle
    ControlOf(FieldId::fxSwzF), ControlOf(FieldId::fxSwzT), ControlOf(FieldId::fxSwzInc),
    // the step interval
    ControlOf(FieldId::fxInterval),
    // the check boxes
    ControlOf(BoxId::cbReflect), ControlOf(BoxId::cbBoth), ControlOf(BoxId::cbUpDown), ControlOf(BoxId::cbLeftRight),
    ControlOf(BoxId::cbWaves), ControlOf(BoxId::cbWaterSelf), ControlOf(BoxId::cbWaterBuffer),
    ControlOf(BoxId::cbSwizzle), ControlOf(BoxId::cbBfrShow),
}};
// clang-format on

// A setting written after the 57 lines as "name=value".
struct NamedSetting {
    // Before the "=": letters, digits, "_", "-" and ".", unique in the table.
    const char* name;
    // A control of the tables in controls.h, read and put as the 57 lines are
    // (its row's start-up text or state is its default)...
    SettingsControl control = {};
    // ...or, for a setting held elsewhere (control None): its default, its
    // value as the controls hold it, and putting a value in as the user would.
    const char* initial = nullptr;
    std::string (*read)(const ControlPanel&) = nullptr;
    void (*write)(ControlPanel&, const std::string&) = nullptr;
};

// Controls other than the options (below) that are written by name after
// the 57 lines; none so far. A new one only adds its row here, e.g.
//   {.name = "fxBlur", .control = ControlOf(FieldId::fxBlur)},
// written as "fxBlur=3". The motion mask, which is no control, writes its own
// line "mask=NAME.mask.png" (mask_settings.h), which ApplySettings passes over.
inline constexpr std::array<NamedSetting, 0> kNamedControls{};

constexpr std::size_t NamedOptionCount() {
    std::size_t n = 0;
    for (const OptionSpec& o : kOptions) n += o.settingsName != nullptr ? 1 : 0;
    return n;
}

// The settings added after the 57 lines, in the order they are written: each
// option of kOptions that has a settings name, its box as "name=1" or
// "name=0" (Smooth Motion: "smooth="; a file without the line loads the option
// off), then kNamedControls. A new option takes its line by its row there.
inline constexpr std::array<NamedSetting, NamedOptionCount() + kNamedControls.size()> kNamedSettings = [] {
    std::array<NamedSetting, NamedOptionCount() + kNamedControls.size()> rows{};
    std::size_t i = 0;
    for (const OptionSpec& o : kOptions) {
        if (o.settingsName != nullptr) rows[i++] = NamedSetting{.name = o.settingsName, .control = ControlOf(o.box)};
    }
    for (const NamedSetting& n : kNamedControls) rows[i++] = n;
    return rows;
}();

namespace settings_checks {

// The 57 lines in the order of the control tables as every file so far holds
// them: the spin edits by effect, then kFields, then kBoxes as they stood.
constexpr bool FrozenLinesInFileOrder() {
    for (int line = 0; line < kSettingsLineCount; ++line) {
        const SettingsControl c = kFrozenSettingsLines[static_cast<std::size_t>(line)];
        const SettingsControl expected = line < 7    ? SettingsControl{SettingsControl::Kind::Order, line + 1}
                                         : line < 48 ? SettingsControl{SettingsControl::Kind::Field, line - 7}
                                                     : SettingsControl{SettingsControl::Kind::Box, line - 48};
        if (c != expected) return false;
    }
    return true;
}

constexpr int LinesHolding(SettingsControl control, std::span<const NamedSetting> named) {
    int count = 0;
    for (const SettingsControl& c : kFrozenSettingsLines) count += c == control ? 1 : 0;
    for (const NamedSetting& n : named) count += n.control == control ? 1 : 0;
    return count;
}

// Every spin edit, field and box has exactly one line, frozen or named.
constexpr bool EveryControlHasOneLine(std::span<const NamedSetting> named) {
    for (int e = 1; e <= kEffectCount; ++e)
        if (LinesHolding({SettingsControl::Kind::Order, e}, named) != 1) return false;
    for (int f = 0; f < kFieldCount; ++f)
        if (LinesHolding({SettingsControl::Kind::Field, f}, named) != 1) return false;
    for (int b = 0; b < kBoxCount; ++b)
        if (LinesHolding({SettingsControl::Kind::Box, b}, named) != 1) return false;
    return true;
}

constexpr bool NameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

constexpr bool SameName(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// Names that can stand before a "=", unique; each row either a control of the
// tables or a setting with its own read and write.
constexpr bool NamedRowsAreWellFormed(std::span<const NamedSetting> named) {
    for (std::size_t i = 0; i < named.size(); ++i) {
        const NamedSetting& n = named[i];
        if (n.name == nullptr || n.name[0] == 0) return false;
        for (const char* c = n.name; *c != 0; ++c)
            if (!NameCharacter(*c)) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(named[j].name, n.name)) return false;
        const bool own = n.initial != nullptr && n.read != nullptr && n.write != nullptr;
        if ((n.control.kind == SettingsControl::Kind::None) != own) return false;
    }
    return true;
}

}  // namespace settings_checks

static_assert(settings_checks::FrozenLinesInFileOrder(),
              "kFrozenSettingsLines: the 57 lines of every settings file so far, in their order; they never change");
static_assert(settings_checks::EveryControlHasOneLine(kNamedSettings),
              "a spin edit, field or box without its one line in the settings file: a control added to the tables "
              "gets a line by name (a kNamedControls row, or an option's settingsName), not a place among the 57 "
              "frozen lines");
static_assert(settings_checks::NamedRowsAreWellFormed(kNamedSettings),
              "kNamedSettings: a name empty, repeated or with a character other than letters, digits, _ - . ; or a "
              "row that is neither a table control nor has its own initial, read and write");

// The lines as "Save Settings" writes them: the 57 frozen lines (spin-edit and
// field texts as they stand, "1" or "0" for each box), then "name=value" for
// each named setting in table order.
SettingsLines CollectSettings(const ControlPanel& panel, std::span<const NamedSetting> named = kNamedSettings);

// A named line whose value its control cannot hold, such as "smooth=yes" for
// a check box: that control was left as it was, and the user is told.
struct NamedSettingProblem {
    std::string name;      // the setting's name, before the "="
    std::string value;     // the value the line gives it
    std::string expected;  // what the control takes
    SettingsControl control;

    // The text for the user, naming the settings file by its bare name.
    std::string Message(const std::string& path) const;
    bool operator==(const NamedSettingProblem&) const = default;
};

// Puts each of the 57 lines into its control as the user's own input would:
// spin edits take the text by their text rules (a change of value runs the
// order rule), fields take the text unchanged, a box is checked exactly when
// its line is "1"; a missing line counts as empty. Then each named setting
// takes the value of the last line past the 57th with its name, or its
// default when no line names it; lines with other names are passed over.
// Controls that already hold a line's text or state do not react.
//
// The 57 lines were written before any file could hold a line by name, and
// keep their loose rules. A named line is newer and stricter: one that gives
// a spin edit anything but an empty text or a place 1..7, or a box anything
// but "0" or "1", leaves its control as it was and is returned, in table
// order, for the caller to report; the other lines load all the same.
std::vector<NamedSettingProblem> ApplySettings(ControlPanel& panel, const SettingsLines& lines,
                                               std::span<const NamedSetting> named = kNamedSettings);

// The first line of a file that does not fit the shape of a settings file.
struct SettingsShapeProblem {
    int line;                          // 1-based
    std::string expected;              // what that line of a settings file holds
    std::optional<std::string> found;  // the line's text; none when the file ends before it

    // The text for the question asked before such a file is loaded, naming
    // the file and the line.
    std::string Message(const std::string& path) const;
};

// Whether the lines have the shape of a settings file, before anything is
// loaded from them: all 57 frozen lines present, each order line empty or an
// order position 1..7, each check box line "0" or "1" (field lines hold any
// text, as a field does). Lines past the 57th are not looked at. Every file
// this program writes has the shape; a text chosen by mistake rarely does.
std::optional<SettingsShapeProblem> CheckSettingsShape(const SettingsLines& lines);

}  // namespace ondulix
