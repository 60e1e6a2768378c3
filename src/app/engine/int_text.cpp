/*
 * Converts between whole numbers and field text; ParseInteger reports bad text as an empty result,
 * which ReadInteger turns into an exception.
 */
#include "app/engine/int_text.h"

#include <limits>

namespace ondulix {

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit keeps magnitude far from 64-bit overflow, however long the
        // text. The limit is one past the largest int32 so that -2147483648 gets through;
        // 2147483648 without the minus is refused after the loop.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadInteger(const std::string& text) {
    if (auto value = ParseInteger(text)) return *value;
    throw ConversionError(text);
}

std::string IntegerText(std::int64_t value) { return std::to_string(value); }

}  // namespace ondulix
