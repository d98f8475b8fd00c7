/*
 * Tests how ChannelRegistry dispatches calls and events. Method handlers are registered through a
 * registrar under a channel name and invoked as coroutine tasks. Their answers come back as
 * values, and anything they throw comes back as a PlatformException. Event delivery, listener
 * removal and the order plugins are ended in follow fixed timing and order rules. Each test builds
 * its own registry, and errorOf turns a thrown PlatformException into a value so rows of expected
 * errors can be compared directly.
 */
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "tests/support/Await.h"

#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

// Runs the call and returns the PlatformError it throws. A call that succeeds yields a sentinel
// error with code "none", so a test expecting a particular code fails on the comparison instead of
// passing silently. Exceptions other than PlatformException are not caught and leave the task.
QCoro::Task<PlatformError> errorOf(ChannelRegistry& registry, QString channel, QString method)
{
    try {
        co_await registry.invoke(channel, method);
    } catch (const PlatformException& e) {
        co_return e.error();
    }
    co_return PlatformError{QStringLiteral("none"), {}, {}};
}

} // namespace

TEST(ChannelRegistry, AnswersResultsAndErrorsOfAMethodTable)
{
    ChannelRegistry registry;
    MethodTable table;
    // onSync takes a handler whose return value becomes the answer, so the argument 21 below comes
    // back as 42.
    table.onSync(QStringLiteral("twice"), [](const MethodCall& call) { return call.arguments.toInt() * 2; });
    table.onSync(QStringLiteral("refuse"), [](const MethodCall&) -> QVariant {
        throw PlatformException({QStringLiteral("denied"), QStringLiteral("not today"), 7});
    });
    // The registrar is named "Maths" but the handler sits on channel "maths", and invoke addresses
    // the channel name.
    registry.registrarFor(QStringLiteral("Maths"))->setMethodHandler(QStringLiteral("maths"), table.handler(QStringLiteral("maths")));

    EXPECT_EQ(await(registry.invoke(QStringLiteral("maths"), QStringLiteral("twice"), 21)).toInt(), 42);

    // The code, the message and the third field (7 here) must all arrive unchanged through the
    // throw and catch.
    const PlatformError refused = await(errorOf(registry, QStringLiteral("maths"), QStringLiteral("refuse")));
    EXPECT_EQ(refused, (PlatformError{QStringLiteral("denied"), QStringLiteral("not today"), 7}));
}

TEST(ChannelRegistry, UnknownChannelAndMethodAreClearErrors)
{
    ChannelRegistry registry;
    MethodTable table;
    // The table is empty, so the channel exists but no method does. The second row therefore
    // reaches unknownMethod rather than unknownChannel.
    registry.registrarFor(QStringLiteral("Empty"))->setMethodHandler(QStringLiteral("empty"), table.handler(QStringLiteral("empty")));

    struct Row {
        const char* channel;
        const char* method;
        const char* code;
    };
    // Both rows use "missing" as the name that cannot be found, so the contains check shows that
    // each message names what was not found.
    for (const Row& row : {Row{"missing", "anything", channel_errors::unknownChannel},
                           Row{"empty", "missing", channel_errors::unknownMethod}}) {
        const PlatformError error = await(errorOf(registry, QString::fromLatin1(row.channel), QString::fromLatin1(row.method)));
        EXPECT_EQ(error.code, QString::fromLatin1(row.code)) << row.channel << "." << row.method;
        EXPECT_TRUE(error.message.contains(QStringLiteral("missing")));
    }
}

TEST(ChannelRegistry, AHandlerThatThrowsAnythingAnswersAPlatformError)
{
    struct Row {
        const char* method;
        PlatformError error;
    };
    // Each row shows how a thrown value is mapped. A PlatformException passes through unchanged. A
    // std::exception becomes handlerFailed with its what() text after a colon. A throw of a
    // non-exception value gets the bare message. A synchronous handler is treated the same way as
    // an asynchronous one.
    const Row rows[] = {
        {"platform", {QStringLiteral("denied"), QStringLiteral("not today"), 7}},
        {"standard", {QString::fromLatin1(channel_errors::handlerFailed), QStringLiteral("The channel handler failed: bad row"), {}}},
        {"other", {QString::fromLatin1(channel_errors::handlerFailed), QStringLiteral("The channel handler failed"), {}}},
        {"sync", {QString::fromLatin1(channel_errors::handlerFailed), QStringLiteral("The channel handler failed: no file"), {}}},
    };
    ChannelRegistry registry;
    MethodTable table;
    table.on(QStringLiteral("platform"), [](const MethodCall&, const ChannelReply&) {
        throw PlatformException({QStringLiteral("denied"), QStringLiteral("not today"), 7});
    });
    table.on(QStringLiteral("standard"), [](const MethodCall&, const ChannelReply&) { throw std::out_of_range("bad row"); });
    table.on(QStringLiteral("other"), [](const MethodCall&, const ChannelReply&) { throw 42; });
    table.onSync(QStringLiteral("sync"), [](const MethodCall&) -> QVariant { throw std::runtime_error("no file"); });
    registry.registrarFor(QStringLiteral("Thrower"))->setMethodHandler(QStringLiteral("thrower"), table.handler(QStringLiteral("thrower")));
    for (const Row& row : rows) {
        const PlatformError error = await(errorOf(registry, QStringLiteral("thrower"), QString::fromLatin1(row.method)));
        EXPECT_EQ(error, row.error) << row.method;
    }
    // A handler that answered before it threw keeps its answer.
    registry.registrarFor(QStringLiteral("Late"))->setMethodHandler(QStringLiteral("late"), [](const MethodCall&, const ChannelReply& reply) {
        // The answer is sent first, so the exception that follows is ignored and the call resolves
        // to 5 instead of handlerFailed.
        reply.success(5);
        throw std::runtime_error("after the answer");
    });
    EXPECT_EQ(await(registry.invoke(QStringLiteral("late"), QStringLiteral("any"))).toInt(), 5);
}

TEST(ChannelRegistry, HandlerThatNeverAnswersEndsTheCallInsteadOfHanging)
{
    ChannelRegistry registry;
    registry.registrarFor(QStringLiteral("Silent"))
        ->setMethodHandler(QStringLiteral("silent"), [](const MethodCall&, const ChannelReply&) {});
    // The handler returns without touching reply. The registry must notice the dropped reply and
    // end the call with noAnswer, otherwise this await would block forever.
    const PlatformError error = await(errorOf(registry, QStringLiteral("silent"), QStringLiteral("ping")));
    EXPECT_EQ(error.code, QString::fromLatin1(channel_errors::noAnswer));
}

TEST(ChannelRegistry, ArgumentsAreCopiesTakenAtTheCall)
{
    ChannelRegistry registry;
    QVariantMap seen;
    registry.registrarFor(QStringLiteral("Echo"))
        ->setMethodHandler(QStringLiteral("echo"), [&seen](const MethodCall& call, const ChannelReply& reply) {
            seen = call.arguments.toMap();
            reply.success(call.arguments);
        });

    QVariantMap arguments{{QStringLiteral("name"), QStringLiteral("before")}};
    // The call is started before the map is changed. The assertions show that both the handler and
    // the echoed answer see the map as it was at invoke time.
    auto task = registry.invoke(QStringLiteral("echo"), QStringLiteral("echo"), arguments);
    arguments.insert(QStringLiteral("name"), QStringLiteral("after"));
    arguments.insert(QStringLiteral("extra"), 1);
    const QVariantMap answer = await(std::move(task)).toMap();

    EXPECT_EQ(seen.value(QStringLiteral("name")).toString(), QStringLiteral("before"));
    EXPECT_FALSE(seen.contains(QStringLiteral("extra")));
    EXPECT_EQ(answer.value(QStringLiteral("name")).toString(), QStringLiteral("before"));
}

TEST(ChannelRegistry, AnswersNeverArriveInsideTheCallAndMayComeFromAnotherThread)
{
    ChannelRegistry registry;
    bool handlerRan = false;
    registry.registrarFor(QStringLiteral("Worker"))
        ->setMethodHandler(QStringLiteral("worker"), [&handlerRan](const MethodCall&, const ChannelReply& reply) {
            handlerRan = true;
            // The reply is captured by value and used on another thread after the handler has
            // returned, so it must stay usable beyond the handler call.
            QThread* thread = QThread::create([reply] { reply.success(QStringLiteral("from a thread")); });
            // Ties the thread object's deletion to its finished signal, so it frees itself once
            // the worker has answered.
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            thread->start();
        });

    auto task = registry.invoke(QStringLiteral("worker"), QStringLiteral("go"));
    // invoke only schedules the handler, so the flag is still false here. The handler runs once
    // await spins the event loop.
    EXPECT_FALSE(handlerRan);
    EXPECT_EQ(await(std::move(task)).toString(), QStringLiteral("from a thread"));
    EXPECT_TRUE(handlerRan);
}

TEST(ChannelRegistry, EventsReachListenersOfTheirChannelOnly)
{
    ChannelRegistry registry;
    PluginRegistrar* registrar = registry.registrarFor(QStringLiteral("Window"));
    QStringList received;
    // listen returns an id, which unlisten takes later to remove exactly this listener.
    const int subscription = registry.listen(QStringLiteral("window"), [&received](const QString& name, const QVariant&) {
        received << name;
    });
    registry.listen(QStringLiteral("other"), [&received](const QString& name, const QVariant&) { received << "other:" + name; });

    registrar->sendEvent(QStringLiteral("window"), QStringLiteral("moved"));
    EXPECT_TRUE(received.isEmpty()) << "events are delivered after the sender's current work";
    // spinUntil pumps the event loop until the queued event arrives. The listener on "other" is
    // never called, which would show as an "other:" entry.
    ASSERT_TRUE(test::spinUntil([&] { return !received.isEmpty(); }));
    registry.unlisten(subscription);
    registrar->sendEvent(QStringLiteral("window"), QStringLiteral("resized"));
    // One pass of the event loop lets any queued delivery run, so a "resized" event wrongly
    // reaching the removed listener would appear in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QStringList{QStringLiteral("moved")});
}

TEST(ChannelRegistry, EndsPluginsLastRegisteredFirstUntilEachHasEnded)
{
    QStringList ended;
    bool firstStillBusy = true;
    {
        ChannelRegistry registry;
        // The end callback returns whether the plugin has finished ending. First keeps returning
        // false while firstStillBusy holds.
        registry.registrarFor(QStringLiteral("First"))->setEnd([&](QDeadlineTimer) {
            ended << QStringLiteral("First");
            return !firstStillBusy;
        });
        // This registrar sets no end callback, and the ended list shows endPlugins passes over it.
        registry.registrarFor(QStringLiteral("NothingToEnd"));
        registry.registrarFor(QStringLiteral("Second"))->setEnd([&](QDeadlineTimer) {
            ended << QStringLiteral("Second");
            return true;
        });
        // With a zero deadline, one pass ends plugins in reverse registration order and reports
        // false because First is not done yet.
        EXPECT_FALSE(registry.endPlugins(QDeadlineTimer(0)));
        EXPECT_EQ(ended, (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
        // The one still busy is ended by the registry as it goes.
        firstStillBusy = false;
    }
    // Destroying the registry calls First's end again, which now returns true. Second, already
    // ended, is not called a second time.
    EXPECT_EQ(ended, (QStringList{QStringLiteral("Second"), QStringLiteral("First"), QStringLiteral("First")}));
}

TEST(MethodChannel, WithoutARegistryTheCallFailsAsUnavailable)
{
    // Clearing the global instance leaves MethodChannel without a registry, so invoke must throw a
    // PlatformException with code unavailable.
    ChannelRegistry::setInstance(nullptr);
    MethodChannel channel(QStringLiteral("anything"));
    try {
        await(channel.invoke(QStringLiteral("ping")));
        FAIL() << "expected an error";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.error().code, QString::fromLatin1(channel_errors::unavailable));
    }
}
