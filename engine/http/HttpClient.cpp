#include "engine/http/HttpClient.h"

#include "engine/async/BackgroundWorker.h"
#include "engine/http/HttpExchange.h"
#include "engine/http/HttpsTrust.h"
#include "engine/http/NoCookieJar.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QStringDecoder>

namespace kestrovin {

namespace {

QByteArray charsetOf(const HttpHeaders& headers)
{
    const QString contentType = headers.value(QStringLiteral("content-type")).value_or(QString());
    for (const QString& parameter : contentType.split(QLatin1Char(';'))) {
        const QString trimmed = parameter.trimmed();
        if (trimmed.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            return name.toLatin1();
        }
    }
    return {};
}

// Fills the decoded form the request asked for; answers what went wrong, if anything.
std::optional<QString> decodeBody(HttpResponse& response, HttpResponseType type)
{
    switch (type) {
    case HttpResponseType::bytes:
        return std::nullopt;
    case HttpResponseType::text: {
        const QByteArray charset = charsetOf(response.headers);
        // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more.
        QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData(), QStringConverter::Flag::Stateless);
        if (!decoder.isValid())
            decoder = QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        response.text = decoder(response.body);
        if (decoder.hasError())
            return QStringLiteral("a body that is not valid %1 text").arg(QString::fromLatin1(decoder.name()));
        return std::nullopt;
    }
    case HttpResponseType::json: {
        response.json = QJsonValue(QJsonValue::Null);
        if (response.body.isEmpty())
            return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString checked = utf8(response.body);
        if (utf8.hasError())
            return QStringLiteral("a body that is not UTF-8");
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            return QStringLiteral("a body that is not JSON (%1 at offset %2)")
                .arg(parseError.errorString())
                .arg(parseError.offset);
        }
        response.json = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// An answer with its body decoded, and what went wrong in decoding, if anything. The
// request is joined later: this may run in a worker.
struct DecodedAnswer {
    HttpResponse response;
    std::optional<QString> decodeError;
};

DecodedAnswer decodeAnswer(HttpExchangeResult result, HttpResponseType type)
{
    DecodedAnswer decoded;
    decoded.response.status = result.status;
    decoded.response.headers = std::move(result.headers);
    decoded.response.body = std::move(result.body);
    decoded.decodeError = decodeBody(decoded.response, type);
    return decoded;
}

// From this size on a body is decoded in a background worker: parsing megabytes of JSON
// or text on the UI thread would hold it up for seconds. Ordinary answers are a few KB.
constexpr qsizetype decodeInWorkerFrom = 256 * 1024;

HttpResponse answerOf(HttpRequest request, DecodedAnswer decoded)
{
    HttpResponse response = std::move(decoded.response);
    response.request = std::move(request);
    const std::optional<QString> decodeError = std::move(decoded.decodeError);
    if (!response.request.accepts(response.status)) {
        HttpRequest sent = response.request;
        const QString reason = QStringLiteral("status %1").arg(response.status);
        throw HttpFailure(HttpFailureKind::badAnswer, std::move(sent), std::move(response), reason);
    }
    if (decodeError)
        throw HttpFormatError(std::move(response), *decodeError);
    return response;
}

HttpFailure cancelledBeforeSending(HttpRequest request)
{
    return HttpFailure(HttpFailureKind::cancellation, std::move(request), std::nullopt,
                       QStringLiteral("cancelled before it was sent"));
}

bool isCancelled(const HttpRequest& request)
{
    return request.cancelToken && request.cancelToken->isCancelled();
}

// A request waiting for one of its client's connections: it ends with a slot, or
// without one when it is cancelled first.
struct ConnectionWait {
    std::optional<AsyncSemaphore::Permit> permit;
    bool settled = false;
    QPromise<void> settledPromise;

    void settle(std::optional<AsyncSemaphore::Permit> taken)
    {
        if (settled)
            return;
        settled = true;
        permit = std::move(taken);
        settledPromise.finish();
    }
};

QCoro::Task<> takeConnectionSlot(QCoro::Task<AsyncSemaphore::Permit> acquiring, std::shared_ptr<ConnectionWait> wait)
{
    AsyncSemaphore::Permit permit = co_await std::move(acquiring);
    // A wait that was cancelled meanwhile hands the slot straight on.
    wait->settle(std::move(permit));
}

// A permit that holds nothing when the request was cancelled while it waited, or when
// the slots were closed (the client went, the application quits).
QCoro::Task<AsyncSemaphore::Permit> waitForConnectionSlot(QCoro::Task<AsyncSemaphore::Permit> acquiring,
                                                          std::optional<CancelToken> cancel)
{
    if (!cancel)
        co_return co_await std::move(acquiring);
    auto wait = std::make_shared<ConnectionWait>();
    wait->settledPromise.start();
    const QFuture<void> settled = wait->settledPromise.future();
    const quint64 callback = cancel->onCancel([wait] { wait->settle(std::nullopt); });
    // Runs on by itself once dropped here: a slot that comes after the cancellation is
    // given back at once.
    takeConnectionSlot(std::move(acquiring), wait);
    co_await settled;
    cancel->removeCallback(callback);
    co_return wait->permit ? std::move(*wait->permit) : AsyncSemaphore::Permit();
}

} // namespace

HttpClient::HttpClient(QString baseUrl, HttpClientOptions options, QObject* parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_options(options)
    , m_network(new QNetworkAccessManager(this))
    , m_trustGeneration(HttpsTrust::generation())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new NoCookieJar(m_network));
    m_network->setCache(nullptr);
}

HttpClient::~HttpClient()
{
    // Requests still waiting for a connection end as cancelled.
    m_connections.close();
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

QUrl HttpClient::urlFor(const HttpRequest& request) const
{
    QUrl url(m_baseUrl);
    // Without a path of its own the request goes to the base exactly as written: setting
    // the path again would decode escapes such as "%2F".
    // The request's path is already percent-encoded (an escaped Steam id, a redirect's
    // target): it is joined and set as it is, so that "%20" is not sent as "%2520".
    if (!request.path.isEmpty()) {
        QString path = url.path(QUrl::FullyEncoded);
        if (path.endsWith(QLatin1Char('/')) && request.path.startsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(path + request.path, QUrl::TolerantMode);
    }
    if (!request.query.isEmpty()) {
        // Encoded by hand: QUrlQuery leaves "+" bare, which servers read as a blank.
        QByteArray encoded;
        for (auto it = request.query.cbegin(); it != request.query.cend(); ++it) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    } else if (!request.encodedQuery.isEmpty()) {
        url.setQuery(request.encodedQuery, QUrl::TolerantMode);
    }
    return url;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    const auto interceptors = m_interceptors;
    QPointer<HttpClient> self(this);
    if (isCancelled(request))
        throw cancelledBeforeSending(std::move(request));
    for (const auto& interceptor : interceptors)
        request = co_await interceptor->onRequest(std::move(request));

    // A request sent while the trust is still being built waits for it: under the
    // platform's roots alone it could fail for want of the bundle.
    if (HttpsTrust::settling() && self && self->urlFor(request).scheme() == QLatin1String("https"))
        co_await HttpsTrust::settled();

    std::optional<HttpFailure> failure;
    try {
        if (!self)
            throw HttpFailure(HttpFailureKind::cancellation, request, std::nullopt, QStringLiteral("the HTTP client was closed"));
        co_return co_await self->transmit(request);
    } catch (const HttpFailure& first) {
        failure = first;
    }
    for (const auto& interceptor : interceptors) {
        std::optional<HttpFailure> passedOn;
        try {
            co_return co_await interceptor->onError(*failure);
        } catch (const HttpFailure& next) {
            passedOn = next;
        }
        failure = std::move(passedOn);
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::transmit(HttpRequest request)
{
    if (isCancelled(request))
        throw cancelledBeforeSending(std::move(request));
    QPointer<HttpClient> self(this);
    AsyncSemaphore::Permit connection = co_await waitForConnectionSlot(m_connections.acquire(), request.cancelToken);
    if (!self || !connection.holds()) {
        if (isCancelled(request))
            throw cancelledBeforeSending(std::move(request));
        throw HttpFailure(HttpFailureKind::cancellation, std::move(request), std::nullopt, QStringLiteral("the HTTP client was closed"));
    }
    const quint64 trustGeneration = HttpsTrust::generation();
    if (trustGeneration != m_trustGeneration) {
        // Connections kept alive were verified under the old trust.
        m_network->clearConnectionCache();
        m_trustGeneration = trustGeneration;
    }

    const QUrl url = urlFor(request);
    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // HTTP/1.1 only: each request has its own connection phase, which the time limits rely on.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSet<QString> named;
    for (const auto& [name, value] : request.headers.fields()) {
        const QString key = name.toLower();
        if (named.contains(key))
            continue;
        named.insert(key);
        networkRequest.setRawHeader(name.toLatin1(), request.headers.combinedValue(name)->toLatin1());
    }
    if (url.scheme() == QLatin1String("https")) {
        if (const std::optional<HttpsTrust> trust = HttpsTrust::installed())
            networkRequest.setSslConfiguration(trust->configuration());
    }

    QNetworkReply* reply = nullptr;
    if (request.body.isEmpty() && request.method == "GET")
        reply = m_network->get(networkRequest);
    else if (request.body.isEmpty() && request.method == "HEAD")
        reply = m_network->head(networkRequest);
    else
        reply = m_network->sendCustomRequest(networkRequest, request.method, request.body);

    const HttpResponseType type = request.responseType.value_or(m_options.responseType);
    const HttpExchange::Limits limits{request.connectTimeout.value_or(m_options.connectTimeout),
                                      request.receiveTimeout.value_or(m_options.receiveTimeout),
                                      request.totalTimeout.value_or(m_options.totalTimeout),
                                      request.maxBodyBytes.value_or(m_options.bodyLimits.forType(type))};
    HttpExchangeResult result =
        co_await HttpExchange::start(reply, !request.body.isEmpty(), limits, request.cancelToken, request.bodyWanted);
    // The client may be gone by now; nothing below touches it.
    connection.release();
    if (!result.answered) {
        std::optional<HttpResponse> head;
        if (result.status != 0) {
            head.emplace();
            head->request = request;
            head->status = result.status;
            head->headers = std::move(result.headers);
        }
        throw HttpFailure(result.kind, std::move(request), std::nullopt, result.reason, std::move(head));
    }
    if (type == HttpResponseType::bytes || result.body.size() < decodeInWorkerFrom)
        co_return answerOf(std::move(request), decodeAnswer(std::move(result), type));
    auto decoding = runInBackgroundWorker([result = std::move(result), type]() mutable {
        return decodeAnswer(std::move(result), type);
    });
    DecodedAnswer decoded = co_await std::move(decoding);
    co_return answerOf(std::move(request), std::move(decoded));
}

} // namespace kestrovin
