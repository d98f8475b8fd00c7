/*
 * Reads one player's achievements for one game from the Community stats page in its XML form, and
 * turns every outcome into a CommunityAnswer. readStatsPage sends the request and follows at most
 * one redirect that checkRedirect allows. It lets classifyStatus decide any status outside 2xx
 * before the body matters, and only then hands the text to classifyPage, on a background worker
 * when the text is large. classifyPage separates HTML, whether a blocking page or a plain one,
 * from XML. parseStatsXml checks that the envelope names this player and game before it collects
 * achievements. Thrown errors also end as answers.
 */
#include "app/steam/online/SteamCommunityPageClient.h"

#include "app/core/AppLog.h"
#include "app/core/TracedError.h"
#include "app/steam/online/CacheBuster.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpFormatError.h"
#include "engine/http/RetryAfter.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <exception>
#include <limits>

namespace kestrovin {

namespace {

QUrl statsPageLocation(const QString& steamId, int appId)
{
    // The Steam id comes from the environment or Steam's files: encoded, it can only
    // ever name one path segment.
    const QString encodedId = QString::fromLatin1(QUrl::toPercentEncoding(steamId));
    // E.g. id "a/b" and app 440 give "/profiles/a%2Fb/stats/440/".
    return QUrl(QStringLiteral("/profiles/%1/stats/%2/").arg(encodedId).arg(appId), QUrl::StrictMode);
}

HttpRequest pageRequest(const QUrl& location, const QString& cacheBuster, const std::optional<CancelToken>& cancel)
{
    // The path stays encoded so an escaped slash in the id is not turned back into a separator;
    // query items of a redirect target are carried over decoded.
    HttpRequest request = HttpRequest::get(location.path(QUrl::FullyEncoded));
    for (const auto& [key, value] : QUrlQuery(location).queryItems(QUrl::FullyDecoded))
        request.query.insert(key, value);
    request.query.insert(QStringLiteral("xml"), QStringLiteral("1"));
    request.query.insert(QStringLiteral("cb"), cacheBuster);
    request.responseType = HttpResponseType::text;
    // Any status is accepted, so readStatsPage gets to classify it.
    request.acceptStatus = &HttpRequest::anyStatus;
    // Every status outside 2xx decides the answer by itself (a redirect by its location):
    // its body, however large or slow, is not waited for.
    request.bodyWanted = &HttpRequest::isSuccess;
    request.cancelToken = cancel;
    return request;
}

// A decimal integer, optionally signed, that fits in 64 bits.
std::optional<qint64> integerOf(const QString& text)
{
    bool ok = false;
    // Base 10 only; a value past 64 bits, such as twenty nines, fails and gives none.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A page this long is read in a background worker: a hostile or simply huge page must not
// hold up the UI thread. Ordinary pages are a few tens of KB and are read in place.
constexpr qsizetype pageReadInWorkerFrom = 256 * 1024;

const QRegularExpression& trailingDigits()
{
    // Captures the digits of the last path segment, with or without a trailing slash: "/app/440/"
    // gives "440".
    static const QRegularExpression pattern(QStringLiteral("/(\\d+)/?$"));
    return pattern;
}

} // namespace

// An empty source falls back to newCacheBuster, so m_cacheBuster can always be called.
SteamCommunityPageClient::SteamCommunityPageClient(std::unique_ptr<HttpClient> http, CacheBusterSource cacheBuster)
    : m_http(std::move(http))
    , m_cacheBuster(cacheBuster ? std::move(cacheBuster) : CacheBusterSource(&newCacheBuster))
{
}

SteamCommunityPageClient::~SteamCommunityPageClient() = default;

QCoro::Task<CommunityAnswer> SteamCommunityPageClient::readStatsPage(QString steamId, int appId,
                                                                     std::optional<CancelToken> cancel)
{
    // Keeps this client alive across the awaits below.
    const auto self = shared_from_this();
    try {
        // Taken once, so a followed redirect carries the same cb value.
        const QString cacheBuster = m_cacheBuster();
        QUrl location = statsPageLocation(steamId, appId);
        bool redirected = false;
        for (;;) {
            HttpResponse response;
            // The status decides before the body: a rate limit, an outage or a redirect
            // whose body is not text, or too large to be read, is still that status. Only
            // a page that is read fails on its body.
            std::exception_ptr unusableBody;
            try {
                response = co_await m_http->send(pageRequest(location, cacheBuster, cancel));
            } catch (const HttpFormatError& error) {
                // A body that could not be decoded still comes with its response, whose status is
                // judged first.
                unusableBody = std::current_exception();
                response = error.response();
            } catch (const HttpFailure& failure) {
                // Only a body-too-large failure that kept the answer's head is judged by its
                // status; any other failure goes to the outer handlers.
                if (failure.kind() != HttpFailureKind::bodyTooLarge || !failure.answerHead())
                    throw;
                unusableBody = std::current_exception();
                response = *failure.answerHead();
            }
            if (response.status >= 300 && response.status <= 399) {
                // At most one redirect is followed; a second one in the same read ends it.
                if (redirected)
                    co_return CommunityInvalid{QStringLiteral("redirect chain")};
                const RedirectDecision decision = checkRedirect(location, response.header(QStringLiteral("location")));
                if (const auto* stop = std::get_if<RedirectStop>(&decision))
                    co_return stop->answer;
                // pageRequest takes only the target's path and query, so the next request goes to
                // this client's base.
                location = std::get<RedirectFollow>(decision).target;
                redirected = true;
                continue;
            }
            // Every status outside 2xx ends here, including 1xx; only a success goes on to the
            // body.
            if (std::optional<CommunityAnswer> answer = classifyStatus(response))
                co_return std::move(*answer);
            // A 2xx whose body was undecodable or too large is rethrown and ends in the outer
            // handlers.
            if (unusableBody)
                std::rethrow_exception(unusableBody);
            // The limit counts characters: 256 * 1024 = 262,144.
            if (response.text.size() < pageReadInWorkerFrom)
                co_return classifyPage(response.text, steamId, appId);
            // The lambda takes its own copies of the body and ids, so the worker never reads the
            // response.
            auto classifying = runInBackgroundWorker(
                [body = response.text, steamId, appId] { return classifyPage(body, steamId, appId); });
            co_return co_await std::move(classifying);
        }
    } catch (const HttpFailure& failure) {
        if (failure.kind() == HttpFailureKind::cancellation) {
            logDebug(QStringLiteral("[community] read(%1) cancelled").arg(appId));
            co_return CommunityCancelled{};
        }
        logWarning(QStringLiteral("[community] read(%1) transport failure: %2").arg(appId).arg(failure.message()));
        // An empty failure message falls back to the name of its kind.
        co_return CommunityTransient{failure.message().isEmpty() ? httpFailureKindName(failure.kind()) : failure.message()};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logError(QStringLiteral("[community] read(%1) errored").arg(appId), error, stackTraceOf(error));
        // Anything that is not an HttpFailure becomes invalid, described by describeError.
        co_return CommunityInvalid{describeError(error)};
    }
}

RedirectDecision SteamCommunityPageClient::checkRedirect(const QUrl& currentLocation,
                                                         const std::optional<QString>& locationHeader) const
{
    if (!locationHeader || locationHeader->isEmpty())
        return RedirectStop{CommunityInvalid{QStringLiteral("redirect without a location")}};
    const QUrl base(m_http->baseUrl());
    // The current page is rebuilt on the base so a relative location resolves against it: "../../"
    // from "/profiles/1/stats/440/" lands on "/profiles/1/".
    const QUrl currentPage(m_http->baseUrl() + currentLocation.path(QUrl::FullyEncoded));
    const QUrl target = currentPage.resolved(QUrl(*locationHeader));
    // A relative location inherits the base's scheme; an absolute one must be https itself.
    if (target.scheme() != QLatin1String("https"))
        return RedirectStop{CommunityInvalid{QStringLiteral("redirect left https")}};
    const QString host = target.host();
    const QString communityHost = base.host();
    // The host must be the base host or a subdomain of it: for a base host "c.example",
    // "x.c.example" passes and "xc.example" does not, because the dot is required.
    if (host != communityHost && !host.endsWith(QLatin1Char('.') + communityHost))
        return RedirectStop{CommunityInvalid{QStringLiteral("redirect left steam: %1").arg(host)}};
    // Any decoded path that contains "/login", at any depth, counts as a login redirect.
    if (target.path(QUrl::FullyDecoded).contains(QLatin1String("/login")))
        return RedirectStop{CommunityBlocked{QStringLiteral("redirected to login")}};
    return RedirectFollow{target};
}

std::optional<CommunityAnswer> SteamCommunityPageClient::classifyStatus(const HttpResponse& response)
{
    const int status = response.status;
    if (status == 401 || status == 403)
        return CommunityBlocked{QStringLiteral("http %1").arg(status)};
    if (status == 404 || status == 410)
        return CommunityNotFound{};
    if (status == 429)
        return CommunityRateLimited{retryAfterOf(response)};
    if (HttpRequest::isSuccess(status))
        return std::nullopt;
    // Anything else outside 2xx, such as 500 or 503, counts as transient.
    return CommunityTransient{QStringLiteral("http %1").arg(status)};
}

std::optional<std::chrono::milliseconds> SteamCommunityPageClient::retryAfterOf(const HttpResponse& response)
{
    return retryAfterDelay(response.header(QStringLiteral("retry-after")), longestRetryAfter);
}

bool SteamCommunityPageClient::looksLikeHtml(const QString& body)
{
    QString text = body;
    // Every byte-order mark is removed, not only a leading one, before leading whitespace is
    // skipped.
    text.remove(QChar(0xFEFF));
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const QStringView rest = QStringView(text).mid(start);
    return rest.startsWith(QLatin1String("<!doctype html"), Qt::CaseInsensitive)
        || rest.startsWith(QLatin1String("<html"), Qt::CaseInsensitive);
}

bool SteamCommunityPageClient::isChallengeOrLoginPage(const QString& body)
{
    // The body is lowered once and the markers are all lowercase, so each match ignores case; the
    // whole body is searched.
    const QString lower = body.toLower();
    static const QLatin1String markers[] = {
        QLatin1String("just a moment"),   QLatin1String("checking your browser"), QLatin1String("undergoing maintenance"),
        QLatin1String("id=\"login_btn\""), QLatin1String("/login/home"),
    };
    for (const QLatin1String& marker : markers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

CommunityAnswer SteamCommunityPageClient::classifyPage(const QString& body, const QString& steamId, int appId)
{
    // An HTML page is never handed to the XML parser.
    if (looksLikeHtml(body)) {
        if (isChallengeOrLoginPage(body))
            return CommunityBlocked{QStringLiteral("challenge or login page")};
        return CommunityHtmlPage{};
    }
    return parseStatsXml(body, steamId, appId);
}

QString SteamCommunityPageClient::childElementText(const XmlElementTree::Element& element, QStringView name)
{
    // A null element and a missing child both give an empty string, so absent and empty read
    // alike.
    if (element.isNull())
        return {};
    const XmlElementTree::Element child = element.firstChild(name);
    return child.isNull() ? QString() : child.wholeText().trimmed();
}

CommunityAnswer SteamCommunityPageClient::parseStatsXml(const QString& body, const QString& steamId, int appId)
{
    if (body.trimmed().isEmpty())
        return CommunityUnusable{QStringLiteral("empty body")};

    QString parseError;
    const std::optional<XmlElementTree> tree = XmlElementTree::parse(body, parseError);
    if (!tree)
        return CommunityInvalid{QStringLiteral("malformed xml: %1").arg(parseError)};
    const XmlElementTree::Element root = tree->root();

    const bool rootIsError = root.name() == QLatin1String("error");
    // An error document is either an <error> root or an <error> child of another root; "try again
    // later" is matched ignoring case.
    if (rootIsError || !root.firstChild(u"error").isNull()) {
        const QString text = rootIsError ? root.wholeText().trimmed() : childElementText(root, u"error");
        if (text.toLower().contains(QLatin1String("try again later")))
            return CommunityTryLater{text};
        return CommunityUnusable{QStringLiteral("error document: %1").arg(text)};
    }
    if (root.name() != QLatin1String("playerstats"))
        return CommunityUnusable{QStringLiteral("unexpected root <%1>").arg(root.name())};

    const QString pageSteamId = childElementText(root.firstChild(u"player"), u"steamID64");
    // An envelope without a steamID64 is accepted; only a different id is refused.
    if (!pageSteamId.isEmpty() && pageSteamId != steamId)
        return CommunityInvalid{QStringLiteral("envelope addressed to another player")};

    const QString gameLink = childElementText(root.firstChild(u"game"), u"gameLink");
    // A gameLink without trailing digits is not checked; for app 440, ".../440/" passes and
    // ".../730" is refused.
    if (const QRegularExpressionMatch match = trailingDigits().match(gameLink); match.hasMatch()) {
        // Digits too long for an app id name another game all the same.
        const std::optional<qint64> linkedApp = integerOf(match.captured(1));
        if (!linkedApp || *linkedApp != appId)
            return CommunityInvalid{QStringLiteral("envelope is about another game")};
    }

    const QString privacyState = childElementText(root, u"privacyState");
    // A missing privacyState is not taken as private; any stated value other than "public" is.
    if (!privacyState.isEmpty() && privacyState != QLatin1String("public"))
        return CommunityPrivate{};

    const XmlElementTree::Element container = root.firstChild(u"achievements");
    // A missing container is unusable, while a present but empty one gives no achievements below.
    if (container.isNull())
        return CommunityUnusable{QStringLiteral("no <achievements> container")};

    QList<CommunityAchievement> achievements;
    QSet<QString> seen;
    for (const XmlElementTree::Element& element : container.children(u"achievement")) {
        const XmlElementTree::Element apiNameElement = element.firstChild(u"apiname");
        const QString apiName = apiNameElement.isNull() ? QString() : apiNameElement.wholeText().trimmed();
        if (apiName.isEmpty())
            return CommunityInvalid{QStringLiteral("achievement without an apiname")};
        // Names are compared case-folded: "ACH_1" and "ach_1" count as duplicates.
        const QString folded = apiName.toCaseFolded();
        if (seen.contains(folded))
            return CommunityInvalid{QStringLiteral("duplicate apiname \"%1\"").arg(apiName)};
        seen.insert(folded);

        // A closed attribute wins over a closed child element; the attribute is not trimmed, while
        // the child's text is.
        const QString closedText = element.hasAttribute(u"closed") ? element.attribute(u"closed")
                                                                    : childElementText(element, u"closed");
        // Only exactly "1" or "0" is read: "true", an empty value or an attribute " 1" is refused.
        if (closedText != QLatin1String("1") && closedText != QLatin1String("0"))
            return CommunityInvalid{QStringLiteral("achievement \"%1\" has no readable closed state").arg(apiName)};

        const XmlElementTree::Element timestampElement = element.firstChild(u"unlockTimestamp");
        // A missing or non-integer timestamp gives none rather than a refusal.
        const std::optional<qint64> unlockTimestamp =
            timestampElement.isNull() ? std::nullopt : integerOf(timestampElement.wholeText().trimmed());
        achievements.append(CommunityAchievement{apiName, closedText == QLatin1String("1"), unlockTimestamp});
    }

    if (achievements.isEmpty())
        return CommunityNoAchievements{};
    // Any privacy state stated here is "public"; a page that states none yields its own list kind.
    if (!privacyState.isEmpty())
        return CommunityPublicList{std::move(achievements)};
    return CommunityUnstatedList{std::move(achievements)};
}

} // namespace kestrovin
