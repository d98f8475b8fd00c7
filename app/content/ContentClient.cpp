#include "app/content/ContentClient.h"

#include "app/content/SealedContent.h"
#include "app/core/AppLog.h"
#include "app/core/JsonRead.h"
#include "app/core/OrderedJson.h"
#include "app/core/TracedError.h"
#include "engine/async/BackgroundWorker.h"
#include "engine/async/SharedFuture.h"
#include "engine/async/SharedLoads.h"
#include "engine/async/TimeLimit.h"
#include "engine/http/HttpClient.h"

#include <QStringList>

#include <map>
#include <variant>

namespace kestrovin {

// One load of the index, and whether the server vouched for it in that load.
struct ContentClient::IndexAnswer {
    std::optional<ContentIndex> index;
    bool confirmed = false;
};

struct ContentClient::State {
    std::shared_ptr<HttpClient> http;
    ContentTokenSource tokens;
    ContentCache cache;
    // Remembered answers, a remembered "none" included.
    std::map<int, std::optional<GameContent>> gameContent;
    SharedLoads<int, std::optional<GameContent>> gameContentLoads;
    std::optional<ContentIndex> index;
    bool indexLoaded = false;
    SharedLoads<int, ContentClient::IndexAnswer> indexLoad; // one key: there is one index
};

namespace {

using StatePtr = std::shared_ptr<ContentClient::State>;

const QString indexPath = QStringLiteral("/api/v1/index");
const QString indexKey = QStringLiteral("index");

QString gamePath(int appId)
{
    return QStringLiteral("/api/v1/games/%1").arg(appId);
}

// One document on the server and its cache entry. Game content is not public: it needs
// a token and arrives sealed.
struct Document {
    QString path;
    QString key;
    bool isPublic = true;
};

// The outcome of one conditional GET.
struct FetchFresh {
    QByteArray bytes;
    std::optional<QString> etag;
};
// The cached body is to be used; confirmed when the server said it is current.
struct FetchCached {
    QByteArray bytes;
    bool confirmed = false;
};
struct FetchNotPublished { };
struct FetchUnavailable { };
using FetchOutcome = std::variant<FetchFresh, FetchCached, FetchNotPublished, FetchUnavailable>;

// Settled answers may be remembered for the rest of the run. Confirmed answers are the
// server's word in this fetch: a value it sent or said is current, or a 404.
template<typename T>
struct Decoded {
    bool settled = false;
    std::optional<T> value;
    bool confirmed = false;
};

template<typename T>
using Reader = T (*)(const QJsonObject&);

template<typename T>
using Validator = std::function<bool(const T&)>;

void logErrorHere(const QString& message)
{
    const std::exception_ptr error = std::current_exception();
    logError(message, error, stackTraceOf(error));
}

QCoro::Task<std::optional<QString>> obtainToken(StatePtr state)
{
    std::optional<QString> token;
    if (!state->tokens.obtain)
        co_return token;
    try {
        token = co_await state->tokens.obtain();
    } catch (...) {
        // The token's own service reports why it has none.
        token.reset();
    }
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

QCoro::Task<std::optional<HttpResponse>> sendRequest(std::shared_ptr<HttpClient> http, HttpRequest request)
{
    HttpResponse response = co_await http->send(std::move(request));
    co_return std::optional<HttpResponse>(std::move(response));
}

bool isAnswerOfAGet(int status)
{
    return status == 200 || status == 304 || status == 401 || status == 404;
}

QCoro::Task<FetchOutcome> fetchBlob(StatePtr state, Document document, std::optional<QString> token, bool retryOn401 = true)
{
    const std::optional<CachedBlob> cached = co_await state->cache.readContentCache(document.key);
    const auto cachedOrUnavailable = [&cached]() -> FetchOutcome {
        if (cached)
            return FetchCached{cached->bytes, false};
        return FetchUnavailable{};
    };
    if (!document.isPublic && !token)
        co_return cachedOrUnavailable();

    HttpRequest request = HttpRequest::get(document.path);
    request.responseType = HttpResponseType::bytes;
    request.acceptStatus = isAnswerOfAGet;
    if (cached && cached->etag)
        request.headers.set(QStringLiteral("If-None-Match"), *cached->etag);
    if (!document.isPublic)
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);

    std::optional<HttpResponse> answer;
    try {
        // The request is not cancelled at the limit: it runs on, and its late answer is dropped.
        QFuture<std::optional<HttpResponse>> sending = shareTask(sendRequest(state->http, std::move(request)));
        auto limited = withTimeLimit(std::move(sending), ContentClient::fetchTimeout, std::optional<HttpResponse>());
        answer = co_await std::move(limited);
    } catch (const HttpFailure& failure) {
        if (!cached) {
            logWarning(QStringLiteral("[content] %1 unavailable (%2): %3")
                           .arg(document.path, httpFailureKindName(failure.kind()), failure.message()));
        }
        co_return cachedOrUnavailable();
    } catch (...) {
        logErrorHere(QStringLiteral("[content] %1 errored").arg(document.path));
        co_return cachedOrUnavailable();
    }

    if (!answer) {
        if (!cached)
            logWarning(QStringLiteral("[content] %1 timed out after 5s").arg(document.path));
        co_return cachedOrUnavailable();
    }

    switch (answer->status) {
    case 401: {
        if (!retryOn401) {
            logWarning(QStringLiteral("[content] %1: still 401 after a refresh").arg(document.path));
            co_return FetchUnavailable{};
        }
        if (token && state->tokens.discard)
            state->tokens.discard(*token);
        const std::optional<QString> renewed = co_await obtainToken(state);
        if (!renewed)
            co_return FetchUnavailable{};
        co_return co_await fetchBlob(state, document, renewed, false);
    }
    case 404:
        co_return FetchNotPublished{};
    case 200:
        if (!answer->body.isEmpty())
            co_return FetchFresh{answer->body, answer->header(QStringLiteral("etag"))};
        // An empty 200 says no more than a 304.
        [[fallthrough]];
    default:
        if (cached)
            co_return FetchCached{cached->bytes, true};
        co_return FetchUnavailable{};
    }
}

// Runs off the UI thread: a sealed body may open to many megabytes.
template<typename T>
T readDocument(const QByteArray& bytes, Reader<T> reader, bool isPublic)
{
    if (isPublic)
        return reader(json::parseObject(bytes));
    return reader(json::parseObject(openSealedContent(bytes).toUtf8()));
}

template<typename T>
QCoro::Task<std::optional<T>> decodeBlob(QString key, QByteArray bytes, Reader<T> reader, bool isPublic,
                                         bool reportAsError = true)
{
    std::optional<T> value;
    if (bytes.isEmpty())
        co_return value;
    try {
        auto decoding = runInBackgroundWorker([bytes, reader, isPublic] { return readDocument(bytes, reader, isPublic); });
        value.emplace(co_await std::move(decoding));
    } catch (const std::exception& error) {
        if (reportAsError)
            logErrorHere(QStringLiteral("[content] %1: corrupt or invalid blob").arg(key));
        else
            logWarning(QStringLiteral("[content] %1: unreadable, ignored (%2)").arg(key, QString::fromUtf8(error.what())));
    } catch (...) {
        if (reportAsError)
            logErrorHere(QStringLiteral("[content] %1: corrupt or invalid blob").arg(key));
        else
            logWarning(QStringLiteral("[content] %1: unreadable, ignored (unknown error)").arg(key));
    }
    co_return value;
}

template<typename T>
QCoro::Task<std::optional<T>> decodeAndValidate(Document document, QByteArray bytes, Reader<T> reader,
                                                Validator<T> validator)
{
    std::optional<T> value = co_await decodeBlob(document.key, std::move(bytes), reader, document.isPublic);
    if (value && validator && !validator(*value)) {
        logError(QStringLiteral("[content] %1: blob rejected — payload is not what %2 asked for").arg(document.key, document.path));
        value.reset();
    }
    co_return value;
}

// A failed write costs only the next run's revalidation; the decoded content is served anyway.
QCoro::Task<> storeInCache(StatePtr state, QString key, QByteArray bytes, std::optional<QString> etag)
{
    try {
        co_await state->cache.writeContentCache(key, std::move(bytes), std::move(etag));
    } catch (...) {
        logErrorHere(QStringLiteral("[content] cache write(%1) failed (content still served)").arg(key));
    }
}

template<typename T>
QCoro::Task<Decoded<T>> fetchDecoded(StatePtr state, Document document, Reader<T> reader, std::optional<QString> token,
                                     Validator<T> validator)
{
    const FetchOutcome outcome = co_await fetchBlob(state, document, token);
    if (std::holds_alternative<FetchUnavailable>(outcome))
        co_return Decoded<T>{};
    if (std::holds_alternative<FetchNotPublished>(outcome))
        co_return Decoded<T>{true, std::nullopt, true};

    if (const auto* fresh = std::get_if<FetchFresh>(&outcome)) {
        std::optional<T> value = co_await decodeAndValidate(document, fresh->bytes, reader, validator);
        if (!value)
            co_return Decoded<T>{}; // the cache keeps what it had
        co_await storeInCache(state, document.key, fresh->bytes, fresh->etag);
        co_return Decoded<T>{true, std::move(value), true};
    }

    const auto& cached = std::get<FetchCached>(outcome);
    std::optional<T> value = co_await decodeAndValidate(document, cached.bytes, reader, validator);
    if (value)
        co_return Decoded<T>{true, std::move(value), cached.confirmed};
    co_await state->cache.deleteContentCache(document.key);
    // Only a body the server vouched for is worth asking again for; with the entry gone
    // the request carries no validator and brings the whole document.
    if (!cached.confirmed)
        co_return Decoded<T>{};
    const FetchOutcome again = co_await fetchBlob(state, document, token);
    const auto* fresh = std::get_if<FetchFresh>(&again);
    if (!fresh)
        co_return Decoded<T>{};
    std::optional<T> refetched = co_await decodeAndValidate(document, fresh->bytes, reader, validator);
    if (!refetched)
        co_return Decoded<T>{};
    co_await storeInCache(state, document.key, fresh->bytes, fresh->etag);
    co_return Decoded<T>{true, std::move(refetched), true};
}

using IndexAnswer = ContentClient::IndexAnswer;

QCoro::Task<IndexAnswer> loadIndex(StatePtr state)
{
    auto fetching = fetchDecoded<ContentIndex>(state, Document{indexPath, indexKey, true}, &contentIndexFromJson,
                                               std::nullopt, Validator<ContentIndex>());
    Decoded<ContentIndex> answer = co_await std::move(fetching);
    // An unavailable index is not remembered, so the next ask goes to the server again.
    if (answer.settled || answer.value) {
        state->index = answer.value;
        state->indexLoaded = true;
    }
    co_return IndexAnswer{std::move(answer.value), answer.confirmed};
}

// The remembered index is no word of the server's in this call, so it is not confirmed.
QCoro::Task<IndexAnswer> fetchIndexAnswer(StatePtr state)
{
    if (state->indexLoaded)
        co_return IndexAnswer{state->index, false};
    const QFuture<IndexAnswer> pending = state->indexLoad.load(0, [state] { return loadIndex(state); });
    co_return co_await pending;
}

QCoro::Task<std::optional<ContentIndex>> fetchIndexOf(StatePtr state)
{
    IndexAnswer answer = co_await fetchIndexAnswer(state);
    co_return std::move(answer.index);
}

// One game's content, stored under its app id; a record of another game is refused.
Document gameDocument(int appId)
{
    return Document{gamePath(appId), QString::number(appId), false};
}

Validator<GameContent> isContentOf(int appId)
{
    return [appId](const GameContent& content) { return content.appId() == appId; };
}

// The content downloaded before, from the cache, without asking the server. It is not
// remembered, so the next call that has an accepted token asks the server and its
// answer replaces this one.
QCoro::Task<std::optional<GameContent>> cachedGameContent(StatePtr state, int appId)
{
    auto reading =
        fetchDecoded<GameContent>(state, gameDocument(appId), &gameContentFromJson, std::nullopt, isContentOf(appId));
    Decoded<GameContent> answer = co_await std::move(reading);
    co_return std::move(answer.value);
}

QCoro::Task<std::optional<GameContent>> loadGameContent(StatePtr state, int appId, QString token)
{
    auto fetching = fetchDecoded<GameContent>(state, gameDocument(appId), &gameContentFromJson, token, isContentOf(appId));
    Decoded<GameContent> answer = co_await std::move(fetching);
    if (answer.settled || answer.value) {
        state->gameContent[appId] = answer.value;
        co_return std::move(answer.value);
    }
    // Nothing usable came, above all a refused token that no accepted one replaced: the
    // content downloaded before serves, as it does without a token.
    co_return co_await cachedGameContent(state, appId);
}

QCoro::Task<std::optional<GameContent>> fetchGameContentOf(StatePtr state, int appId)
{
    const std::optional<QString> token = co_await obtainToken(state);
    if (const auto known = state->gameContent.find(appId); known != state->gameContent.end())
        co_return std::optional<GameContent>(known->second);
    if (!token)
        co_return co_await cachedGameContent(state, appId);

    const QFuture<std::optional<GameContent>> pending =
        state->gameContentLoads.load(appId, [&] { return loadGameContent(state, appId, *token); });
    co_return co_await pending;
}

// App id → hash, a later entry of one app id winning, and the app ids in the order
// they first appear.
struct IndexHashes {
    std::map<int, QString> hashes;
    QList<int> order;

    explicit IndexHashes(const ContentIndex& index)
    {
        for (const ContentIndexEntry& entry : index.games) {
            if (!hashes.count(entry.appId))
                order << entry.appId;
            hashes[entry.appId] = entry.hash;
        }
    }
};

QList<int> changedAppIds(const ContentIndex& baseline, const ContentIndex& fresh)
{
    const IndexHashes before(baseline);
    const IndexHashes after(fresh);
    QList<int> walk = before.order;
    for (const int appId : after.order) {
        if (!before.hashes.count(appId))
            walk << appId;
    }
    QList<int> changed;
    for (const int appId : walk) {
        const auto old = before.hashes.find(appId);
        const auto now = after.hashes.find(appId);
        if (old == before.hashes.end() || now == after.hashes.end() || old->second != now->second)
            changed << appId;
    }
    return changed;
}

QCoro::Task<ContentRefreshOutcome> refreshOf(StatePtr state)
{
    // Games remembered as having no content are asked again.
    std::erase_if(state->gameContent, [](const auto& known) { return !known.second.has_value(); });

    const std::optional<CachedBlob> cached = co_await state->cache.readContentCache(indexKey);
    std::optional<ContentIndex> baseline = state->index;
    if (!baseline && cached) {
        auto decoding = decodeBlob<ContentIndex>(QStringLiteral("index(baseline)"), cached->bytes, &contentIndexFromJson,
                                                 true, false);
        baseline = co_await std::move(decoding);
    }

    state->indexLoaded = false;
    const IndexAnswer answer = co_await fetchIndexAnswer(state);
    const std::optional<ContentIndex>& fresh = answer.index;
    if (!fresh) {
        logWarning(QStringLiteral("[content] refresh: no index (offline / not published)"));
        co_return ContentRefreshOutcome{{}, answer.confirmed};
    }
    if (!baseline) {
        logDebug(QStringLiteral("[content] refresh: first check, no baseline yet → primed %1 games").arg(fresh->games.size()));
        co_return ContentRefreshOutcome{{}, answer.confirmed};
    }

    const QList<int> changed = changedAppIds(*baseline, *fresh);
    const IndexHashes listed(*fresh);
    QStringList names;
    for (const int appId : changed) {
        names << QString::number(appId);
        state->gameContent.erase(appId);
        if (!listed.hashes.count(appId))
            co_await state->cache.deleteContentCache(QString::number(appId));
    }
    logDebug(QStringLiteral("[content] refresh: %1 changed of %2 → [%3]")
                 .arg(changed.size())
                 .arg(fresh->games.size())
                 .arg(names.join(QStringLiteral(", "))));
    co_return ContentRefreshOutcome{changed, answer.confirmed};
}

// `operation` names the call in the log, e.g. "reportProblem(570)".
QCoro::Task<bool> postJson(StatePtr state, QString operation, QString path, QByteArray body)
{
    HttpRequest request = HttpRequest::post(path);
    request.responseType = HttpResponseType::bytes;
    request.setJsonBody(std::move(body));
    try {
        co_await state->http->send(std::move(request));
        co_return true;
    } catch (const HttpFailure& failure) {
        logWarning(QStringLiteral("[content] %1 failed: %2").arg(operation, failure.message()));
    } catch (...) {
        logErrorHere(QStringLiteral("[content] %1 errored").arg(operation));
    }
    co_return false;
}

} // namespace

ContentClient::ContentClient(std::shared_ptr<HttpClient> client, ContentTokenSource tokens, ContentCache cache)
    : m_state(std::make_shared<State>())
{
    m_state->http = std::move(client);
    m_state->tokens = std::move(tokens);
    m_state->cache = std::move(cache);
}

QCoro::Task<std::optional<ContentIndex>> ContentClient::fetchIndex()
{
    return fetchIndexOf(m_state);
}

QCoro::Task<std::optional<GameContent>> ContentClient::fetchGameContent(int appId)
{
    return fetchGameContentOf(m_state, appId);
}

QCoro::Task<ContentRefreshOutcome> ContentClient::refreshOutcome()
{
    return refreshOf(m_state);
}

QCoro::Task<bool> ContentClient::reportProblem(int appId, QString version, QString category, QString steamId64,
                                               QString message)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("t"), message);
    body.insert(QStringLiteral("c"), category);
    body.insert(QStringLiteral("s"), steamId64);
    body.insert(QStringLiteral("v"), version);
    return postJson(m_state, QStringLiteral("reportProblem(%1)").arg(appId), QStringLiteral("/api/v1/games/%1/report").arg(appId),
                    body.toCompactJson());
}

QCoro::Task<bool> ContentClient::requestUpdate(int appId, QString steamId64)
{
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("s"), steamId64);
    return postJson(m_state, QStringLiteral("requestUpdate(%1)").arg(appId), QStringLiteral("/api/v1/games/%1/request").arg(appId),
                    body.toCompactJson());
}

std::shared_ptr<ContentClient> createContentClient(std::shared_ptr<HttpClient> client, ContentTokenSource tokens)
{
    return std::make_shared<ContentClient>(std::move(client), std::move(tokens), ContentCache());
}

} // namespace kestrovin
