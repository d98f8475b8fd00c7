/*
 * Asks the store's GetItems endpoint about several apps at once and turns the answer into
 * StoreItem values keyed by app id. fetchStoreItems builds the compact input_json with
 * itemsRequestJson and sends it through the held HttpClient. It checks the outer body and its
 * "response" member before walking "store_items". storeItemOf reads each entry, and imageUrl joins
 * the entry's asset format with each asset file name. Entries without success 1, an app id or
 * assets are dropped without failing the batch, while a value of the wrong shape throws and fails
 * the whole call.
 */
#include "app/steam/online/SteamStoreClient.h"

#include "app/core/AppLog.h"
#include "app/core/JsonFormatError.h"
#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"
#include "app/steam/online/JsonTextForm.h"
#include "app/steam/online/ReadFailureLog.h"
#include "app/steam/online/SteamImageUrls.h"
#include "engine/http/HttpClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace kestrovin {

namespace {

std::optional<QString> imageUrl(const std::optional<QString>& format, const std::optional<QString>& fileName)
{
    // An image URL needs both parts, so a format refused in storeItemOf arrives here reset and all
    // three images of that app come out absent.
    if (!format || !fileName)
        return std::nullopt;
    QString url = storeImageUrl(*format, *fileName);
    if (url.isEmpty())
        return std::nullopt; // a name that would climb out of the app's folder
    return url;
}

// One described app; absent for an item that was not answered with success 1 or that
// lacks its app id or assets. A value of another type than expected throws.
std::optional<StoreItem> storeItemOf(const QJsonValue& value)
{
    if (!value.isObject())
        throw JsonFormatError(QStringLiteral("a store item is not a JSON object"));
    const QJsonObject item = value.toObject();
    const QJsonValue success = item.value(QStringLiteral("success"));
    // The success test is strict: only the JSON number 1 passes, while true, "1" or a missing
    // member drop the item without any error.
    if (!success.isDouble() || success.toDouble() != 1.0 || json::isAbsent(item, QStringLiteral("appid"))
        || json::isAbsent(item, QStringLiteral("assets")))
        return std::nullopt;
    const int appId = json::requiredIntegerOf<int>(item, QStringLiteral("appid"));
    // This dereference relies on the isAbsent check of "assets" just above.
    const QJsonObject assets = *json::optionalObject(item, QStringLiteral("assets"));
    auto format = json::optionalString(assets, QStringLiteral("asset_url_format"));
    // An absent format stays absent with no log; only a present but refused format is logged and
    // reset.
    if (format && !isStoreAssetFormatUsable(*format)) {
        // Sent as it is, such a format would ask the store host for something outside its
        // images; the app's images are left out instead.
        logWarning(QStringLiteral("[store] %1: asset_url_format \"%2\" refused (no ${FILENAME} in its path, a dot "
                                  "segment, or longer than %3 characters) — its images are left out")
                       .arg(QString::number(appId), format->left(160), QString::number(longestStoreAssetFormat)));
        format.reset();
    }
    StoreItem result;
    result.appId = appId;
    result.name = jsonTextForm(item.value(QStringLiteral("name")));
    result.headerUrl = imageUrl(format, json::optionalString(assets, QStringLiteral("header")));
    result.heroUrl = imageUrl(format, json::optionalString(assets, QStringLiteral("library_hero")));
    result.capsuleUrl = imageUrl(format, json::optionalString(assets, QStringLiteral("library_capsule")));
    return result;
}

} // namespace

SteamStoreClient::SteamStoreClient(std::unique_ptr<HttpClient> http, QString language)
    : m_http(std::move(http))
    , m_language(std::move(language))
{
}

SteamStoreClient::~SteamStoreClient() = default;

// The ids keep the order of appIds, one object per id: for [440, 570] the array holds
// {"appid":440} then {"appid":570}, and a duplicate id is sent twice. The country code "US" and
// realm 1 are fixed whatever the language.
QByteArray SteamStoreClient::itemsRequestJson(const QList<int>& appIds) const
{
    OrderedJson ids = OrderedJson::array();
    for (const int appId : appIds)
        ids.append(OrderedJson::object().insert(QStringLiteral("appid"), appId));
    OrderedJson context = OrderedJson::object();
    context.insert(QStringLiteral("language"), m_language);
    context.insert(QStringLiteral("country_code"), "US");
    context.insert(QStringLiteral("steam_realm"), 1);
    OrderedJson dataRequest = OrderedJson::object();
    dataRequest.insert(QStringLiteral("include_assets"), true);
    OrderedJson input = OrderedJson::object();
    input.insert(QStringLiteral("ids"), std::move(ids));
    input.insert(QStringLiteral("context"), std::move(context));
    input.insert(QStringLiteral("data_request"), std::move(dataRequest));
    return input.toCompactJson();
}

QCoro::Task<QHash<int, StoreItem>> SteamStoreClient::fetchStoreItems(QList<int> appIds)
{
    // Holding a shared pointer to itself keeps the client, and with it m_http, alive across the
    // co_await even if the caller drops its reference.
    const auto self = shared_from_this();
    QHash<int, StoreItem> items;
    if (appIds.isEmpty())
        co_return items;
    try {
        HttpRequest request = HttpRequest::get(QStringLiteral("/IStoreBrowseService/GetItems/v1/"));
        request.query.insert(QStringLiteral("input_json"), QString::fromUtf8(itemsRequestJson(appIds)));
        const HttpResponse response = co_await m_http->send(std::move(request));
        // A null body counts as an answer with no items and yields an empty hash; only a body that
        // is neither null nor an object is an error.
        if (!response.json.isObject() && !response.json.isNull())
            throw JsonFormatError(QStringLiteral("the answer is not a JSON object"));
        const QJsonValue inner = response.json.toObject().value(QStringLiteral("response"));
        // A missing or null "response" likewise reads as an empty object, so there is no
        // "store_items" and the result is empty.
        if (!inner.isObject() && !inner.isNull() && !inner.isUndefined())
            throw JsonFormatError(QStringLiteral("\"response\" is not a JSON object"));
        const auto list = json::optionalArray(inner.toObject(), QStringLiteral("store_items")).value_or(QJsonArray());
        for (const QJsonValue& value : list) {
            // Two entries with the same app id leave the later one in the hash.
            if (std::optional<StoreItem> item = storeItemOf(value))
                items.insert(item->appId, std::move(*item));
        }
        co_return items;
    } catch (...) {
        // Any failure of the request or of reading its answer goes to logReadFailureAndRethrow,
        // with the number of ids asked as context.
        logReadFailureAndRethrow(QStringLiteral("[store] items(%1 appIds)").arg(appIds.size()));
    }
}

} // namespace kestrovin
