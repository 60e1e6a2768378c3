// Whole numbers as the user types them into the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

}  // namespace ondulix
