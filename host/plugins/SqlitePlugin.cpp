/*
 * Gives the app SQLite databases over a channel. Each call is copied into a step and queued on a
 * one-thread pool, where it opens, closes or runs a statement on a connection kept in an id-keyed
 * table. The step's result, or its PlatformException, becomes the reply. The registry's end
 * callback stops new steps, waits for the running one and then closes every connection.
 */
#include "host/plugins/SqlitePlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QThreadPool>
#include <QVariantMap>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

namespace kestrovin::host {

namespace {

// Every failure leaves a step this way: post turns the exception into the channel error, and in
// run the statement guard finalizes on the way out.
[[noreturn]] void fail(const QString& code, const QString& message)
{
    throw PlatformException({code, message, {}});
}

// One probe per process, read by run on the worker; an empty function means there is none.
std::function<void(const QString& sql)>& statementProbe()
{
    static std::function<void(const QString& sql)> probe;
    return probe;
}

// Every database is used from one worker thread, one call at a time, so the UI thread
// never waits on disk and no connection is shared between threads. The channel
// registry keeps the databases and ends them once the app has closed (end()).
class SqliteDatabases {
public:
    // One thread makes the pool a queue: steps run in the order posted and never two at once,
    // which the no-mutex connections rely on.
    SqliteDatabases() { m_worker.setMaxThreadCount(1); }
    ~SqliteDatabases() { end(QDeadlineTimer(QDeadlineTimer::Forever)); }

    SqliteDatabases(const SqliteDatabases&) = delete;
    SqliteDatabases& operator=(const SqliteDatabases&) = delete;

    // Runs a database step on the worker and answers from there; once the databases
    // are ending, a step still waiting for the worker is answered "cancelled" instead.
    using Step = std::function<QVariant(SqliteDatabases& databases)>;
    void post(const ChannelReply& reply, Step step)
    {
        if (m_ending.load()) {
            answerCancelled(reply);
            return;
        }
        m_worker.start([this, reply, step = std::move(step)] {
            // Checked again here, so a step queued before end began is answered cancelled when its
            // turn comes instead of touching the databases.
            if (m_ending.load()) {
                answerCancelled(reply);
                return;
            }
            // Only PlatformException becomes an error reply; fail raises it for each SQLite
            // failure in open, prepare, bind and step.
            try {
                reply.success(step(*this));
            } catch (const PlatformException& e) {
                reply.error(e.error());
            }
        });
    }

    // Takes no more steps, lets the one under way finish, then closes every database.
    // False when the step still ran at the deadline: the databases then stay open, as
    // the worker may still use them.
    bool end(QDeadlineTimer deadline)
    {
        m_ending.store(true);
        // Forever gives a remainingTime of -1, so waitForDone(-1) waits without limit; a span
        // larger than an int can hold is cut to INT_MAX milliseconds.
        if (!m_worker.waitForDone(int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()))))
            return false;
        for (sqlite3* db : std::as_const(m_open))
            sqlite3_close(db);
        m_open.clear();
        return true;
    }

    QVariant open(const QString& path)
    {
        sqlite3* db = nullptr;
        // CREATE makes the file when it is missing; NOMUTEX drops SQLite's own locking, since only
        // the worker touches the connection.
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open can still leave a handle that carries the message and must be closed;
            // with no handle at all, SQLite ran out of memory.
            const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
            sqlite3_close(db);
            fail(QStringLiteral("sqlite-open"), message);
        }
        // A lock held elsewhere is retried for up to 2000 ms before a step fails as busy.
        sqlite3_busy_timeout(db, 2000);
        // Ids start at 1 and are never reused, so a stale id after close finds nothing, and close
        // ignores it.
        const int id = m_nextId++;
        m_open.insert(id, db);
        return id;
    }

    void close(int id)
    {
        if (sqlite3* db = m_open.take(id))
            sqlite3_close(db);
    }

    // Runs one statement with its parameters bound (never spliced into the text).
    // Answers the rows as maps of column name to value, and the changed-row count.
    QVariantMap run(int id, const QString& sql, const QVariantList& parameters)
    {
        if (const auto& probe = statementProbe())
            probe(sql);
        // An unknown id gives nullptr; a call without a database argument reads id 0, which open
        // never hands out, so it fails here.
        sqlite3* db = m_open.value(id);
        if (!db)
            fail(QString::fromLatin1(channel_errors::badArguments), QStringLiteral("No open database %1").arg(id));

        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK)
            fail(QStringLiteral("sqlite-prepare"), QString::fromUtf8(sqlite3_errmsg(db)));
        // Set before the checks below, so the statement is finalized however run leaves.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(statement, &sqlite3_finalize);
        // Text that is empty, or only whitespace or comments, prepares to no statement and is
        // answered with no rows and no changes.
        if (!statement)
            return {{QStringLiteral("rows"), QVariantList()}, {QStringLiteral("changes"), 0}};
        // Whatever follows the first statement must be blank: "SELECT 1; " passes, while "SELECT
        // 1; SELECT 2" or a trailing comment is refused.
        if (tail && QByteArray(tail).trimmed().size() > 0)
            fail(QString::fromLatin1(channel_errors::badArguments), QStringLiteral("One statement per call"));
        // For example, "WHERE a = ? AND b = ?" needs a list of exactly two values.
        if (sqlite3_bind_parameter_count(statement) != parameters.size()) {
            fail(QString::fromLatin1(channel_errors::badArguments),
                 QStringLiteral("The statement takes %1 parameters, %2 given")
                     .arg(sqlite3_bind_parameter_count(statement))
                     .arg(parameters.size()));
        }
        // SQLite numbers parameters from 1, so list item 0 binds to index 1.
        for (int i = 0; i < parameters.size(); ++i)
            bind(db, statement, i + 1, parameters[i]);

        QVariantList rows;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                break;
            // A busy timeout, a constraint violation or any other error drops the rows read so
            // far.
            if (rc != SQLITE_ROW)
                fail(QStringLiteral("sqlite-step"), QString::fromUtf8(sqlite3_errmsg(db)));
            rows << readRow(statement);
        }
        // sqlite3_changes counts the last completed INSERT, UPDATE or DELETE on this connection,
        // so a SELECT answers the count of the write before it.
        return {{QStringLiteral("rows"), rows}, {QStringLiteral("changes"), sqlite3_changes(db)}};
    }

private:
    // Booleans and all integer kinds go in as 64-bit integers, so true binds as 1. Blobs and text
    // are copied by SQLite (SQLITE_TRANSIENT) before the local buffers are freed.
    static void bind(sqlite3* db, sqlite3_stmt* statement, int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Any other kind binds as its text form, unless the variant is null.
            if (value.isNull()) {
                rc = sqlite3_bind_null(statement, index);
                break;
            }
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("sqlite-bind"), QString::fromUtf8(sqlite3_errmsg(db)));
    }

    // Columns that share a name, as in a join with two id columns, collapse to one key, and the
    // later column wins; SQL NULL gives a null value.
    static QVariantMap readRow(sqlite3_stmt* statement)
    {
        QVariantMap row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(statement, c));
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row.insert(name, qint64(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                                   sqlite3_column_bytes(statement, c)));
                break;
            case SQLITE_BLOB:
                row.insert(name, QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, c)),
                                            sqlite3_column_bytes(statement, c)));
                break;
            default:
                row.insert(name, QVariant());
            }
        }
        return row;
    }

    static void answerCancelled(const ChannelReply& reply)
    {
        reply.error(QString::fromLatin1(channel_errors::cancelled),
                    QStringLiteral("The databases closed with the app before the call ran"));
    }

    // Read on the calling thread by post and on the worker; end sets it once and nothing clears
    // it.
    std::atomic<bool> m_ending{false};
    // The worker's alone until it has stopped for good.
    QHash<int, sqlite3*> m_open;
    int m_nextId = 1;
    // Last, so that it goes first: no step outlives what it uses.
    QThreadPool m_worker;
};

} // namespace

void SqlitePlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::sqlite);
    // Shared by every handler and the end callback, so the databases live as long as the last of
    // them.
    const auto databases = std::make_shared<SqliteDatabases>();
    MethodTable table;
    table.on(QStringLiteral("open"), [databases](const MethodCall& call, const ChannelReply& reply) {
        // Arguments are read here and copied into the step, which runs later on the worker.
        const QString path = call.argument(QStringLiteral("path")).toString();
        databases->post(reply, [path](SqliteDatabases& open) { return open.open(path); });
    });
    table.on(QStringLiteral("close"), [databases](const MethodCall& call, const ChannelReply& reply) {
        const int id = call.argument(QStringLiteral("database")).toInt();
        databases->post(reply, [id](SqliteDatabases& open) {
            open.close(id);
            return QVariant();
        });
    });
    // "execute" and "query" differ only in what the caller keeps of the answer.
    const auto statementMethod = [databases](const MethodCall& call, const ChannelReply& reply) {
        const int id = call.argument(QStringLiteral("database")).toInt();
        const QString sql = call.argument(QStringLiteral("sql")).toString();
        const QVariantList parameters = call.argument(QStringLiteral("parameters")).toList();
        databases->post(reply, [id, sql, parameters](SqliteDatabases& open) {
            return QVariant(open.run(id, sql, parameters));
        });
    };
    table.on(QStringLiteral("execute"), statementMethod);
    table.on(QStringLiteral("query"), statementMethod);
    registrar->setMethodHandler(channel, table.handler(channel));
    // The registry's deadline passes straight to end; false means a step was still running when it
    // ran out.
    registrar->setEnd([databases](QDeadlineTimer deadline) { return databases->end(deadline); });
}

// Replaces the probe for every later statement; an empty function turns it off.
void SqlitePlugin::setStatementProbeForTests(std::function<void(const QString& sql)> probe)
{
    statementProbe() = std::move(probe);
}

} // namespace kestrovin::host
