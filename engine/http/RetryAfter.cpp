/*
 * Turns a Retry-After header's whole number of seconds into a wait capped at a given longest
 * value.
 */
#include "engine/http/RetryAfter.h"

#include <QRegularExpression>

#include <algorithm>

namespace kestrovin {

std::optional<std::chrono::seconds> retryAfterDelay(const std::optional<QString>& header, std::chrono::seconds longest)
{
    if (!header)
        return std::nullopt;
    const QString text = header->trimmed();
    // Only an optional plus sign and digits pass, so "-5", "1.5" and a date all give no wait; "
    // 120 " passes once trimmed.
    static const QRegularExpression wholeNumber(QStringLiteral("^\\+?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch())
        return std::nullopt;
    bool fits = false;
    // A number of twenty digits fails to fit, so it yields `longest`.
    const qint64 seconds = text.toLongLong(&fits, 10);
    // Digits beyond 64 bits are still a (very long) wait.
    if (!fits || seconds > qint64(longest.count()))
        return longest;
    return std::chrono::seconds(seconds);
}

} // namespace kestrovin
