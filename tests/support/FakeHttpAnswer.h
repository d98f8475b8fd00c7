#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace kestrovin::test {

// One scripted answer of FakeHttpServer. Build it with the static makers and the
// chainable modifiers: FakeHttpAnswer::json(R"({"ok":1})").withHeader("etag", "\"v1\"").after(50)
struct FakeHttpAnswer {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;            // wait this long before answering
    bool holdUntilReleased = false; // answer only when the test calls FakeHttpServer::release()
    bool dropConnection = false;    // close the connection instead of answering
    int chunkCount = 1;         // send the body in this many pieces...
    int chunkIntervalMs = 0;    // ...this far apart (the headers go out at once)
    bool unsized = false;       // no content-length: the body ends when the connection closes
    bool chunkedEncoding = false; // "transfer-encoding: chunked", each piece one chunk

    static FakeHttpAnswer json(QByteArray body, int status = 200);
    static FakeHttpAnswer text(QByteArray body, int status = 200);
    static FakeHttpAnswer bytes(QByteArray body, int status = 200);
    static FakeHttpAnswer withStatus(int status, QByteArray body = {});
    static FakeHttpAnswer redirect(int status, QByteArray location);
    static FakeHttpAnswer dropped();

    FakeHttpAnswer& withHeader(QByteArray name, QByteArray value);
    FakeHttpAnswer& after(int milliseconds);
    FakeHttpAnswer& held();
    FakeHttpAnswer& trickled(int chunks, int intervalMs);
    FakeHttpAnswer& withoutLength();
    FakeHttpAnswer& chunked();
};

} // namespace kestrovin::test
