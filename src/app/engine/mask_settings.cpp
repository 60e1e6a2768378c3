/*
 * Stores a mask beside a settings file and finds it again through a named line. Saving derives the
 * picture's name, writes the picture, then appends the line and writes the settings. Reading looks
 * for that line, checks the name and loads from the settings file's folder, turning a loader's
 * exception into a message for the user.
 */
#include "app/engine/mask_settings.h"

#include <exception>
#include <optional>

#include "app/engine/settings.h"
#include "app/files/picture_files.h"

namespace ondulix {
namespace {

// The folder part of a path, with its final "/", or nothing.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MaskFileNameFor(const std::string& settingsPath) {
    std::string name = NameOf(settingsPath);
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place counts as part of the name: ".onx" gives ".onx.mask.png", while
    // "a.b.onx" loses only its last part and gives "a.b.mask.png".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".mask.png";
}

bool IsBareFileName(const std::string& name) {
    // ".." is refused anywhere in the name, so "a..b.png" fails too.
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

void SaveSettingsWithMask(const std::string& settingsPath, const ControlPanel& panel, const GreyPicture& mask) {
    SettingsLines lines = CollectSettings(panel);
    if (!mask.Empty()) {
        const std::string name = MaskFileNameFor(settingsPath);
        SaveMaskFile(FolderOf(settingsPath) + name, mask);
        lines.push_back(NamedLineText(kMaskSettingName, name));
    }
    WriteSettingsFile(settingsPath, lines);
}

SettingsMask ReadSettingsMask(const std::string& settingsPath, const SettingsLines& lines) {
    std::optional<std::string> name;
    // Each match overwrites the one before, so a last line with an empty name also cancels a mask
    // named earlier.
    for (std::size_t i = kSettingsLineCount; i < lines.size(); ++i) {
        const std::optional<NamedSettingsLine> line = SplitNamedLine(lines[i]);
        if (line && line->name == kMaskSettingName) name = std::string(line->value);
    }
    if (!name || name->empty()) return NoMaskNamed{};
    const std::string settingsName = NameOf(settingsPath);
    if (!IsBareFileName(*name)) {
        return MaskNotLoaded{"The mask \"" + *name + "\" named in \"" + settingsName +
                             "\" was not loaded: a mask must be a file in the settings file's own folder, "
                             "named without a folder or \"..\""};
    }
    try {
        return MaskLoaded{LoadMaskFile(FolderOf(settingsPath) + *name)};
    } catch (const std::exception& e) {
        return MaskNotLoaded{"The mask \"" + *name + "\" named in \"" + settingsName + "\" was not loaded. " +
                             e.what()};
    }
}

}  // namespace ondulix
