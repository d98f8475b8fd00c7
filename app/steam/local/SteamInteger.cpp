/*
 * Parses a signed decimal integer from Steam's text files into a 64-bit value, and gives nothing
 * for any malformed or overflowing input.
 */
#include "app/steam/local/SteamInteger.h"

#include <limits>

namespace kestrovin {

std::optional<qint64> parseSteamInteger(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < trimmed.size() && (trimmed[pos] == u'+' || trimmed[pos] == u'-')) {
        negative = trimmed[pos] == u'-';
        ++pos;
    }
    // Empty or blank text, and a lone sign, give nothing.
    if (pos >= trimmed.size())
        return std::nullopt;
    // Accumulate toward the negative side so that the smallest 64-bit value fits.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; pos < trimmed.size(); ++pos) {
        const char16_t c = trimmed[pos].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // The check comes before the multiply, so that value * 10 - digit is known to stay at or
        // above the minimum. Once value is below that bound, any further digit would wrap.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart. So "9223372036854775808" without a minus sign
        // is refused here, while the same digits after '-' are accepted.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace kestrovin
