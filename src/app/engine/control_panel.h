// What the engine needs of the controls it is driven by. The main window
// implements it over its widgets; the command-line renderer over a settings
// file held in memory. The engine knows nothing else of either.
#pragma once

#include <string>

#include "app/engine/controls.h"

namespace ondulix {

class ControlPanel {
public:
    virtual ~ControlPanel() = default;

    virtual std::string FieldText(FieldId field) const = 0;
    virtual void SetFieldText(FieldId field, const std::string& text) = 0;

    virtual bool BoxChecked(BoxId box) const = 0;
    // Changing the state runs the box's click handler, as a user's click does.
    virtual void SetBoxChecked(BoxId box, bool checked) = 0;

    virtual void SetValueLabel(LabelId label, const std::string& caption) = 0;

    // The order spin edit of an effect (1..7 by effect number).
    virtual int SpinValue(int effect) const = 0;
    virtual std::string SpinText(int effect) const = 0;
    // Both report a change of value to the engine's change handler (Engine::SpinChanged)
    // before they return, exactly when the value changes.
    virtual void SetSpinValue(int effect, int value) = 0;
    virtual void SetSpinText(int effect, const std::string& text) = 0;
};

}  // namespace ondulix
