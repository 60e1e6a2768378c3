// What the engine, the settings file and the command line's options need of
// the effect controls: the fields, the boxes, the values the value labels
// show and the order spin edits, as typed values. MemoryPanel, the one
// implementation, holds them in memory; each PreviewSession owns one, which
// the main window shows in its widgets (their layout and the labels' words
// are the window's) and the command-line renderer fills from a settings file
// and its options, so the engine never sees a widget.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/engine/controls.h"
#include "app/engine/int_text.h"
#include "app/engine/sweeps.h"

namespace ondulix {

class ControlPanel {
public:
    virtual ~ControlPanel() = default;

    // A field's text as the user left it, with its value parsed when it was put in.
    virtual const IntegerField& Field(FieldId field) const = 0;
    std::string FieldText(FieldId field) const { return Field(field).Text(); }
    virtual void SetFieldText(FieldId field, const std::string& text) = 0;

    virtual bool BoxChecked(BoxId box) const = 0;
    // A change of state is reported (PreviewSession's observer), so that a
    // window showing the controls runs the box's click handler, as a user's click does.
    virtual void SetBoxChecked(BoxId box, bool checked) = 0;

    // The value a parameter's value label shows: nothing until a preview's
    // frame first shows one (the label then shows its bare caption).
    virtual std::optional<std::int32_t> ValueLabel(ParamId param) const = 0;
    virtual void SetValueLabel(ParamId param, std::optional<std::int32_t> value) = 0;

    // The order spin edit of an effect (1..7 by effect number).
    virtual int SpinValue(int effect) const = 0;
    virtual std::string SpinText(int effect) const = 0;
    // Both report a change of value to the engine's change handler (Engine::SpinChanged)
    // before they return, exactly when the value changes.
    virtual void SetSpinValue(int effect, int value) = 0;
    virtual void SetSpinText(int effect, const std::string& text) = 0;
};

}  // namespace ondulix
