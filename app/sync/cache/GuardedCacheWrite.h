#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// Awaits one cache write and says whether it landed. A failure is logged at error
// level under `label` and never reaches the caller: the live data it was writing is
// still good, only the copy on disk is behind. Nothing is retried.
QCoro::Task<bool> guardedCacheWrite(QString label, QCoro::Task<> write);

} // namespace kestrovin
