/*
 * Turns a CrashEvent into the service's JSON and parses stack trace text into frames. toJson
 * always writes event_id, timestamp, platform and level, and adds each other field only when it
 * holds something, so empty strings, lists and objects never appear as empty members.
 * framesFromStackTrace carries captured trace text into Exception::stacktrace: it parses each line
 * on its own and then reverses the list.
 */
#include "app/core/CrashEvent.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kestrovin {

namespace {

QString isoTime(const QDateTime& time)
{
    // Converted to UTC first, so every timestamp is written with a Z suffix and milliseconds,
    // whatever zone the QDateTime carried.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

OrderedJson frameJson(const CrashEvent::Frame& frame)
{
    // function is always written, even when empty; the three other fields are left out when empty,
    // so a line that did not parse yields a frame with only function.
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("function"), frame.function);
    if (!frame.absPath.isEmpty())
        json.insert(QStringLiteral("abs_path"), frame.absPath);
    if (!frame.filename.isEmpty())
        json.insert(QStringLiteral("filename"), frame.filename);
    if (!frame.instructionAddr.isEmpty())
        json.insert(QStringLiteral("instruction_addr"), frame.instructionAddr);
    return json;
}

} // namespace

OrderedJson CrashEvent::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("event_id"), eventId);
    json.insert(QStringLiteral("timestamp"), isoTime(timestamp));
    json.insert(QStringLiteral("platform"), "native");
    json.insert(QStringLiteral("level"), level);
    if (!logger.isEmpty())
        json.insert(QStringLiteral("logger"), logger);
    if (!environment.isEmpty())
        json.insert(QStringLiteral("environment"), environment);
    if (!release.isEmpty())
        json.insert(QStringLiteral("release"), release);
    if (!serverName.isEmpty())
        json.insert(QStringLiteral("server_name"), serverName);
    // The user object exists only when userId is set; an IP address without an id is never sent.
    if (userId) {
        OrderedJson user = OrderedJson::object().insert(QStringLiteral("id"), *userId);
        if (userIpAddress)
            user.insert(QStringLiteral("ip_address"), *userIpAddress);
        json.insert(QStringLiteral("user"), user);
    }
    // The message goes under message.formatted, not as a plain string member.
    if (!message.isEmpty())
        json.insert(QStringLiteral("message"), OrderedJson::object().insert(QStringLiteral("formatted"), message));
    if (!exceptions.isEmpty()) {
        OrderedJson values = OrderedJson::array();
        for (const Exception& exception : exceptions) {
            OrderedJson value = OrderedJson::object();
            value.insert(QStringLiteral("type"), exception.type).insert(QStringLiteral("value"), exception.value);
            // An exception with no stacktrace gets no stacktrace member, while an engaged but
            // empty list still writes an empty frames array.
            if (exception.stacktrace) {
                OrderedJson frames = OrderedJson::array();
                for (const Frame& frame : *exception.stacktrace)
                    frames.append(frameJson(frame));
                value.insert(QStringLiteral("stacktrace"), OrderedJson::object().insert(QStringLiteral("frames"), frames));
            }
            values.append(value);
        }
        json.insert(QStringLiteral("exception"), OrderedJson::object().insert(QStringLiteral("values"), values));
    }
    if (!breadcrumbs.isEmpty()) {
        OrderedJson values = OrderedJson::array();
        for (const Breadcrumb& crumb : breadcrumbs) {
            OrderedJson value = OrderedJson::object();
            value.insert(QStringLiteral("timestamp"), isoTime(crumb.timestamp));
            value.insert(QStringLiteral("category"), crumb.category);
            value.insert(QStringLiteral("level"), crumb.level);
            value.insert(QStringLiteral("message"), crumb.message);
            // Breadcrumb data is left out when empty; the four other breadcrumb fields are always
            // written, empty or not.
            if (!crumb.data.isEmpty())
                value.insert(QStringLiteral("data"), OrderedJson::fromQt(crumb.data));
            values.append(value);
        }
        json.insert(QStringLiteral("breadcrumbs"), OrderedJson::object().insert(QStringLiteral("values"), values));
    }
    if (!tags.isEmpty())
        json.insert(QStringLiteral("tags"), OrderedJson::fromQt(tags));
    if (!extra.isEmpty())
        json.insert(QStringLiteral("extra"), OrderedJson::fromQt(extra));
    if (!contexts.isEmpty())
        json.insert(QStringLiteral("contexts"), OrderedJson::fromQt(contexts));
    if (!requestUrl.isEmpty())
        json.insert(QStringLiteral("request"), OrderedJson::object().insert(QStringLiteral("url"), requestUrl));
    return json;
}

QList<CrashEvent::Frame> framesFromStackTrace(const QString& stackTrace)
{
    // Matches lines of the form path(symbol+0xoffset) [0xaddress], where the offset is optional
    // and dropped and the symbol may be empty; e.g. /usr/lib/libx.so(run+0x1f) [0x7f10] gives
    // function run, abs_path /usr/lib/libx.so, filename libx.so and instruction_addr 0x7f10.
    static const QRegularExpression symbolLine(QStringLiteral(R"(^(.*?)\((.*?)(?:\+0x[0-9a-fA-F]+)?\)\s*\[(0x[0-9a-fA-F]+)\]$)"));
    QList<CrashEvent::Frame> frames;
    // Empty lines are skipped before trimming, so a line of only spaces still becomes a frame
    // whose function is empty.
    const QStringList lines = stackTrace.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        const QRegularExpressionMatch match = symbolLine.match(line);
        if (match.hasMatch()) {
            const QString path = match.captured(1);
            // A match with no symbol, such as /usr/lib/libx.so() [0x7f10], gets the function
            // <unknown>.
            frames.append({match.captured(2).isEmpty() ? QStringLiteral("<unknown>") : match.captured(2), path,
                           QFileInfo(path).fileName(), match.captured(3)});
        } else {
            frames.append({line, {}, {}, {}});
        }
    }
    // The input lists the innermost call first; reversing puts the outermost first, as
    // Exception::stacktrace expects.
    std::reverse(frames.begin(), frames.end());
    return frames;
}

} // namespace kestrovin
