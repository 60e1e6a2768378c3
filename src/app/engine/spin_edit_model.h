// The text rules of an order spin edit, shared by the window's spin edits and
// the settings loader of the command-line renderer.
#pragma once

#include <string>

namespace ondulix {

class SpinEditModel {
public:
    SpinEditModel(int minimum, int maximum, int value);

    int Value() const { return value_; }
    const std::string& Text() const { return text_; }

    // The user (or the settings loader) puts a text into the spin edit. A whole
    // number is clamped into range and the text rewritten as that number; an
    // empty text stays empty and keeps the value; any other text is replaced by
    // the current value. Returns true when the value changed.
    bool SetText(const std::string& text);
    // Sets the value (clamped) and rewrites the text; true when the value changed.
    bool SetValue(int value);

private:
    int minimum_;
    int maximum_;
    int value_;
    std::string text_;
};

}  // namespace ondulix
