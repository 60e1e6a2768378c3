/*
 * Keeps a bounded integer and its text together; parsed text takes the same clamping path as a
 * number.
 */
#include "app/engine/spin_edit_model.h"

#include <algorithm>

#include "app/engine/int_text.h"

namespace ondulix {

SpinEditModel::SpinEditModel(int minimum, int maximum, int value)
    : minimum_(minimum), maximum_(maximum), value_(std::clamp(value, minimum, maximum)), text_(IntegerText(value_)) {}

bool SpinEditModel::SetText(const std::string& text) {
    if (text.empty()) {
        // Only here does text_ stop spelling value_, until the next SetValue or unparsable text.
        text_.clear();
        return false;
    }
    if (const auto number = ParseInteger(text)) return SetValue(*number);
    text_ = IntegerText(value_);
    return false;
}

bool SpinEditModel::SetValue(int value) {
    const int clamped = std::clamp(value, minimum_, maximum_);
    // Compared after clamping: at 10 in 1..10, setting 50 returns false.
    const bool changed = clamped != value_;
    value_ = clamped;
    text_ = IntegerText(value_);
    return changed;
}

}  // namespace ondulix
