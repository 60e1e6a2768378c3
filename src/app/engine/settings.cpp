#include "app/engine/settings.h"

namespace ondulix {

std::vector<std::string> CollectSettings(const ControlPanel& panel) {
    std::vector<std::string> lines;
    lines.reserve(kSettingsControlCount);
    for (int e = 1; e <= kEffectCount; ++e) lines.push_back(panel.SpinText(e));
    for (int f = 0; f < kFieldCount; ++f) lines.push_back(panel.FieldText(static_cast<FieldId>(f)));
    for (int b = 0; b < kBoxCount; ++b) lines.push_back(panel.BoxChecked(static_cast<BoxId>(b)) ? "1" : "0");
    return lines;
}

void ApplySettings(ControlPanel& panel, const std::vector<std::string>& lines) {
    std::size_t next = 0;
    const auto line = [&]() -> std::string { return next < lines.size() ? lines[next++] : (++next, std::string()); };
    for (int e = 1; e <= kEffectCount; ++e) {
        const std::string text = line();
        if (text != panel.SpinText(e)) panel.SetSpinText(e, text);
    }
    for (int f = 0; f < kFieldCount; ++f) {
        const std::string text = line();
        if (text != panel.FieldText(static_cast<FieldId>(f))) panel.SetFieldText(static_cast<FieldId>(f), text);
    }
    for (int b = 0; b < kBoxCount; ++b) panel.SetBoxChecked(static_cast<BoxId>(b), line() == "1");
}

}  // namespace ondulix
