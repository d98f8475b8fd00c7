#pragma once

#include "app/content/ContentCache.h"
#include "app/content/ContentSource.h"
#include "app/content/ContentTokenSource.h"

#include <chrono>
#include <memory>

namespace kestrovin {

class HttpClient;

// The content source over HTTPS with a conditional-GET cache on disk: downloaded
// documents are served when the server is slow or unreachable, and revalidated with
// their ETag when it answers. Each document is asked for at most once per run (until
// `refresh` says it changed), and concurrent asks for one document share one load.
//
// The HTTP client is bound to the content server's base URL. Waits go through
// Clock::current(). Copies share one state; a load in flight keeps it alive.
class ContentClient final : public ContentSource {
public:
    // The longest wait for one GET; a later answer is ignored.
    static constexpr std::chrono::milliseconds fetchTimeout{5000};

    ContentClient(std::shared_ptr<HttpClient> client, ContentTokenSource tokens, ContentCache cache = ContentCache());

    QCoro::Task<std::optional<ContentIndex>> fetchIndex() override;
    QCoro::Task<std::optional<GameContent>> fetchGameContent(int appId) override;
    QCoro::Task<ContentRefreshOutcome> refreshOutcome() override;
    QCoro::Task<bool> reportProblem(int appId, QString version, QString category, QString steamId64,
                                    QString message) override;
    QCoro::Task<bool> requestUpdate(int appId, QString steamId64) override;

    struct State;
    struct IndexAnswer;

private:
    std::shared_ptr<State> m_state;
};

// The content client of the app: the given HTTP client (bound to the content server)
// and token source, with the content cache in the application-support folder.
std::shared_ptr<ContentClient> createContentClient(std::shared_ptr<HttpClient> client, ContentTokenSource tokens);

} // namespace kestrovin
