#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace kestrovin {

// Starts a coroutine that a button or a page fires and forgets. Whatever escapes it is
// logged through the app log as an error under the topic ("[settings] action failed"),
// so no failure of a fired action goes unseen. The coroutine itself must still check,
// after each co_await, that the widgets it touches live.
void runButtonAction(const QString& topic, QCoro::Task<> task);

} // namespace kestrovin
