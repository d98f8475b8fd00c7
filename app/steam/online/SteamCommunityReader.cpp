/*
 * Answers Community stats reads for the rest of the app, wrapping SteamCommunityPageClient with an
 * answer cache, a shared back-off, a private-account mark and a check against local unlock files.
 * readCommunityStats decides from the cache, the back-off and the private mark before any request.
 * Only then does it hand the key to m_pending, whose read runs fetchAndRecord. fetchAndRecord
 * fetches the page, may turn a zero-unlock public list into a private answer, and records the
 * back-off and the cache entry that later reads consult. Both coroutines hold a shared_ptr to the
 * reader across their awaits.
 */
#include "app/steam/online/SteamCommunityReader.h"

#include "app/core/AppLog.h"
#include "app/steam/online/SteamCommunityPageClient.h"
#include "engine/async/Clock.h"

#include <algorithm>

namespace kestrovin {

namespace {

bool showsNoUnlock(const CommunityAnswer& answer)
{
    // An empty achievement list also counts as showing no unlock, since none_of over nothing is
    // true.
    const auto* list = std::get_if<CommunityPublicList>(&answer);
    return list
        && std::none_of(list->achievements.cbegin(), list->achievements.cend(),
                        [](const CommunityAchievement& achievement) { return achievement.closed; });
}

} // namespace

SteamCommunityReader::SteamCommunityReader(std::shared_ptr<SteamCommunityPageClient> page, LocalUnlocks localUnlocks,
                                           PrivateProfileMark privateMark)
    : m_page(std::move(page))
    , m_localUnlocks(std::move(localUnlocks))
    , m_privateMark(std::move(privateMark))
{
}

QCoro::Task<CommunityAnswer> SteamCommunityReader::read(QString steamId, int appId, std::optional<CancelToken> cancel,
                                                        bool force)
{
    return readCommunityStats(std::move(steamId), appId, std::move(cancel), force);
}

std::optional<qint64> SteamCommunityReader::backoffUntil() const
{
    // A back-off that has already ended is reported as absent, though the field keeps its old
    // value.
    if (m_backoffUntil && *m_backoffUntil > Clock::current().nowMs())
        return m_backoffUntil;
    return std::nullopt;
}

void SteamCommunityReader::purgeExpiredAnswers(qint64 nowMs)
{
    using Entry = QHash<QString, std::pair<qint64, CommunityAnswer>>::iterator;
    // An entry stored at 1000 is dropped from a read at 91000, since 91000 - 1000 reaches the 90
    // 000 ms lifetime.
    m_answerCache.removeIf([nowMs](Entry entry) { return nowMs - entry->first >= answerLifetime.count(); });
}

QCoro::Task<CommunityAnswer> SteamCommunityReader::readCommunityStats(QString steamId, int appId,
                                                                      std::optional<CancelToken> cancel, bool force)
{
    const auto self = shared_from_this();
    // One cache and pending entry per account and game, as "<steamId>/<appId>".
    const QString key = steamId + QLatin1Char('/') + QString::number(appId);
    const qint64 now = Clock::current().nowMs();
    purgeExpiredAnswers(now);
    // A forced read skips only the cache; back-off and the private mark still apply.
    if (!force) {
        if (const auto cached = m_answerCache.constFind(key); cached != m_answerCache.cend())
            co_return CommunityAnswer(cached->second);
    }
    // With m_backoffUntil = now + 300000 after an unspecified rate limit, a read 100000 ms later
    // gets CommunityRateLimited with 200000 ms left and sends no request.
    if (m_backoffUntil && *m_backoffUntil > now)
        co_return CommunityRateLimited{std::chrono::milliseconds(*m_backoffUntil - now)};
    if (isAccountMarkedPrivate())
        co_return CommunityPrivate{};
    const QFuture<CommunityAnswer> read =
        m_pending.load(key, [&] { return fetchAndRecord(steamId, appId, key, std::move(cancel)); });
    co_return co_await read;
}

QCoro::Task<CommunityAnswer> SteamCommunityReader::fetchAndRecord(QString steamId, int appId, QString key,
                                                                  std::optional<CancelToken> cancel)
{
    const auto self = shared_from_this();
    CommunityAnswer answer = co_await m_page->readStatsPage(steamId, appId, std::move(cancel));

    bool unlockedOnDisk = false;
    // The local files are read only for a public list with no achievement closed, and only when a
    // LocalUnlocks function was given.
    if (showsNoUnlock(answer) && m_localUnlocks) {
        auto localRead = m_localUnlocks(appId);
        unlockedOnDisk = !(co_await std::move(localRead)).isEmpty();
    }
    if (unlockedOnDisk) {
        const auto count = std::get<CommunityPublicList>(answer).achievements.size();
        logWarning(QStringLiteral("[community] %1 reported 0 of %2 unlocked, and that contradicts what Steam wrote on this "
                                  "disk — reading the account as \"Game details: private\" rather than serving zeroes")
                       .arg(appId)
                       .arg(count));
        m_privateMark.markAccountPrivate();
        answer = CommunityPrivate{};
    }

    const qint64 now = Clock::current().nowMs();
    // A rate limit without its own wait holds every later read back for defaultBackoff.
    if (const auto* limited = std::get_if<CommunityRateLimited>(&answer))
        m_backoffUntil = now + limited->retryAfter.value_or(defaultBackoff).count();
    // Only answers that isKeptInAnswerCache accepts are stored, stamped with the time after the
    // page read.
    if (isKeptInAnswerCache(answer))
        m_answerCache.insert(key, {now, answer});
    co_return answer;
}

} // namespace kestrovin
