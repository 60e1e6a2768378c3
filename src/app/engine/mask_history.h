// The masks a session's mask changes replaced, for Undo and Redo. Every change
// is one step: a brush stroke from press to release, Clear, Invert, Fill
// Moving, a mask opened, pasted or dropped, the mask of loaded settings.
#pragma once

#include <cstddef>
#include <vector>

#include "image/grey_picture.h"

namespace ondulix {

class MaskHistory {
public:
    // Undo keeps the last 30 changes, and no more of them than fit in 512 MB
    // (a few when the masks are very large), but always the last one.
    static constexpr std::size_t kSteps = 30;
    static constexpr std::size_t kBytes = std::size_t{512} << 20;

    // A change made: `before` is the mask it replaced. What could be redone goes.
    void Changed(GreyPicture before);
    // The mask before the last change, `current` kept for Redo; false (and
    // `current` untouched) when there is nothing to undo.
    bool Undo(GreyPicture& current);
    // The mask the last Undo replaced, `current` kept for Undo; false when
    // there is nothing to redo.
    bool Redo(GreyPicture& current);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

private:
    static void Push(std::vector<GreyPicture>& steps, GreyPicture mask);
    std::vector<GreyPicture> undo_, redo_;
};

}  // namespace ondulix
