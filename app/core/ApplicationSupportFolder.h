#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// The application-support folder as the host names it, created with its parents when
// missing. Throws StorageError when the host knows no such folder or it cannot be made.
QCoro::Task<QString> applicationSupportFolder();

} // namespace kestrovin
