#pragma once

#include "app/steam/online/CommunityAnswer.h"
#include "app/steam/online/RedirectDecision.h"
#include "app/steam/online/XmlElementTree.h"
#include "engine/http/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class HttpClient;
struct HttpResponse;

// One read of an account's Community stats page of a game, in its XML form: a request
// with a fresh cache buster, at most one checked redirect, then the status, HTML and XML
// rules. Every outcome is a CommunityAnswer; a read never fails.
class SteamCommunityPageClient : public std::enable_shared_from_this<SteamCommunityPageClient> {
public:
    using CacheBusterSource = std::function<QString()>;

    // `http` is bound to the Steam Community base; redirects are checked against its
    // host. Made with std::make_shared.
    explicit SteamCommunityPageClient(std::unique_ptr<HttpClient> http, CacheBusterSource cacheBuster = {});
    ~SteamCommunityPageClient();

    QCoro::Task<CommunityAnswer> readStatsPage(QString steamId, int appId, std::optional<CancelToken> cancel = std::nullopt);

    // The steps of a read.
    RedirectDecision checkRedirect(const QUrl& currentLocation, const std::optional<QString>& locationHeader) const;
    static std::optional<CommunityAnswer> classifyStatus(const HttpResponse& response);
    // "retry-after" in whole seconds; absent when missing, not an integer or negative.
    // Longer waits are cut to an hour.
    static std::optional<std::chrono::milliseconds> retryAfterOf(const HttpResponse& response);
    static CommunityAnswer classifyPage(const QString& body, const QString& steamId, int appId);
    static bool looksLikeHtml(const QString& body);
    static bool isChallengeOrLoginPage(const QString& body);
    static CommunityAnswer parseStatsXml(const QString& body, const QString& steamId, int appId);
    static QString childElementText(const XmlElementTree::Element& element, QStringView name);

    static constexpr std::chrono::seconds longestRetryAfter{3600};

private:
    std::unique_ptr<HttpClient> m_http;
    CacheBusterSource m_cacheBuster;
};

} // namespace kestrovin
