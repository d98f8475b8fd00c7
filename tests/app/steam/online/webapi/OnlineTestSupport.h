#pragma once

#include "app/core/AppLog.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace kestrovin::test {

// Two real-looking accounts (SteamID64).
inline const QString steamA = QStringLiteral("76561198046174695");
inline const QString steamB = QStringLiteral("76561199474509223");

// A fake content server on 127.0.0.1, a virtual clock and the captured log. Every
// token the fake server mints starts with "tok-", so the fixture can check at the end
// that no log line ever carried one.
class OnlineTest : public ::testing::Test {
protected:
    OnlineTest()
        : clockOverride(clock)
        , logRegistration(logSink)
    {
    }

    void TearDown() override
    {
        for (const QString& line : logSink->messages())
            EXPECT_FALSE(line.contains(QLatin1String("tok-"))) << "a token reached the log: " << line.toStdString();
    }

    // Lets the event loop run for a while, so that work which should not happen has
    // had its chance to happen.
    static void runEventsFor(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Answers "/session" with "tok-1", "tok-2", ... valid for `lifetimeSeconds`.
    void serveTokens(int lifetimeSeconds = 3600)
    {
        server.on("POST", QStringLiteral("/session"), [this, lifetimeSeconds](const RecordedHttpRequest&) {
            ++minted;
            return FakeHttpAnswer::json(
                QStringLiteral(R"({"access_token":"tok-%1","expires_in":%2})").arg(minted).arg(lifetimeSeconds).toUtf8());
        });
    }

    int sessionCalls() const { return int(server.requestsTo("POST", QStringLiteral("/session")).size()); }

    bool logged(LogLevel level, const QString& line) const { return logSink->messages(level).contains(line); }

    static QByteArray realWebApiAnswer(const QString& name)
    {
        QFile file(QStringLiteral(KESTROVIN_REAL_STEAM_DIR "/webapi-json/Olgagr-steam-web-api-vcr-2015/") + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    VirtualClock clock;
    ClockOverride clockOverride;
    std::shared_ptr<CapturingLogSink> logSink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration;
    FakeHttpServer server;
    int minted = 0;
};

// Starts a task now and lets the test await it later.
template<typename T>
struct Started {
    explicit Started(QCoro::Task<T> task)
        : task(std::move(task))
    {
    }
    T result() { return await(std::move(task)); }
    QCoro::Task<T> task;
};

} // namespace kestrovin::test
