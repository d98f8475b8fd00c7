/*
 * Looks up values in a recorded request by a linear scan, giving the first match or nullopt when
 * none matches.
 */
#include "tests/support/RecordedHttpRequest.h"

namespace kestrovin::test {

std::optional<QString> RecordedHttpRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> RecordedHttpRequest::header(const QByteArray& name) const
{
    for (const auto& [field, value] : headers) {
        // "content-type" finds a header sent as "Content-Type".
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace kestrovin::test
