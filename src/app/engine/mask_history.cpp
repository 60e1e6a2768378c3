/*
 * Keeps replaced masks in two stacks, newest at the back: Undo and Redo each push the mask in use
 * onto the other stack and take back the last one, while a new change empties the redo stack.
 */
#include "app/engine/mask_history.h"

#include <utility>

namespace ondulix {

void MaskHistory::Push(std::vector<GreyPicture>& steps, GreyPicture mask) {
    steps.push_back(std::move(mask));
    std::size_t bytes = 0;
    for (const GreyPicture& m : steps) bytes += m.Levels().size();
    // A 31st step drops the oldest, but a lone step stays even above kBytes.
    while (steps.size() > 1 && (steps.size() > kSteps || bytes > kBytes)) {
        bytes -= steps.front().Levels().size();
        steps.erase(steps.begin());
    }
}

void MaskHistory::Changed(GreyPicture before) {
    Push(undo_, std::move(before));
    redo_.clear();
}

bool MaskHistory::Undo(GreyPicture& current) {
    if (undo_.empty()) return false;
    Push(redo_, std::move(current));
    current = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool MaskHistory::Redo(GreyPicture& current) {
    if (redo_.empty()) return false;
    Push(undo_, std::move(current));
    current = std::move(redo_.back());
    redo_.pop_back();
    return true;
}

}  // namespace ondulix
