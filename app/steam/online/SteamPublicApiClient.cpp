/*
 * Reads Steam's public Web API without a key: a game's achievement catalog and the global unlock
 * percentages. The catalog is fetched as a raw JSON array by requestGameAchievements, wrapped by
 * retryCatalogInEnglish and shared through m_pendingAchievements. getGameAchievements turns that
 * array into names and descriptions, and getGameSchema turns it into schema entries, each with its
 * own per-run cache keyed by app id and language. Percentages go through their own pending loads
 * and a cache keyed by app id alone. Parse and request failures are logged and passed to the
 * caller; empty or partial answers are never cached.
 */
#include "app/steam/online/SteamPublicApiClient.h"

#include "app/core/AppLog.h"
#include "app/core/JsonFormatError.h"
#include "app/steam/online/JsonTextForm.h"
#include "app/steam/online/ReadFailureLog.h"
#include "engine/http/HttpClient.h"

#include <QJsonObject>

#include <cmath>

namespace kestrovin {

namespace {

const QString english = QStringLiteral("english");

// A wrong shape throws JsonFormatError, which the catch blocks of the public reads log and pass
// on.
QJsonObject objectOrThrow(const QJsonValue& value, const char* what)
{
    if (!value.isObject())
        throw JsonFormatError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
    return value.toObject();
}

bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// A missing array and an empty one both mean "no catalog", for caching and for the English retry.
bool isEmptyCatalog(const std::optional<QJsonArray>& list)
{
    return !list || list->isEmpty();
}

// A percentage given as a number, or as a text holding one; absent for anything else,
// and for NaN and the infinities, which would break a rarest-first sort.
std::optional<double> percentOf(const QJsonValue& value)
{
    bool ok = false;
    // The comma operator marks a JSON number as parsed before taking it; any other value goes
    // through its text form.
    const double percent = value.isDouble() ? (ok = true, value.toDouble()) : jsonTextForm(value).toDouble(&ok);
    if (!ok || !std::isfinite(percent))
        return std::nullopt;
    return percent;
}

} // namespace

SteamPublicApiClient::SteamPublicApiClient(std::unique_ptr<HttpClient> http, QString language)
    : m_http(std::move(http))
    , m_language(std::move(language))
{
}

SteamPublicApiClient::~SteamPublicApiClient() = default;

QString SteamPublicApiClient::cacheKey(int appId) const
{
    // For example "440/english"; a client set to another language keeps separate entries.
    return QString::number(appId) + QLatin1Char('/') + m_language;
}

QCoro::Task<std::optional<GameAchievementCatalog>> SteamPublicApiClient::getGameAchievements(int appId)
{
    const auto self = shared_from_this();
    const QString key = cacheKey(appId);
    // The result is a copy of the cached catalog.
    if (const auto cached = m_catalogCache.constFind(key); cached != m_catalogCache.cend())
        co_return GameAchievementCatalog(*cached);
    try {
        // getGameSchema uses the same key and loader, so both reads of one app go through
        // m_pendingAchievements and share one request and its English retry.
        const QFuture<RawCatalog> read = fetchGameAchievements(appId);
        const RawCatalog entries = co_await read;
        // An absent or empty catalog returns nullopt and is not cached, so the next call asks
        // Steam again.
        if (isEmptyCatalog(entries))
            co_return std::nullopt;
        GameAchievementCatalog catalog;
        for (const QJsonValue& entry : *entries) {
            // One malformed entry throws, so nothing of this catalog is cached.
            const GameAchievementInfo info = parseGameAchievementInfo(objectOrThrow(entry, "a catalog entry"));
            catalog.names.insert(info.internalName);
            // Descriptions that are missing or only whitespace are left out of the map; the name
            // is still listed.
            const QString description = info.localizedDescription.value_or(QString()).trimmed();
            if (!description.isEmpty())
                catalog.descriptions.insert(info.internalName, description);
        }
        m_catalogCache.insert(key, catalog);
        co_return catalog;
    } catch (...) {
        logReadFailureAndRethrow(QStringLiteral("[publicapi] getGameAchievements(%1)").arg(appId));
    }
}

QCoro::Task<std::optional<QList<SchemaAchievement>>> SteamPublicApiClient::getGameSchema(int appId)
{
    const auto self = shared_from_this();
    const QString key = cacheKey(appId);
    if (const auto cached = m_schemaCache.constFind(key); cached != m_schemaCache.cend())
        co_return QList<SchemaAchievement>(*cached);
    try {
        const QFuture<RawCatalog> read = fetchGameAchievements(appId);
        const RawCatalog entries = co_await read;
        if (isEmptyCatalog(entries))
            co_return std::nullopt;
        QList<SchemaAchievement> schema;
        schema.reserve(entries->size());
        for (const QJsonValue& entry : *entries) {
            const GameAchievementInfo info = parseGameAchievementInfo(objectOrThrow(entry, "a catalog entry"));
            // A blank localized name falls back to the API name, so every schema entry has a shown
            // name.
            const QString shownName = info.localizedName.value_or(QString()).trimmed();
            schema.append(SchemaAchievement{info.internalName, shownName.isEmpty() ? info.internalName : shownName,
                                            info.localizedDescription, info.hidden, info.icon});
        }
        m_schemaCache.insert(key, schema);
        co_return schema;
    } catch (...) {
        logReadFailureAndRethrow(QStringLiteral("[publicapi] getGameSchema(%1)").arg(appId));
    }
}

QFuture<SteamPublicApiClient::RawCatalog> SteamPublicApiClient::fetchGameAchievements(int appId)
{
    const QString key = cacheKey(appId);
    return m_pendingAchievements.load(
        key, [&] { return retryCatalogInEnglish(appId, requestGameAchievements(appId, m_language)); });
}

QCoro::Task<SteamPublicApiClient::RawCatalog> SteamPublicApiClient::requestGameAchievements(int appId, QString language)
{
    const auto self = shared_from_this();
    HttpRequest request = HttpRequest::get(QStringLiteral("/IPlayerService/GetGameAchievements/v1/"));
    request.query.insert(QStringLiteral("appid"), QString::number(appId));
    request.query.insert(QStringLiteral("language"), language);
    const HttpResponse response = co_await m_http->send(std::move(request));
    // No JSON body, or a missing "response", gives nullopt; a missing "achievements" gives an
    // empty array. Both count as empty for the callers.
    if (isAbsent(response.json))
        co_return std::nullopt;
    const QJsonValue inner = objectOrThrow(response.json, "the answer").value(QStringLiteral("response"));
    if (isAbsent(inner))
        co_return std::nullopt;
    const QJsonValue achievements = objectOrThrow(inner, "\"response\"").value(QStringLiteral("achievements"));
    if (isAbsent(achievements))
        co_return QJsonArray();
    // A present but non-array "achievements" is a format error rather than an empty catalog.
    if (!achievements.isArray())
        throw JsonFormatError(QStringLiteral("\"achievements\" is not a list"));
    co_return achievements.toArray();
}

QCoro::Task<SteamPublicApiClient::RawCatalog> SteamPublicApiClient::retryCatalogInEnglish(int appId,
                                                                                          QCoro::Task<RawCatalog> firstRead)
{
    const auto self = shared_from_this();
    RawCatalog list = co_await std::move(firstRead);
    if (!isEmptyCatalog(list))
        co_return list;
    // A client already in English has nothing to fall back to, so the empty result is returned
    // after one request.
    if (m_language == english) {
        logWarning(QStringLiteral("[publicapi] getGameAchievements(%1): no catalog in \"%2\"").arg(appId).arg(m_language));
        co_return list;
    }
    logWarning(QStringLiteral("[publicapi] getGameAchievements(%1): no catalog in \"%2\" — retrying in english in case "
                              "Steam does not know that language")
                   .arg(appId)
                   .arg(m_language));
    // The English result is returned even when empty, and the caller then treats it as no catalog.
    RawCatalog inEnglish = co_await requestGameAchievements(appId, english);
    if (!isEmptyCatalog(inEnglish))
        co_return inEnglish;
    logWarning(QStringLiteral("[publicapi] getGameAchievements(%1): no catalog in english either").arg(appId));
    co_return inEnglish;
}

QCoro::Task<SteamPublicApiClient::Percentages> SteamPublicApiClient::getGlobalAchievementPercentages(int appId)
{
    const auto self = shared_from_this();
    // Percentages are cached by app id alone, shared by every language.
    if (const auto cached = m_percentagesCache.constFind(appId); cached != m_percentagesCache.cend())
        co_return Percentages(*cached);
    const QFuture<Percentages> read =
        m_pendingPercentages.load(appId, [&] { return fetchGlobalAchievementPercentages(appId); });
    co_return co_await read;
}

QCoro::Task<SteamPublicApiClient::Percentages> SteamPublicApiClient::fetchGlobalAchievementPercentages(int appId)
{
    const auto self = shared_from_this();
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/"));
        request.query.insert(QStringLiteral("gameid"), QString::number(appId));
        const HttpResponse response = co_await m_http->send(std::move(request));
        // Each missing or non-object level turns into an empty object, so any wrong shape ends as
        // a non-array value and the warning below.
        const QJsonValue list = response.json.toObject()
                                    .value(QStringLiteral("achievementpercentages"))
                                    .toObject()
                                    .value(QStringLiteral("achievements"));
        if (!list.isArray()) {
            logWarning(QStringLiteral("[publicapi] getGlobalAchievementPercentages(%1): no percentages in the answer")
                           .arg(appId));
            co_return Percentages();
        }
        Percentages percentages;
        int skipped = 0;
        for (const QJsonValue& entry : list.toArray()) {
            const QJsonObject fields = entry.toObject();
            const QJsonValue name = fields.value(QStringLiteral("name"));
            const std::optional<double> percent = percentOf(fields.value(QStringLiteral("percent")));
            // Entries that are not objects, lack a string name or hold a non-finite or non-numeric
            // percent are counted and skipped.
            if (entry.isObject() && name.isString() && percent)
                percentages.insert(name.toString(), *percent);
            else
                ++skipped;
        }
        // Only a complete, non-empty answer is cached; one with any skipped entry is still
        // returned but fetched again on the next call.
        if (skipped == 0 && !percentages.isEmpty())
            m_percentagesCache.insert(appId, percentages);
        co_return percentages;
    } catch (...) {
        // Request and parse failures are logged with the app id through logReadFailureAndRethrow.
        logReadFailureAndRethrow(QStringLiteral("[publicapi] getGlobalAchievementPercentages(%1)").arg(appId));
    }
}

} // namespace kestrovin
