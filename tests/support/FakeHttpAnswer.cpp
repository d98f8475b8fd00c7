/*
 * Implements the makers and chainable modifiers of a scripted HTTP answer. The typed makers set
 * status, body and a content-type header, withStatus and dropped add no header, and each modifier
 * sets its fields and returns the same answer so calls chain.
 */
#include "tests/support/FakeHttpAnswer.h"

namespace kestrovin::test {

namespace {

FakeHttpAnswer typed(QByteArray body, int status, QByteArray contentType)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    // Appended, not replaced: a later withHeader("content-type", ...) adds a second field and both
    // are written.
    answer.headers.append({"content-type", std::move(contentType)});
    return answer;
}

} // namespace

FakeHttpAnswer FakeHttpAnswer::json(QByteArray body, int status)
{
    return typed(std::move(body), status, "application/json; charset=utf-8");
}

FakeHttpAnswer FakeHttpAnswer::text(QByteArray body, int status)
{
    return typed(std::move(body), status, "text/plain; charset=utf-8");
}

FakeHttpAnswer FakeHttpAnswer::bytes(QByteArray body, int status)
{
    return typed(std::move(body), status, "application/octet-stream");
}

FakeHttpAnswer FakeHttpAnswer::withStatus(int status, QByteArray body)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

FakeHttpAnswer FakeHttpAnswer::redirect(int status, QByteArray location)
{
    // withStatus leaves the body empty, so the location header is the only content besides the
    // status.
    return withStatus(status).withHeader("location", std::move(location));
}

FakeHttpAnswer FakeHttpAnswer::dropped()
{
    FakeHttpAnswer answer;
    // The server aborts the socket instead of writing; a delay set with after still applies before
    // the abort.
    answer.dropConnection = true;
    return answer;
}

FakeHttpAnswer& FakeHttpAnswer::withHeader(QByteArray name, QByteArray value)
{
    headers.append({std::move(name), std::move(value)});
    return *this;
}

FakeHttpAnswer& FakeHttpAnswer::after(int milliseconds)
{
    delayMs = milliseconds;
    return *this;
}

FakeHttpAnswer& FakeHttpAnswer::held()
{
    holdUntilReleased = true;
    return *this;
}

// The server cuts the body into pieces of the rounded-up size: a 10-byte body in 3 chunks goes out
// as 4, 4 and 2 bytes.
FakeHttpAnswer& FakeHttpAnswer::trickled(int chunks, int intervalMs)
{
    chunkCount = chunks;
    chunkIntervalMs = intervalMs;
    return *this;
}

FakeHttpAnswer& FakeHttpAnswer::withoutLength()
{
    unsized = true;
    return *this;
}

FakeHttpAnswer& FakeHttpAnswer::chunked()
{
    chunkedEncoding = true;
    return *this;
}

} // namespace kestrovin::test
