// The effect controls held in memory: the ControlPanel every PreviewSession
// runs its engine on, whether a window shows it or not (the command-line
// renderer, tests). It starts with the controls' start-up values, parses a
// field's text as it is put in, and keeps the spin edits' text rules.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/engine/control_panel.h"
#include "app/engine/spin_edit_model.h"

namespace ondulix {

class MemoryPanel : public ControlPanel {
public:
    MemoryPanel();

    // Runs on every change of a spin edit's value (the engine's SpinChanged).
    std::function<void(int effect)> onSpinChanged;
    // Runs when a spin edit's text changes and its value does not (an emptied text).
    std::function<void(int effect)> onSpinTextChanged;
    // Runs on every change of a check box's state.
    std::function<void(BoxId box)> onBoxChanged;
    // Run on every change of a field's text, and on every value put in a value label.
    std::function<void(FieldId field)> onFieldChanged;
    std::function<void(ParamId param)> onLabelChanged;

    // Takes every control's text, state and shown value from other, telling no one;
    // the callbacks stay this panel's own.
    void CopyValuesFrom(const MemoryPanel& other);

    const IntegerField& Field(FieldId field) const override;
    void SetFieldText(FieldId field, const std::string& text) override;
    bool BoxChecked(BoxId box) const override;
    void SetBoxChecked(BoxId box, bool checked) override;
    std::optional<std::int32_t> ValueLabel(ParamId param) const override;
    void SetValueLabel(ParamId param, std::optional<std::int32_t> value) override;
    int SpinValue(int effect) const override;
    std::string SpinText(int effect) const override;
    void SetSpinValue(int effect, int value) override;
    void SetSpinText(int effect, const std::string& text) override;

private:
    void Report(int effect, bool valueChanged, bool textChanged) const;

    std::array<IntegerField, kFieldCount> fields_;
    std::array<bool, kBoxCount> boxes_{};
    std::array<std::optional<std::int32_t>, kParamCount> labels_{};
    std::array<SpinEditModel, kEffectCount> spins_;
};

}  // namespace ondulix
