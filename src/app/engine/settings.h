// The effect controls to and from the 57 lines of a settings file: the seven
// order spin edits, the 41 fields and the nine check boxes, in component order.
#pragma once

#include <string>
#include <vector>

#include "app/engine/control_panel.h"
#include "app/files/settings_file.h"

namespace ondulix {

// A line per control: a control added to the tables needs its line in the file.
static_assert(kSettingsControlCount == kSettingsLineCount,
              "the settings file's line count must match the control tables (spin edits + fields + boxes)");

// The lines as "Save Settings" writes them: spin-edit and field texts as they
// stand, "1" or "0" for each box.
std::vector<std::string> CollectSettings(const ControlPanel& panel);

// Puts each line into its control as the user's own input would: spin edits
// take the text by their text rules (a change of value runs the order rule),
// fields take the text unchanged, a box is checked exactly when its line is
// "1". Controls that already hold a line's text or state do not react.
void ApplySettings(ControlPanel& panel, const std::vector<std::string>& lines);

}  // namespace ondulix
