/*
 * Fetches one game's achievements and the owned games for a Steam id, and gates the achievement
 * request on client state. Each achievement call passes checkGate (private mark, then mute).
 * fetchWithProbe then lets the first call for an unverified id run alone while later calls await
 * its future and check the gate again. schedulePlayerAchievements takes a request slot, and
 * requestPlayerAchievements sends and hands the body to readPlayerStats or the error to
 * playerAchievementsFailed. Those two set the private mark or the mute that later gates read, and
 * the gates clear expired state themselves, also dropping the verified id. getOwnedGames skips the
 * gates, but its HTTP failures still mute.
 */
#include "app/steam/online/SteamWebApiClient.h"

#include "app/core/AppLog.h"
#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/core/TracedError.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamStatsUnusable.h"
#include "app/steam/online/SteamWebApiBackoff.h"
#include "engine/async/Clock.h"
#include "engine/async/SharedFuture.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <stdexcept>

namespace kestrovin {

namespace {

const QString playerAchievementsPath = QStringLiteral("/ISteamUserStats/GetPlayerAchievements/v1/");
const QString ownedGamesPath = QStringLiteral("/IPlayerService/GetOwnedGames/v1/");

std::runtime_error clientClosed()
{
    return std::runtime_error("the Steam Web API client was closed");
}

qint64 monotonicNow()
{
    return Clock::current().monotonicMs();
}

// What names a failure in the mute reason: the status when an answer came, else its kind.
QString failureName(const HttpFailure& failure)
{
    // With an answer, its status names the failure, so a 503 gives the mute reason "503" and the
    // backoff message "Steam Web API is in backoff after 503". Without an answer, the failure
    // kind's name is used.
    return failure.response() ? QString::number(failure.response()->status) : httpFailureKindName(failure.kind());
}

// The "playerstats" object of an answer; none when the body or the member is absent.
std::optional<QJsonObject> playerStatsOf(const QJsonValue& body)
{
    // A missing body becomes nullopt, which readPlayerStats reports as SteamStatsUnusable, whereas
    // a body of another type throws JsonFormatError.
    if (body.isNull() || body.isUndefined())
        return std::nullopt;
    if (!body.isObject())
        throw JsonFormatError(QStringLiteral("the answer is not a JSON object"));
    return json::optionalObject(body.toObject(), QStringLiteral("playerstats"));
}

// Steam answers a game without stats with status 400 and the same "playerstats" error
// it would send with 200; that is an answer about the game, not a failure of Steam.
bool isNoStatsRefusal(const HttpResponse& answer)
{
    // A 400 with any other body is not a refusal, so playerAchievementsFailed treats it as a
    // failure and mutes.
    if (answer.status != 400 || !answer.json.isObject())
        return false;
    const QJsonValue stats = answer.json.toObject().value(QStringLiteral("playerstats"));
    // toObject gives an empty object when "playerstats" is missing or not an object, so error is
    // then undefined and the test below fails.
    const QJsonValue error = stats.toObject().value(QStringLiteral("error"));
    return stats.isObject() && error.isString() && error.toString().toLower().contains(QLatin1String("no stats"));
}

} // namespace

SteamWebApiClient::SteamWebApiClient(std::unique_ptr<HttpClient> http, QString language, QObject* parent)
    : QObject(parent)
    , m_http(std::move(http))
    , m_language(std::move(language))
{
}

SteamWebApiClient::~SteamWebApiClient() = default;

QCoro::Task<QList<PlayerAchievement>> SteamWebApiClient::getPlayerAchievements(QString steamId, int appId)
{
    return fetchWithProbe(std::move(steamId), appId, false);
}

QCoro::Task<QList<PlayerAchievement>> SteamWebApiClient::getPlayerAchievementsForScan(QString steamId, int appId)
{
    return fetchWithProbe(std::move(steamId), appId, true);
}

QCoro::Task<QList<PlayerAchievement>> SteamWebApiClient::fetchWithProbe(QString steamId, int appId, bool scan)
{
    // The gate is checked before any probe, slot or request, so a muted or private-marked client
    // fails at once.
    if (const std::exception_ptr refused = checkGate(steamId, appId))
        std::rethrow_exception(refused);

    // The coroutine can resume after the client is destroyed; the QPointer is then null, and
    // members are touched only while it is not.
    QPointer<SteamWebApiClient> self(this);
    // Probe only when none is running and this id is not the verified one; calls for a verified id
    // go straight to scheduling and run side by side.
    if (!m_probe && m_verifiedSteamId != steamId) {
        // This request is the probe: every other one waits until it has its outcome.
        auto outcome = std::make_shared<QPromise<void>>();
        outcome->start();
        m_probe = outcome->future();
        std::optional<QList<PlayerAchievement>> list;
        std::exception_ptr error;
        try {
            auto probing = schedulePlayerAchievements(steamId, appId, scan);
            list = co_await std::move(probing);
        } catch (...) {
            error = std::current_exception();
        }
        // Only a successful probe verifies the id; a failed one just clears m_probe. Any mute or
        // private mark the failure set is met by the waiters' second gate check.
        if (self) {
            if (!error)
                m_verifiedSteamId = steamId;
            m_probe.reset();
        }
        // finish runs even when the client was destroyed, so waiters always wake; they then find
        // self null and throw clientClosed.
        outcome->finish();
        if (error)
            std::rethrow_exception(error);
        co_return QList<PlayerAchievement>(*list);
    }

    // A probe for this id or another is running: wait for it to finish, then check the gate again,
    // since the probe may have marked the profile or muted the client. Afterwards this call is
    // sent without probing, even when its id differs from the probed one.
    if (m_probe) {
        const QFuture<void> probe = *m_probe;
        co_await awaitSettled(probe);
        if (!self)
            throw clientClosed();
        if (const std::exception_ptr refused = checkGate(steamId, appId))
            std::rethrow_exception(refused);
    }
    auto scheduled = schedulePlayerAchievements(steamId, appId, scan);
    co_return co_await std::move(scheduled);
}

std::exception_ptr SteamWebApiClient::checkGate(const QString& steamId, int appId)
{
    // Private is checked before the mute, so a marked account reports SteamProfileNotPublic even
    // while the client is muted.
    if (isMarkedPrivate(steamId))
        return std::make_exception_ptr(SteamProfileNotPublic(appId));
    if (isMuted())
        return std::make_exception_ptr(SteamWebApiBackoff(m_muteReason));
    return nullptr;
}

bool SteamWebApiClient::isMarkedPrivate(const QString& steamId)
{
    if (m_privateProfileSteamId != steamId)
        return false;
    // A mark with no timestamp counts as expired. With the 900 000 ms lifetime, a mark set at t=1
    // 000 000 still holds at 1 899 999 and expires at 1 900 000.
    if (m_privateMarkedAtMs && monotonicNow() - *m_privateMarkedAtMs < privateMarkLifetimeMs)
        return true;
    logDebug(QStringLiteral("[webapi] private-profile mark for %1 expired → re-probing").arg(steamId));
    m_privateMarkedAtMs.reset();
    // Clearing the verified id makes the next call for this account the probe, so one request
    // tests the profile again before others follow.
    m_verifiedSteamId.reset();
    setPrivateProfileSteamId(std::nullopt);
    return false;
}

void SteamWebApiClient::markPrivate(const QString& steamId)
{
    m_privateMarkedAtMs = monotonicNow();
    setPrivateProfileSteamId(steamId);
}

void SteamWebApiClient::setPrivateProfileSteamId(std::optional<QString> steamId)
{
    // The signal fires only on a real change, so marking the same id again only refreshes the
    // timestamp.
    if (m_privateProfileSteamId == steamId)
        return;
    m_privateProfileSteamId = steamId;
    emit privateProfileSteamIdChanged(std::move(steamId));
}

bool SteamWebApiClient::isMuted()
{
    if (!m_mutedUntilMs)
        return false;
    // No timer ends the mute; the first gate check after its end clears the reason and the
    // verified id.
    if (monotonicNow() < *m_mutedUntilMs)
        return true;
    logDebug(QStringLiteral("[webapi] backoff after %1 expired → re-probing").arg(m_muteReason));
    m_mutedUntilMs.reset();
    m_muteReason.clear();
    m_verifiedSteamId.reset();
    return false;
}

void SteamWebApiClient::muteAfterFailure(const QString& reason)
{
    // A running mute keeps its end and its reason.
    if (isMuted())
        return;
    // A failure at t=5 000 refuses calls until t=35 000; a second failure at t=20 000 leaves that
    // end and reason unchanged.
    m_muteReason = reason;
    m_mutedUntilMs = monotonicNow() + muteMs;
    logWarning(QStringLiteral("[webapi] muted for %1s after %2").arg(muteMs / 1000).arg(reason));
}

QCoro::Task<QList<PlayerAchievement>> SteamWebApiClient::schedulePlayerAchievements(QString steamId, int appId, bool scan)
{
    QPointer<SteamWebApiClient> self(this);
    // The slot is handed on however the request ends.
    const AsyncSemaphore::Permit slot = co_await m_requestSlots.acquire();
    // No slot once the application quits.
    if (!self || !slot.holds())
        throw clientClosed();
    // The permit stays held in this frame until requestPlayerAchievements finishes, whatever its
    // outcome.
    co_return co_await self->requestPlayerAchievements(steamId, appId, scan);
}

QCoro::Task<QList<PlayerAchievement>> SteamWebApiClient::requestPlayerAchievements(QString steamId, int appId, bool scan)
{
    QPointer<SteamWebApiClient> self(this);
    HttpRequest request = HttpRequest::get(playerAchievementsPath);
    request.query.insert(QStringLiteral("appid"), QString::number(appId));
    request.query.insert(QStringLiteral("steamid"), steamId);
    request.query.insert(QStringLiteral("l"), m_language);
    // The header marks only calls that came through getPlayerAchievementsForScan.
    if (scan)
        request.headers.set(QStringLiteral("X-Kestrovin-Source"), QStringLiteral("scan"));

    std::optional<HttpResponse> answer;
    std::exception_ptr error;
    // The send's failure is stored, not handled inside the catch, so the client's liveness is
    // checked before any member is used.
    try {
        auto sending = m_http->send(std::move(request));
        answer = co_await std::move(sending);
    } catch (...) {
        error = std::current_exception();
    }
    // A destroyed client reports clientClosed whatever the request's outcome, dropping both answer
    // and error.
    if (!self)
        throw clientClosed();
    if (!error) {
        // A read failure takes the same path as a send failure. A SteamStatsUnusable or format
        // error is then logged at error level but does not mute, since it is not an HttpFailure.
        try {
            co_return readPlayerStats(answer->json, steamId, appId);
        } catch (...) {
            error = std::current_exception();
        }
    }
    co_return playerAchievementsFailed(error, steamId, appId);
}

QList<PlayerAchievement> SteamWebApiClient::readPlayerStats(const QJsonValue& body, const QString& steamId, int appId)
{
    const std::optional<QJsonObject> stats = playerStatsOf(body);
    if (!stats)
        throw SteamStatsUnusable(appId, QStringLiteral("response carried no playerstats object"));

    // success must be JSON true; 1 or "true" fall through to the error branch.
    if (stats->value(QStringLiteral("success")) == QJsonValue(true)) {
        QList<PlayerAchievement> achievements;
        // A missing array gives an empty list, and any entry parsePlayerAchievement rejects fails
        // the whole list.
        const QJsonArray entries = json::optionalArray(*stats, QStringLiteral("achievements")).value_or(QJsonArray());
        achievements.reserve(entries.size());
        for (const QJsonValue& entry : entries)
            achievements.append(parsePlayerAchievement(entry));
        return achievements;
    }

    const QString error = json::optionalString(*stats, QStringLiteral("error")).value_or(QString());
    const QString lowered = error.toLower();
    // Error text is matched in lower case by substring, so "Profile is not public" marks the
    // account private; this test comes before "no stats".
    if (lowered.contains(QLatin1String("not public"))) {
        markPrivate(steamId);
        throw SteamProfileNotPublic(appId);
    }
    // A game with no stats is an empty list, not a failure, so it neither mutes nor logs.
    if (lowered.contains(QLatin1String("no stats")))
        return {};
    throw SteamStatsUnusable(appId, error.isEmpty() ? QStringLiteral("success:false with no error text") : error);
}

QList<PlayerAchievement> SteamWebApiClient::playerAchievementsFailed(std::exception_ptr error, const QString& steamId,
                                                                     int appId)
{
    try {
        // Rethrown only so that the catch clauses below can sort the error by type.
        std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
        const std::optional<HttpResponse>& answer = failure.response();
        // A 403 counts as a private profile only when isPrivateProfileResponse agrees. The mark is
        // set before throwing, so the next gate check refuses the account without a request.
        if (answer && answer->status == 403 && isPrivateProfileResponse(*answer)) {
            markPrivate(steamId);
            throw SteamProfileNotPublic(appId);
        }
        if (answer && isNoStatsRefusal(*answer))
            return {};
        if (answer && answer->status == 403)
            logWarning(QStringLiteral("[webapi] getPlayerAchievements(%1): 403 that is not a private profile").arg(appId));
        // Any other HTTP failure, with or without a response, starts a mute unless one is running,
        // and the same HttpFailure is rethrown.
        muteAfterFailure(failureName(failure));
        throw;
    } catch (const SteamProfileNotPublic&) {
        throw;
    } catch (...) {
        const std::exception_ptr current = std::current_exception();
        logError(QStringLiteral("[webapi] getPlayerAchievements(%1) errored").arg(appId), current, stackTraceOf(current));
        throw;
    }
}

bool SteamWebApiClient::isPrivateProfileResponse(const HttpResponse& answer)
{
    // A reason header alone decides when present: any value other than "profile-private" means not
    // private, whatever the body says.
    if (const std::optional<QString> reason = answer.header(QStringLiteral("x-kestrovin-reason")))
        return *reason == QLatin1String("profile-private");
    const QString body = QString::fromUtf8(answer.body).toLower();
    if (body.contains(QLatin1String("not public")))
        return true;
    // With no header, a body counts as private unless it looks like a key problem or an HTML page,
    // so an empty body counts as private.
    for (const char* other : {"verify your key", "access is denied", "<html", "<!doctype"}) {
        if (body.contains(QLatin1String(other)))
            return false;
    }
    return true;
}

QCoro::Task<QList<OwnedGame>> SteamWebApiClient::getOwnedGames(QString steamId)
{
    QPointer<SteamWebApiClient> self(this);
    HttpRequest request = HttpRequest::get(ownedGamesPath);
    request.query.insert(QStringLiteral("steamid"), steamId);
    request.query.insert(QStringLiteral("include_appinfo"), QStringLiteral("1"));
    request.query.insert(QStringLiteral("format"), QStringLiteral("json"));

    QList<OwnedGame> games;
    try {
        auto sending = m_http->send(std::move(request));
        const HttpResponse answer = co_await std::move(sending);
        // A null body yields no games rather than an error; a body without "response" or "games"
        // also gives an empty list.
        if (!answer.json.isNull()) {
            if (!answer.json.isObject())
                throw JsonFormatError(QStringLiteral("the answer is not a JSON object"));
            const QJsonObject response =
                json::optionalObject(answer.json.toObject(), QStringLiteral("response")).value_or(QJsonObject());
            const QJsonArray entries = json::optionalArray(response, QStringLiteral("games")).value_or(QJsonArray());
            for (const QJsonValue& entry : entries) {
                if (!entry.isObject())
                    throw JsonFormatError(QStringLiteral("a game entry is not an object"));
                games.append(ownedGameFromJson(entry.toObject()));
            }
        }
    } catch (const HttpFailure& failure) {
        // Only HTTP failures mute, with the reason "getOwnedGames " plus the status, so later
        // achievement calls fail with backoff even though this method never checks the mute.
        if (self)
            self->muteAfterFailure(QStringLiteral("getOwnedGames ") + failureName(failure));
        logWarning(QStringLiteral("[webapi] getOwnedGames failed: ") + failure.message());
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[webapi] getOwnedGames errored"), error, stackTraceOf(error));
        throw;
    }
    co_return games;
}

} // namespace kestrovin
