#pragma once

#include "app/steam/online/CommunityStatsReader.h"
#include "app/steam/online/PrivateProfileMark.h"
#include "engine/async/SharedLoads.h"

#include <QHash>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace kestrovin {

class SteamCommunityPageClient;

// The Community stats reader the rest of the app calls. It keeps answers for 90 s per
// account and game, shares a read in flight, holds back every read after a rate limit,
// answers private while the account is marked private, and reads a public page showing
// zero unlocks against the local stats files. Runs on the UI thread.
class SteamCommunityReader : public CommunityStatsReader, public std::enable_shared_from_this<SteamCommunityReader> {
public:
    // App id to API name to local unlock time; empty when the files are missing or
    // unreadable. Read off the UI thread: the files are parsed.
    using LocalUnlocks = std::function<QCoro::Task<QHash<QString, qint64>>(int appId)>;

    static constexpr std::chrono::milliseconds answerLifetime{90'000};
    static constexpr std::chrono::milliseconds defaultBackoff{300'000};

    // Made with std::make_shared.
    SteamCommunityReader(std::shared_ptr<SteamCommunityPageClient> page, LocalUnlocks localUnlocks,
                         PrivateProfileMark privateMark);

    QCoro::Task<CommunityAnswer> read(QString steamId, int appId, std::optional<CancelToken> cancel = std::nullopt,
                                      bool force = false) override;
    QCoro::Task<CommunityAnswer> readCommunityStats(QString steamId, int appId, std::optional<CancelToken> cancel,
                                                    bool force);

    // The end of the back-off (Unix ms) while it lies in the future.
    std::optional<qint64> backoffUntil() const;
    bool isAccountMarkedPrivate() const { return m_privateMark.isAccountMarkedPrivate(); }

private:
    QCoro::Task<CommunityAnswer> fetchAndRecord(QString steamId, int appId, QString key, std::optional<CancelToken> cancel);
    void purgeExpiredAnswers(qint64 nowMs);

    std::shared_ptr<SteamCommunityPageClient> m_page;
    LocalUnlocks m_localUnlocks;
    PrivateProfileMark m_privateMark;
    QHash<QString, std::pair<qint64, CommunityAnswer>> m_answerCache; // key -> (time in Unix ms, answer)
    SharedLoads<QString, CommunityAnswer> m_pending;
    std::optional<qint64> m_backoffUntil;
};

} // namespace kestrovin
