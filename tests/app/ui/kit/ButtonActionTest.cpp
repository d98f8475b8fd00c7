/*
 * These tests check that runButtonAction starts the given coroutine right away and watches how it
 * ends. An exception thrown after the coroutine suspends is logged at error level under the topic.
 * An action that finishes normally logs no errors. A capturing sink, registered for the scope of
 * each test, collects the log records.
 */
#include "app/core/AppLog.h"
#include "app/ui/kit/ButtonAction.h"
#include "tests/support/Await.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrovin {
namespace {

// Suspends on a zero-delay single-shot timer, so the throw happens later from the event loop,
// after runButtonAction has returned.
QCoro::Task<> failLater(std::shared_ptr<bool> started)
{
    *started = true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    throw std::runtime_error("disk full");
}

// Completes without ever suspending.
QCoro::Task<> finish(std::shared_ptr<bool> done)
{
    *done = true;
    co_return;
}

TEST(ButtonActionTest, AnErrorThatEscapesAFiredActionIsLoggedUnderItsTopic)
{
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration(sink);
    auto started = std::make_shared<bool>(false);
    runButtonAction(QStringLiteral("settings"), failLater(started));
    // The flag is already set, so the body ran up to its first suspension inside the call itself.
    EXPECT_TRUE(*started);
    // The error appears only after the timer fires in the event loop, so the test waits on the
    // sink instead of checking at once.
    ASSERT_TRUE(test::spinUntil([&] { return !sink->messages(LogLevel::error).isEmpty(); }));
    const auto records = sink->records();
    const auto& record = records.back();
    // The message is prefixed with the topic in brackets, and the exception itself travels
    // separately in the record's error.
    EXPECT_EQ(record.message, QStringLiteral("[settings] action failed"));
    EXPECT_EQ(describeError(record.error), QStringLiteral("disk full"));
}

TEST(ButtonActionTest, AnActionThatEndsWellLogsNothing)
{
    auto sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration(sink);
    auto done = std::make_shared<bool>(false);
    runButtonAction(QStringLiteral("library"), finish(done));
    EXPECT_TRUE(*done);
    // One pass of the event loop gives any deferred completion a chance to log before the sink is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink->messages(LogLevel::error).isEmpty());
}

} // namespace
} // namespace kestrovin
