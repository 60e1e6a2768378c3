// File > "Export Animation...": the dialog that chooses the file, length,
// frame rate, loop count, quality, encoding speed and size, and the export
// itself, which runs on its own copy of the engine off the user-interface
// thread while a progress dialog shows how far it is.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/files/animation_writer.h"
#include "app/files/frame_scaler.h"

class QWidget;

namespace ondulix {

class AnimationFrames;
class TfMain;

// What the dialog offers before the user chooses.
struct ExportDefaults {
    std::optional<std::int64_t> period;  // frames of one seamless loop, when within the limit
    std::int64_t periodLimit = 0;
    std::int32_t interval = 0;  // the preview's step interval, milliseconds
    int width = 0, height = 0;
    // Seconds one frame of the animation takes to make at the picture's
    // size, measured when first asked (empty: unknown). The dialog asks it only
    // to warn of a custom size that would take long.
    std::function<double()> secondsPerFrame;
};

struct ExportChoice {
    // An animation file (.gif, .mp4, .webm, .webp, .apng), or the name of
    // numbered frames (.png, .jpg, .jpeg, .bmp): name.png gives name0001.png ...
    std::string path;
    bool seamlessLoop = false;
    std::int64_t frames = 100;
    FrameRate rate;
    int loopCount = 0;
    int quality = 0;  // 0: the format's default
    EncodingSpeed speed = EncodingSpeed::Balanced;
    std::optional<OutputSize> size;  // nothing: the picture's own, frames unscaled
};

// What the export asks of a person and of the desktop, each replaceable: an
// empty one is the real thing. Each main window holds its own
// (TfMain::exportHooks), which tests fill in to answer and to watch.
struct ExportHooks {
    // Answers the dialog instead of a person: false stands for Cancel.
    std::function<bool(ExportChoice& choice, const ExportDefaults& defaults)> answer;
    // Answers the question asked before a file is replaced: true for Yes.
    std::function<bool(const QString& question)> replace;
    // Sees the progress box's words for every frame written, on the export's
    // own thread.
    std::function<void(const QString& text)> progress;
    // Sees what the dialog a person sees chose, once it is accepted.
    std::function<void(const ExportChoice& choice)> chosen;
    // Opens the folder for the status bar's "Open Folder" instead of the
    // desktop's file manager; false when it could not.
    std::function<bool(const QString& folder)> openFolder;
};

// The last choices, kept across runs (QSettings, under "export"): the next
// export's dialog starts from them. Forget drops them (a first run).
std::optional<ExportChoice> RememberedExport();
void RememberExport(const ExportChoice& choice);
void ForgetRememberedExport();

// The command: the frames pressing "Preview" now would show (a bad field gives
// its usual error and nothing is written), or while a preview runs its
// frames from the first. The window is not changed; its exportHooks are used.
// The dialog starts from the last choices (RememberedExport); when the file
// cannot be written it comes back, with the error shown, so that another name
// can be chosen.
void ExportAnimation(TfMain& window);

// Exports choice from frames on a worker thread with a progress dialog that
// can cancel; returns false when cancelled. Errors are thrown as they are.
// When parent is the main window, its status bar then says what was written.
bool RunExport(QWidget* parent, AnimationFrames& frames, const ExportChoice& choice, const ExportDefaults& defaults,
               const ExportHooks& hooks = {});

}  // namespace ondulix
