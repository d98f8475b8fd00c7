#pragma once

#include "app/core/AppLog.h"
#include "app/steam/online/CommunityAnswer.h"
#include "engine/http/HttpClient.h"
#include "tests/engine/http/HttpTestSupport.h"
#include "tests/support/Await.h"
#include "tests/support/FakeHttpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <type_traits>
#include <variant>
#include <memory>

namespace kestrovin {

template<typename T, typename Family>
struct IsAnswerKind : std::false_type {};
template<typename T, typename... Kinds>
struct IsAnswerKind<T, std::variant<Kinds...>> : std::bool_constant<(std::is_same_v<T, Kinds> || ...)> {};

// Answers print by kind and field in test failures (the variant printer prints its
// alternative, so each kind needs this).
template<typename Kind>
    requires IsAnswerKind<Kind, CommunityAnswer>::value
void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << describeCommunityAnswer(CommunityAnswer(kind)).toStdString();
}

} // namespace kestrovin

namespace kestrovin::test {

inline std::unique_ptr<HttpClient> clientOf(const FakeHttpServer& server, HttpClientOptions options = roomForHandshakes())
{
    return std::make_unique<HttpClient>(server.baseUrl(), options);
}

inline QByteArray realSteamFile(const QString& relativePath)
{
    QFile file(QStringLiteral(KESTROVIN_REAL_STEAM_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << relativePath.toStdString();
    return file.readAll();
}

inline QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Captures the app log for one test.
struct CapturedLog {
    std::shared_ptr<CapturingLogSink> sink = std::make_shared<CapturingLogSink>();
    LogSinkRegistration registration{sink};

    QStringList warnings() const { return sink->messages(LogLevel::warning); }
    QStringList errors() const { return sink->messages(LogLevel::error); }
    QStringList debugs() const { return sink->messages(LogLevel::debug); }
};

// Runs a task to its end and answers what it threw, or nothing.
template<typename T>
std::exception_ptr failureOfTask(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace kestrovin::test
