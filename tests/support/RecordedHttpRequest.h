#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kestrovin::test {

// A request as FakeHttpServer received it.
struct RecordedHttpRequest {
    QByteArray method;
    QString path;     // percent-decoded
    QByteArray rawQuery; // as it came on the wire, without the "?"
    // Decoded the way servers read a query: "+" is a blank, then %XX.
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body;
    int connection = 0; // which connection of the server carried it, from 1

    std::optional<QString> queryValue(const QString& key) const;
    // First value of a header, names compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

} // namespace kestrovin::test
