#pragma once

#include "app/core/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrovin {

// One event for the crash-report service, in the fields of its event-ingestion format.
struct CrashEvent {
    struct Frame {
        QString function;
        QString absPath; // "abs_path"
        QString filename;
        QString instructionAddr; // "instruction_addr"
    };
    struct Exception {
        QString type;
        QString value;
        std::optional<QList<Frame>> stacktrace; // outermost frame first
    };
    struct Breadcrumb {
        QDateTime timestamp;
        QString category;
        QString level;
        QString message;
        QJsonObject data;
    };

    QString eventId; // 32 lowercase hexadecimal digits
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    QString logger;
    QString environment;
    QString release;
    QString serverName; // empty: not sent
    std::optional<QString> userId;
    std::optional<QString> userIpAddress;
    QString message;
    QList<Exception> exceptions;
    QList<Breadcrumb> breadcrumbs;
    QJsonObject tags;
    QJsonObject extra;
    QJsonObject contexts;
    QString requestUrl;

    OrderedJson toJson() const;
};

// Frames from the text of a stack trace (innermost line first, as captureStackTrace
// writes it), outermost first as the service expects them. Lines in another form keep
// their whole text as the function.
QList<CrashEvent::Frame> framesFromStackTrace(const QString& stackTrace);

} // namespace kestrovin
