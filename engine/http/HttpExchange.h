#pragma once

#include "engine/http/CancelToken.h"
#include "engine/http/HttpFailureKind.h"
#include "engine/http/HttpHeaders.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSslError>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

namespace kestrovin {

// How one exchange ended: an answer with any status, or a failure of some kind. A body
// refused for its size still leaves the status and headers that came before it.
struct HttpExchangeResult {
    bool answered = false;
    int status = 0; // 0 when no status came
    HttpHeaders headers;
    QByteArray body;
    HttpFailureKind kind = HttpFailureKind::other;
    QString reason;
};

// Watches one QNetworkReply through to its end: the connect limit runs until the
// connection carries the request, the receive limit from when the request is out and
// again after every piece of the answer, the total limit over the whole exchange, and
// the cancel token can abort it at any time. An answer whose announced length or whose
// bytes so far pass the body limit is aborted at once, before the rest is read. There
// is no limit on sending other than the total one. Lives as a child of the reply, so a
// reply destroyed with its client still settles the future.
//
// The body is taken out of the reply as it arrives, and Qt may read only a little ahead
// of that (readAhead): whatever the framing (announced, chunked, ended by closing) and
// however busy this thread is, one answer holds at most its limit and a little more.
// A status whose body is not wanted ends the exchange at the head.
class HttpExchange : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds receive;
        std::chrono::milliseconds total;
        qint64 maxBodyBytes;
    };
    // What Qt's network thread may hold of a body that is not yet taken out of the reply.
    static constexpr qint64 readAhead = 256 * 1024;

    // `bodyWanted` unset reads the body of every status.
    static QFuture<HttpExchangeResult> start(QNetworkReply* reply, bool sendsBody, Limits limits,
                                             std::optional<CancelToken> cancelToken,
                                             std::function<bool(int status)> bodyWanted = {});
    ~HttpExchange() override;

private:
    HttpExchange(QNetworkReply* reply, bool sendsBody, Limits limits, std::optional<CancelToken> cancelToken,
                 std::function<bool(int status)> bodyWanted);

    void connected();
    void requestOut();
    void answerProgress();
    void boundReadAhead();
    void endAtHeadUnlessBodyWanted();
    void checkAnnouncedLength();
    void checkBodySoFar(qint64 received);
    void takeBody();
    void abortWith(HttpFailureKind kind, const QString& reason);
    void readHead(HttpExchangeResult& result) const;
    void replyFinished();
    void settle(HttpExchangeResult result);

    QNetworkReply* m_reply;
    bool m_sendsBody;
    Limits m_limits;
    std::optional<CancelToken> m_cancelToken;
    std::function<bool(int status)> m_bodyWanted;
    QByteArray m_body; // taken out of the reply so far
    quint64 m_cancelCallback = 0;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QTimer m_totalTimer;
    bool m_connected = false;
    bool m_receiving = false;
    std::optional<std::pair<HttpFailureKind, QString>> m_abort;
    HttpExchangeResult m_refusedHead; // the status and headers of an answer refused for its size
    QList<QSslError> m_sslErrors;
    QPromise<HttpExchangeResult> m_promise;
    bool m_settled = false;
};

} // namespace kestrovin
