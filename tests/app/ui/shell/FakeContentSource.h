#pragma once

#include "app/content/ContentSource.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QMap>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace kestrovin::test {

// A content source with a scripted refresh: its outcome, a failure, or a wait until the
// test opens the gate. Game content is answered from a map.
class FakeContentSource final : public ContentSource {
public:
    ContentRefreshOutcome outcome;
    bool refreshFails = false;
    QMap<int, std::optional<GameContent>> contents;
    QList<int> failingContent;
    int refreshCalls = 0;
    QList<int> contentAsked;

    // Holds every refresh until openGate().
    void closeGate()
    {
        m_gate = std::make_shared<QPromise<void>>();
        m_gate->start();
    }
    void openGate()
    {
        if (m_gate)
            m_gate->finish();
        m_gate.reset();
    }

    QCoro::Task<std::optional<ContentIndex>> fetchIndex() override { co_return std::nullopt; }

    QCoro::Task<std::optional<GameContent>> fetchGameContent(int appId) override
    {
        contentAsked << appId;
        if (failingContent.contains(appId))
            throw std::runtime_error("content fetch failed");
        const std::optional<GameContent> answer = contents.value(appId);
        co_return answer;
    }

    QCoro::Task<ContentRefreshOutcome> refreshOutcome() override
    {
        ++refreshCalls;
        if (m_gate) {
            QFuture<void> gate = m_gate->future();
            co_await gate;
        }
        if (refreshFails)
            throw std::runtime_error("refresh failed");
        // A copy: the next refresh answers the same.
        const ContentRefreshOutcome answer = outcome;
        co_return answer;
    }

    QCoro::Task<bool> reportProblem(int, QString, QString, QString, QString) override { co_return true; }
    QCoro::Task<bool> requestUpdate(int, QString) override { co_return true; }

private:
    std::shared_ptr<QPromise<void>> m_gate;
};

inline GameContent contentNamed(int appId, const QString& name)
{
    return GameContent(appId, name, QStringLiteral("draft"), {});
}

} // namespace kestrovin::test
