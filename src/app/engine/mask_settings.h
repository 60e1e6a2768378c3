// The motion mask with the settings: "Save Settings" writes the mask as a
// grey PNG beside the settings file and names it in a line "mask=NAME" after
// the 57 lines; "Load Settings" and ondulix-render read it back from there.
// The mask is no control, so it has no row in kNamedSettings: ApplySettings
// passes its line over and the functions here handle it.
#pragma once

#include <string>
#include <variant>

#include "app/engine/control_panel.h"
#include "app/files/settings_file.h"
#include "image/grey_picture.h"

namespace ondulix {

inline constexpr char kMaskSettingName[] = "mask";

// The mask file of a settings file: the settings file's name without its
// extension, then ".mask.png" ("scene.onx" gives "scene.mask.png"), in the
// same folder. Returns the bare name.
std::string MaskFileNameFor(const std::string& settingsPath);

// Whether a mask name read from a settings file is a bare file name in the
// settings file's folder: not empty, no "/" or "\", no "..".
bool IsBareFileName(const std::string& name);

// "Save Settings" with a mask: the mask file first (when there is a mask),
// then the settings file naming it, so that a settings file never names a
// mask that was not written. Throws the writers' errors.
void SaveSettingsWithMask(const std::string& settingsPath, const ControlPanel& panel, const GreyPicture& mask);

// What the lines of a settings file say of the mask, read from the disk.
struct NoMaskNamed {};
struct MaskLoaded {
    GreyPicture mask;
};
struct MaskNotLoaded {
    std::string message;  // names the file and why, for the user
};
using SettingsMask = std::variant<NoMaskNamed, MaskLoaded, MaskNotLoaded>;

// The mask the last "mask=" line past the 57th names, read from the settings
// file's folder (LoadMaskFile). An empty name is no mask; a name that is no
// bare file name, or a file that is missing or cannot be read, is
// MaskNotLoaded with a message that says so. Never throws for a file.
SettingsMask ReadSettingsMask(const std::string& settingsPath, const SettingsLines& lines);

}  // namespace ondulix
