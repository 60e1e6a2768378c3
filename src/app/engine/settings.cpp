/*
 * Reads the control panel out into settings lines and puts such lines back. A frozen line finds
 * its control by position, a later one by name, and from there the control's kind decides how its
 * text is read, written and checked. CheckSettingsShape looks at the frozen lines without touching
 * the panel, so it has to be asked before ApplySettings, which puts those lines in unchecked.
 * ApplySettings tests only the named values and returns the ones it refused, and the two problem
 * types turn what was found into text for the user.
 */
#include "app/engine/settings.h"

#include <algorithm>

#include "app/engine/int_text.h"
#include "app/files/posix_file.h"

namespace ondulix {
namespace {

std::string ControlText(const ControlPanel& panel, SettingsControl control) {
    switch (control.kind) {
        case SettingsControl::Kind::Order:
            return panel.SpinText(control.id);
        case SettingsControl::Kind::Field:
            return panel.FieldText(static_cast<FieldId>(control.id));
        case SettingsControl::Kind::Box:
            return panel.BoxChecked(static_cast<BoxId>(control.id)) ? "1" : "0";
        case SettingsControl::Kind::None:
            break;
    }
    return {};
}

// The counterpart of ControlText. Order and field texts are set only when they differ, so that
// loading a value already shown sets nothing off. For a box, whatever is not "1" unchecks it, an
// empty text included.
void PutControlText(ControlPanel& panel, SettingsControl control, const std::string& text) {
    switch (control.kind) {
        case SettingsControl::Kind::Order:
            if (text != panel.SpinText(control.id)) panel.SetSpinText(control.id, text);
            break;
        case SettingsControl::Kind::Field:
            if (text != panel.FieldText(static_cast<FieldId>(control.id)))
                panel.SetFieldText(static_cast<FieldId>(control.id), text);
            break;
        case SettingsControl::Kind::Box:
            panel.SetBoxChecked(static_cast<BoxId>(control.id), text == "1");
            break;
        case SettingsControl::Kind::None:
            break;
    }
}

// The text a control holds at start-up.
std::string StartText(SettingsControl control) {
    switch (control.kind) {
        case SettingsControl::Kind::Order:
            // An effect starts at the place of its own number: the effect with id 3 starts with
            // the text "3".
            return IntegerText(control.id);
        case SettingsControl::Kind::Field:
            return IntegerText(Info(static_cast<FieldId>(control.id)).start);
        case SettingsControl::Kind::Box:
            return Info(static_cast<BoxId>(control.id)).checkedAtStart ? "1" : "0";
        case SettingsControl::Kind::None:
            break;
    }
    return {};
}

// A row without a table control must bring its own read and write. The static_assert proves this
// for kNamedSettings alone, so a caller passing another span has to keep the rule itself.
std::string NamedValue(const ControlPanel& panel, const NamedSetting& setting) {
    return setting.control.kind == SettingsControl::Kind::None ? setting.read(panel)
                                                               : ControlText(panel, setting.control);
}

void PutNamedValue(ControlPanel& panel, const NamedSetting& setting, const std::string& value) {
    if (setting.control.kind != SettingsControl::Kind::None) {
        PutControlText(panel, setting.control, value);
    } else if (value != setting.read(panel)) {
        setting.write(panel, value);
    }
}

// What a line of a settings file holds, as the question about a file of
// another shape says it.
const char* Expected(SettingsControl control) {
    switch (control.kind) {
        case SettingsControl::Kind::Order:
            return "an order position 1..7";
        case SettingsControl::Kind::Box:
            return "a check box state, 0 or 1";
        case SettingsControl::Kind::Field:
        case SettingsControl::Kind::None:
            break;
    }
    return "a field's text";
}

// The order spin edits show an empty text or the position they hold; a box
// line is written as "1" or "0".
bool Fits(SettingsControl control, const std::string& line) {
    switch (control.kind) {
        case SettingsControl::Kind::Order: {
            if (line.empty()) return true;
            const std::optional<std::int32_t> position = ParseInteger(line);
            // The bound follows kEffectCount, while Expected spells out "1..7" as text; the two
            // have to change together.
            return position && *position >= 1 && *position <= kEffectCount;
        }
        case SettingsControl::Kind::Box:
            return line == "0" || line == "1";
        case SettingsControl::Kind::Field:
        case SettingsControl::Kind::None:
            break;
    }
    // Fields and settings with their own write take every text here, so such a write must itself
    // cope with a value it cannot use.
    return true;
}

// A line as the message quotes it: at most 40 bytes, control characters as "?".
std::string Quoted(const std::string& line) {
    constexpr std::size_t kShown = 40;
    std::string shown = line.substr(0, kShown);
    // The cast matters where char is signed: bytes from 128 up would be negative, count as below
    // 32 and turn every non-ASCII letter into "?".
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127; }, '?');
    // Tests the whole line, not the cut one: 40 bytes are quoted as they are, 41 become 40 and
    // "...".
    if (line.size() > kShown) shown += "...";
    return "\"" + shown + "\"";
}

}  // namespace

SettingsLines CollectSettings(const ControlPanel& panel, std::span<const NamedSetting> named) {
    SettingsLines lines;
    lines.reserve(kFrozenSettingsLines.size() + named.size());
    for (const SettingsControl& control : kFrozenSettingsLines) lines.push_back(ControlText(panel, control));
    for (const NamedSetting& setting : named) lines.push_back(NamedLineText(setting.name, NamedValue(panel, setting)));
    return lines;
}

std::vector<NamedSettingProblem> ApplySettings(ControlPanel& panel, const SettingsLines& lines,
                                               std::span<const NamedSetting> named) {
    // Runs over the table and not over the lines, so a short file still sets every frozen control:
    // past its end, texts are emptied and boxes unchecked.
    for (std::size_t i = 0; i < kFrozenSettingsLines.size(); ++i)
        PutControlText(panel, kFrozenSettingsLines[i], i < lines.size() ? lines[i] : std::string());

    std::vector<NamedSettingProblem> problems;
    for (const NamedSetting& setting : named) {
        std::optional<std::string_view> value;
        for (std::size_t i = kFrozenSettingsLines.size(); i < lines.size(); ++i) {
            const std::optional<NamedSettingsLine> line = SplitNamedLine(lines[i]);
            // The search goes on after a match so that the last line wins: "smooth=1" followed by
            // "smooth=0" gives "0". Only that last value is tested below, so an unfit earlier one
            // is not reported.
            if (line && line->name == setting.name) value = line->value;
        }
        // A refused value is not the same as a missing line: the control keeps what it held before
        // the load, whereas a missing line puts its start value in.
        if (value && !Fits(setting.control, std::string(*value))) {
            problems.push_back({setting.name, std::string(*value), Expected(setting.control), setting.control});
            continue;
        }
        const std::string start =
            setting.control.kind == SettingsControl::Kind::None ? setting.initial : StartText(setting.control);
        PutNamedValue(panel, setting, value ? std::string(*value) : start);
    }
    return problems;
}

std::string NamedSettingProblem::Message(const std::string& path) const {
    // "sets/a.txt" is shown as "a.txt"; a path without a slash is shown whole.
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return "The setting \"" + name + "\" in \"" + file + "\" was not loaded: its value " + Quoted(value) + " is not " +
           expected + ".";
}

std::string SettingsShapeProblem::Message(const std::string& path) const {
    std::string text = "The file \"" + FullFileName(path) + "\" does not have the shape of a settings file: ";
    if (!found) {
        // line is the first one missing, so the file's last line is the one before it.
        text += line == 1 ? "it is empty" : "it ends after line " + std::to_string(line - 1);
        text += ", where a settings file has " + std::to_string(kSettingsLineCount) + " lines.";
    } else if (found->empty()) {
        // Among the frozen lines only a check box gets here, as Fits accepts an empty order or
        // field line.
        text += "line " + std::to_string(line) + " is empty where a settings file holds " + expected + ".";
    } else {
        text += "line " + std::to_string(line) + " holds " + Quoted(*found) + " where a settings file holds " +
                expected + ".";
    }
    return text;
}

std::optional<SettingsShapeProblem> CheckSettingsShape(const SettingsLines& lines) {
    for (std::size_t i = 0; i < kFrozenSettingsLines.size(); ++i) {
        const SettingsControl control = kFrozenSettingsLines[i];
        const int number = static_cast<int>(i) + 1;
        if (i >= lines.size()) return SettingsShapeProblem{number, Expected(control), std::nullopt};
        if (!Fits(control, lines[i])) return SettingsShapeProblem{number, Expected(control), lines[i]};
    }
    return std::nullopt;
}

}  // namespace ondulix
