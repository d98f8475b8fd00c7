#pragma once

#include "app/steam/online/StoreItem.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace kestrovin {

class HttpClient;

// Store data of several apps in one GetItems request: the store name and the header,
// hero and capsule image URLs.
class SteamStoreClient : public std::enable_shared_from_this<SteamStoreClient> {
public:
    // `http` is bound to the Steam Web API base. Made with std::make_shared.
    SteamStoreClient(std::unique_ptr<HttpClient> http, QString language);
    ~SteamStoreClient();

    const QString& language() const { return m_language; }

    // App id to store item for the apps the store described; no request for an empty
    // list. Throws HttpFailure or another error.
    QCoro::Task<QHash<int, StoreItem>> fetchStoreItems(QList<int> appIds);

    // The compact "input_json" of a GetItems request.
    QByteArray itemsRequestJson(const QList<int>& appIds) const;

private:
    std::unique_ptr<HttpClient> m_http;
    QString m_language;
};

} // namespace kestrovin
