#pragma once

#include <QJsonValue>
#include <QString>

namespace kestrovin {

// The text of a JSON value as Steam's loosely typed answers need it: a text as it is, a
// number in its shortest decimal form, true/false, and empty for null, lists and objects.
QString jsonTextForm(const QJsonValue& value);

} // namespace kestrovin
