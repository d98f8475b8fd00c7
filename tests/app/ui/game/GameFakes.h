/*
 * Fake icon lookups for resolver tests, plus a recorder of resolver statuses. GatedLookup logs
 * each call with its own promise, so the test decides when, and how, each call ends, by answering
 * or failing it by index. instantLookup answers from a fixed file list without suspending.
 * recordStatuses stores the current status first, then each status the resolver announces.
 */
#pragma once

#include "app/ui/game/AchievementIconResolver.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <optional>
#include <vector>

namespace kestrovin::test {

// A file lookup whose answers the test gives, one call at a time.
class GatedLookup {
public:
    struct Call {
        qint64 appId = 0;
        QString iconName;
        std::shared_ptr<QPromise<std::optional<QString>>> answer;
    };

    AchievementIconLookup lookup()
    {
        // Capturing the shared_ptr by value keeps the call log alive as long as any copy of the
        // lambda.
        return [calls = m_calls](qint64 appId, QString iconName) {
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            calls->push_back(Call{appId, iconName, promise});
            return awaitAnswer(promise->future());
        };
    }

    std::vector<Call>& calls() { return *m_calls; }

    // index counts calls in the order they were made; at() throws std::out_of_range for a call
    // that never happened.
    void answer(size_t index, std::optional<QString> file)
    {
        auto& promise = *calls().at(index).answer;
        promise.addResult(std::move(file));
        promise.finish();
    }
    void fail(size_t index)
    {
        auto& promise = *calls().at(index).answer;
        promise.setException(std::make_exception_ptr(std::runtime_error("lookup failed")));
        promise.finish();
    }

private:
    // Turns the promise's future into the Task type a lookup must return; the task stays suspended
    // until answer or fail finishes the promise.
    static QCoro::Task<std::optional<QString>> awaitAnswer(QFuture<std::optional<QString>> future)
    {
        co_return co_await future;
    }

    std::shared_ptr<std::vector<Call>> m_calls = std::make_shared<std::vector<Call>>();
};

// The name is logged before answering; a listed name answers "/cache/" plus the name, for example
// "a.jpg" gives "/cache/a.jpg". It never suspends.
inline QCoro::Task<std::optional<QString>> answerAtOnce(std::shared_ptr<std::vector<QString>> asked, QStringList files,
                                                        QString iconName)
{
    asked->push_back(iconName);
    if (files.contains(iconName))
        co_return QStringLiteral("/cache/") + iconName;
    co_return std::nullopt;
}

// A lookup that answers at once: the file for any name listed, else none.
inline AchievementIconLookup instantLookup(std::shared_ptr<std::vector<QString>> asked, QStringList files = {})
{
    return [asked, files](qint64, QString iconName) -> QCoro::Task<std::optional<QString>> {
        return answerAtOnce(asked, files, std::move(iconName));
    };
}

// Every status the resolver announces, in order.
inline std::shared_ptr<std::vector<AchievementIconStatus>> recordStatuses(AchievementIconResolver& resolver)
{
    auto seen = std::make_shared<std::vector<AchievementIconStatus>>();
    seen->push_back(resolver.status());
    // The resolver is also the connection's context, so the connection ends when it is destroyed;
    // the shared vector stays readable after that.
    QObject::connect(&resolver, &AchievementIconResolver::statusChanged, &resolver,
                     [seen, &resolver] { seen->push_back(resolver.status()); });
    return seen;
}

} // namespace kestrovin::test
