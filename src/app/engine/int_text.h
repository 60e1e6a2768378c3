// Whole numbers as the user types them into the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace ondulix {

// A field whose text is not a whole number: "'%s' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
};

// Optional leading blanks, an optional sign, then decimal digits, within the
// 32-bit signed range; anything else (empty text included) gives nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// ParseInteger, raising ConversionError with the text when it gives nothing.
std::int32_t ReadInteger(const std::string& text);

// The value in decimal: a leading "-" for negatives, no blanks or leading zeros.
std::string IntegerText(std::int64_t value);

// A whole-number field as the user left it: the text, kept as typed (the
// settings file saves it, and a message quotes it), and its value, parsed
// when the text was put in. A text that is no whole number keeps no value;
// whoever needs the value then raises the ConversionError that reading the
// text would (Engine::ReadField, naming the field).
class IntegerField {
public:
    IntegerField() = default;
    explicit IntegerField(std::string text) : text_(std::move(text)), value_(ParseInteger(text_)) {}
    explicit IntegerField(std::int32_t value) : text_(IntegerText(value)), value_(value) {}

    const std::string& Text() const { return text_; }
    const std::optional<std::int32_t>& Value() const { return value_; }

    bool operator==(const IntegerField&) const = default;

private:
    std::string text_;
    std::optional<std::int32_t> value_;
};

}  // namespace ondulix
