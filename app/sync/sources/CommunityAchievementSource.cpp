/*
 * Answers a game's achievements from the account's public Community stats page. The Steam catalog
 * is read through the public API and checked for names that collide without case. Each catalog
 * entry is marked unlocked when the page lists it as closed. fetch hands a copy of the source to
 * fetchWith, which turns an empty Steam id into unavailable and any thrown exception into a failed
 * answer; fetchFromPage makes the reads. A private profile becomes an unavailable answer carrying
 * SteamProfileNotPublic, kept apart from failures.
 */
#include "app/sync/sources/CommunityAchievementSource.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/steam/online/SteamCommunityReader.h"
#include "app/steam/online/SteamProfileNotPublic.h"
#include "app/steam/online/SteamPublicApiClient.h"
#include "app/sync/sources/CatalogAchievement.h"
#include "app/sync/sources/SourceStateError.h"
#include "engine/http/HttpFailure.h"

#include <QHash>
#include <QSet>

namespace kestrovin {

namespace {

// The name of the answer's kind alone, without the detail the description adds.
QString answerKindName(const CommunityAnswer& answer)
{
    // Keeps the text before the first '('; a description with no '(' is returned whole.
    return describeCommunityAnswer(answer).section(QLatin1Char('('), 0, 0);
}

} // namespace

CommunityAchievementSource::CommunityAchievementSource(std::shared_ptr<SteamPublicApiClient> publicApi,
                                                       std::shared_ptr<SteamCommunityReader> reader, QString steamId,
                                                       std::shared_ptr<SteamCommunityReader> privateMark)
    : publicApi(std::move(publicApi))
    , reader(std::move(reader))
    , steamId(std::move(steamId))
    , privateMark(std::move(privateMark))
{
}

QCoro::Task<SourceAnswer> CommunityAchievementSource::fetch(int appId) const
{
    // Passes a copy, so the read does not depend on this object staying alive.
    return fetchWith(*this, appId);
}

QCoro::Task<SourceAnswer> CommunityAchievementSource::fetchWith(CommunityAchievementSource source, int appId)
{
    // With no Steam id there is no page to read: unavailable, with no error and no request.
    if (source.steamId.isEmpty())
        co_return SourceAnswer::unavailable();
    try {
        auto read = source.fetchFromPage(appId);
        SourceAnswer answer = co_await std::move(read);
        co_return answer;
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("[community] %1 transport failure: %2").arg(appId).arg(failure.message()));
        co_return SourceAnswer::failed(std::current_exception());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[community] %1 failed").arg(appId), error,
                 stackTraceOf(error));
        co_return SourceAnswer::failed(error);
    }
}

QCoro::Task<SourceAnswer> CommunityAchievementSource::fetchFromPage(int appId) const
{
    // Checked before any request, so an account already marked private costs no catalog read.
    if (privateMark && privateMark->isAccountMarkedPrivate())
        co_return SourceAnswer::unavailable(std::make_exception_ptr(SteamProfileNotPublic(appId)));

    auto schemaRead = publicApi->getGameSchema(appId);
    const std::optional<QList<SchemaAchievement>> catalog = co_await std::move(schemaRead);
    // Without the catalog there is nothing to match the page against, so the answer fails.
    if (!catalog) {
        logWarning(QStringLiteral("[community] %1 not served: catalog unknown").arg(appId));
        co_return SourceAnswer::failed(
            std::make_exception_ptr(SourceStateError(QStringLiteral("catalog unknown for %1").arg(appId))));
    }

    // The page is matched without case, so two catalog names that differ only in case
    // could not be told apart.
    QSet<QString> lowerNames;
    for (const SchemaAchievement& entry : *catalog) {
        const QString lower = entry.apiName.toLower();
        // Example: "ACH_A" and "ach_a" both lower to "ach_a", and the whole answer fails instead
        // of guessing which one the page meant.
        if (lowerNames.contains(lower)) {
            logWarning(
                QStringLiteral("[community] %1 not served: catalog collides on case (%2)").arg(appId).arg(entry.apiName));
            co_return SourceAnswer::failed(std::make_exception_ptr(SourceStateError(
                QStringLiteral("catalog for %1 collides on case: %2").arg(appId).arg(entry.apiName))));
        }
        lowerNames.insert(lower);
    }

    auto pageRead = reader->readCommunityStats(steamId, appId, std::nullopt, false);
    const CommunityAnswer page = co_await std::move(pageRead);
    if (std::holds_alternative<CommunityPrivate>(page))
        co_return SourceAnswer::unavailable(std::make_exception_ptr(SteamProfileNotPublic(appId)));
    // Any page answer other than private or a public list fails with the kind's name.
    const auto* list = std::get_if<CommunityPublicList>(&page);
    if (!list) {
        const QString kind = answerKindName(page);
        logWarning(QStringLiteral("[community] %1 not served: the page answered %2").arg(appId).arg(kind));
        co_return SourceAnswer::failed(std::make_exception_ptr(
            SourceStateError(QStringLiteral("community read for %1: %2").arg(appId).arg(kind))));
    }

    QHash<QString, std::optional<qint64>> unlocked;
    for (const CommunityAchievement& entry : list->achievements) {
        // Only closed entries count as unlocked, keyed by lowercase name to match the catalog
        // lookup below.
        if (entry.closed)
            unlocked.insert(entry.apiName.toLower(), entry.unlockTimestamp);
    }
    QList<Achievement> achievements;
    achievements.reserve(catalog->size());
    // The result follows the catalog's order and size; page entries missing from the catalog are
    // dropped, and catalog entries missing from the page stay locked.
    for (const SchemaAchievement& entry : *catalog) {
        const auto found = unlocked.constFind(entry.apiName.toLower());
        const bool isUnlocked = found != unlocked.constEnd();
        achievements.append(catalogAchievement(entry, isUnlocked, isUnlocked ? *found : std::nullopt));
    }
    co_return SourceAnswer::served(std::move(achievements), false);
}

} // namespace kestrovin
