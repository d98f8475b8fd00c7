#include "app/ui/kit/ButtonAction.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"

namespace kestrovin {

namespace {

// Owns the action for as long as it runs; QCoro keeps a coroutine whose task was
// dropped running to its end.
QCoro::Task<> guardAction(QString topic, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[%1] action failed").arg(topic), error, stackTraceOf(error));
    }
}

} // namespace

void runButtonAction(const QString& topic, QCoro::Task<> task)
{
    auto running = guardAction(topic, std::move(task));
    Q_UNUSED(running);
}

} // namespace kestrovin
