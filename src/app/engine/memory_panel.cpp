/*
 * Holds the control values in arrays indexed by the enum ids, and by effect number minus one for
 * the spin edits. The setters store first and call back afterwards, so a callback reads the new
 * state. Fields, boxes and spin edits stay silent when nothing changed, while a value label
 * reports every write, even of the same value.
 */
#include "app/engine/memory_panel.h"

#include <utility>

namespace ondulix {
namespace {
// The spin edit of effect k holds 1 to kEffectCount and starts at k.
template <std::size_t... I>
std::array<SpinEditModel, kEffectCount> StartSpins(std::index_sequence<I...>) {
    return {SpinEditModel(1, kEffectCount, static_cast<int>(I) + 1)...};
}
}  // namespace

MemoryPanel::MemoryPanel() : spins_(StartSpins(std::make_index_sequence<kEffectCount>())) {
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = IntegerField(kFields[i].start);
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i] = kBoxes[i].checkedAtStart;
}

const IntegerField& MemoryPanel::Field(FieldId field) const { return fields_[static_cast<std::size_t>(field)]; }

void MemoryPanel::CopyValuesFrom(const MemoryPanel& other) {
    fields_ = other.fields_;
    boxes_ = other.boxes_;
    labels_ = other.labels_;
    spins_ = other.spins_;
}

void MemoryPanel::SetFieldText(FieldId field, const std::string& text) {
    IntegerField& held = fields_[static_cast<std::size_t>(field)];
    // Texts are compared, not numbers, so another spelling of the same number still replaces the
    // field and is reported.
    if (held.Text() == text) return;
    held = IntegerField(text);
    if (onFieldChanged) onFieldChanged(field);
}

bool MemoryPanel::BoxChecked(BoxId box) const { return boxes_[static_cast<std::size_t>(box)]; }

void MemoryPanel::SetBoxChecked(BoxId box, bool checked) {
    bool& state = boxes_[static_cast<std::size_t>(box)];
    if (state == checked) return;
    state = checked;
    if (onBoxChanged) onBoxChanged(box);
}

std::optional<std::int32_t> MemoryPanel::ValueLabel(ParamId param) const {
    return labels_[static_cast<std::size_t>(param)];
}

void MemoryPanel::SetValueLabel(ParamId param, std::optional<std::int32_t> value) {
    labels_[static_cast<std::size_t>(param)] = value;
    if (onLabelChanged) onLabelChanged(param);
}

int MemoryPanel::SpinValue(int effect) const { return spins_[static_cast<std::size_t>(effect - 1)].Value(); }

std::string MemoryPanel::SpinText(int effect) const { return spins_[static_cast<std::size_t>(effect - 1)].Text(); }

void MemoryPanel::SetSpinValue(int effect, int value) {
    SpinEditModel& spin = spins_[static_cast<std::size_t>(effect - 1)];
    // Taken before the call because SetValue returns only whether the value changed. The text can
    // change alone, and Report needs both answers.
    const std::string before = spin.Text();
    const bool valueChanged = spin.SetValue(value);
    Report(effect, valueChanged, before != spin.Text());
}

void MemoryPanel::SetSpinText(int effect, const std::string& text) {
    SpinEditModel& spin = spins_[static_cast<std::size_t>(effect - 1)];
    const std::string before = spin.Text();
    const bool valueChanged = spin.SetText(text);
    Report(effect, valueChanged, before != spin.Text());
}

// At most one callback runs: a changed value goes to onSpinChanged alone, even when the text
// changed with it, and onSpinTextChanged hears only of a text change that left the value as it
// was.
void MemoryPanel::Report(int effect, bool valueChanged, bool textChanged) const {
    if (valueChanged) {
        if (onSpinChanged) onSpinChanged(effect);
    } else if (textChanged && onSpinTextChanged) {
        onSpinTextChanged(effect);
    }
}

}  // namespace ondulix
