#pragma once

#include "app/content/ContentIndex.h"
#include "app/content/ContentRefreshOutcome.h"
#include "app/content/GameContent.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// The app's only way to the content server. No operation raises for a network,
// server, cache or decoding problem: each answers none, an empty list or false, and
// logs. Used on the UI thread.
class ContentSource {
public:
    virtual ~ContentSource() = default;

    // The coverage index; none when it is unavailable or not published.
    virtual QCoro::Task<std::optional<ContentIndex>> fetchIndex() = 0;
    // One game's curated content; none when there is none to be had.
    virtual QCoro::Task<std::optional<GameContent>> fetchGameContent(int appId) = 0;
    // Fetches the index again: the app ids whose content changed since the last one
    // known, and whether the server settled the index this time.
    virtual QCoro::Task<ContentRefreshOutcome> refreshOutcome() = 0;
    // The changed app ids of refreshOutcome.
    QCoro::Task<QList<int>> refresh();
    // Sends a content-problem report; answers whether it was sent.
    virtual QCoro::Task<bool> reportProblem(int appId, QString version, QString category, QString steamId64,
                                            QString message) = 0;
    // Asks for a game's content to be written or updated; answers whether it was sent.
    virtual QCoro::Task<bool> requestUpdate(int appId, QString steamId64) = 0;
};

} // namespace kestrovin
