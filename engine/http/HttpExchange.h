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
class HttpExchange : public QObject {
public:
    struct Limits {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds receive;
        std::chrono::milliseconds total;
        qint64 maxBodyBytes;
    };

    static QFuture<HttpExchangeResult> start(QNetworkReply* reply, bool sendsBody, Limits limits,
                                             std::optional<CancelToken> cancelToken);
    ~HttpExchange() override;

private:
    HttpExchange(QNetworkReply* reply, bool sendsBody, Limits limits, std::optional<CancelToken> cancelToken);

    void connected();
    void requestOut();
    void answerProgress();
    void checkAnnouncedLength();
    void checkBodySoFar(qint64 received);
    void abortWith(HttpFailureKind kind, const QString& reason);
    void readHead(HttpExchangeResult& result) const;
    void replyFinished();
    void settle(HttpExchangeResult result);

    QNetworkReply* m_reply;
    bool m_sendsBody;
    Limits m_limits;
    std::optional<CancelToken> m_cancelToken;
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
