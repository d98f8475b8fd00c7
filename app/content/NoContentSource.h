#pragma once

#include "app/content/ContentSource.h"

namespace kestrovin {

// The content source when none is registered: there is no content, no server settles an
// index, and a report or a coverage request is not sent (so it answers false).
class NoContentSource final : public ContentSource {
public:
    QCoro::Task<std::optional<ContentIndex>> fetchIndex() override;
    QCoro::Task<std::optional<GameContent>> fetchGameContent(int appId) override;
    QCoro::Task<ContentRefreshOutcome> refreshOutcome() override;
    QCoro::Task<bool> reportProblem(int appId, QString version, QString category, QString steamId64,
                                    QString message) override;
    QCoro::Task<bool> requestUpdate(int appId, QString steamId64) override;
};

} // namespace kestrovin
