/*
 * Checks status toasts and external URL opening. Toasts run on a VirtualClock installed through
 * ClockOverride, so expiry happens only when the test advances the clock. showStatusToast locates
 * the ToastLayer of the window that owns the given widget, even one deep inside it or inside a
 * dialog of that window, and the test checks the order, placement and lifetime of the toasts it
 * shows. UrlChannel registers a handler on the URL launcher channel that records each call and
 * answers as told, so the test can check that a true result, a false result and a platform error
 * each reach the caller as distinct outcomes.
 */
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/ToastLayer.h"
#include "app/ui/kit/UrlOpener.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"
#include "engine/channels/MethodChannel.h"
#include "tests/support/Await.h"

#include <QCoreApplication>
#include <QDialog>

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

TEST(StatusToastTest, AToastShowsInItsWindowsLayerAndGoesWhenItsTimeIsUp)
{
    VirtualClock clock;
    // For this scope, the toast timers run on the virtual clock, so nothing expires unless advance
    // is called.
    ClockOverride useClock(clock);
    QWidget root;
    root.resize(600, 400);
    auto* layer = new ToastLayer(&root);
    // The widget sits two levels below root, so the layer is found by walking up, not by direct
    // parenting.
    auto* deep = new QWidget(new QWidget(&root));
    root.show();

    showStatusToast(deep, QStringLiteral("Saved"), StatusTone::success);
    // The two toasts start 1000 ms apart, so the first expires 1000 ms before the second.
    clock.advance(std::chrono::milliseconds(1000));
    showStatusToast(deep, QStringLiteral("Couldn't save"), StatusTone::danger);
    ASSERT_EQ(layer->toasts().size(), 2u);
    StatusToast* newest = layer->toasts()[1];
    EXPECT_EQ(newest->message(), QStringLiteral("Couldn't save"));
    EXPECT_EQ(newest->tone(), StatusTone::danger);
    // Bottom-right, the newest lowest.
    EXPECT_EQ(newest->geometry().right(), 600 - ToastLayer::margin - 1);
    EXPECT_EQ(newest->geometry().bottom(), 400 - ToastLayer::margin - 1);
    EXPECT_LT(layer->toasts()[0]->geometry().bottom(), newest->geometry().top());

    // Total time since the first toast becomes toastDuration − 1 ms, one tick short of its expiry.
    clock.advance(ToastLayer::toastDuration - std::chrono::milliseconds(1000) - std::chrono::milliseconds(1));
    EXPECT_EQ(layer->toasts().size(), 2u);
    // This is exactly toastDuration for the first toast, which must now be gone while the newer
    // one stays.
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(layer->toasts().size(), 1u);
    EXPECT_EQ(layer->toasts()[0], newest);
    // This is now toastDuration for the second toast as well.
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_TRUE(layer->toasts().empty());
    // Delivers pending deferred deletions while root and the clock override are still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StatusToastTest, ADialogsToastShowsOnTheWindowItBelongsTo)
{
    VirtualClock clock;
    ClockOverride useClock(clock);
    QWidget window;
    window.resize(600, 400);
    // The layer belongs to a child of the window rather than the window itself, and is still found
    // for the dialog.
    auto* layer = new ToastLayer(new QWidget(&window));
    window.show();
    // The dialog is its own top-level window, parented to window, so the toast must go to the
    // window it belongs to.
    QDialog dialog(&window);
    auto* button = new QWidget(&dialog);
    dialog.show();

    showStatusToast(button, QStringLiteral("Saved to /home/p/Downloads/a.png"), StatusTone::success);
    ASSERT_EQ(layer->toasts().size(), 1u);
    EXPECT_EQ(layer->toasts()[0]->message(), QStringLiteral("Saved to /home/p/Downloads/a.png"));
    clock.advance(ToastLayer::toastDuration);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StatusToastTest, AWidgetOutsideARootShowsNoToast)
{
    QWidget loose;
    showStatusToast(&loose, QStringLiteral("Saved"), StatusTone::success);
    // No layer exists above a loose widget, so the lookup returns null and the toast call above is
    // expected to do nothing.
    EXPECT_EQ(ToastLayer::of(&loose), nullptr);
}

class UrlChannel {
public:
    explicit UrlChannel(std::function<void(const MethodCall&, const ChannelReply&)> answer)
    {
        const QString channel = QString::fromLatin1(channels::urlLauncher);
        // Each UrlChannel has its own registry, so a test does not touch the installed one unless
        // it swaps it in.
        registry.registrarFor(QStringLiteral("UrlLauncher"))->setMethodHandler(channel, [this, answer](const MethodCall& call, const ChannelReply& reply) {
            // The call is recorded before answering, so calls holds it even when the answer is an
            // error.
            calls.push_back(call);
            answer(call, reply);
        });
    }
    ChannelRegistry registry;
    std::vector<MethodCall> calls;
};

TEST(OpenExternalUrlTest, TrueFalseAndAPlatformFailureStayDistinct)
{
    const QUrl url(QStringLiteral("https://steamcommunity.com/profiles/76561198000000000/edit/settings"));

    UrlChannel opened([](const MethodCall&, const ChannelReply& reply) { reply.success(true); });
    // Only one call should reach the channel, using method openUrl and passing the URL as a string
    // under "url".
    EXPECT_TRUE(test::await(UrlOpener(&opened.registry).open(url)));
    ASSERT_EQ(opened.calls.size(), 1u);
    EXPECT_EQ(opened.calls[0].method, QStringLiteral("openUrl"));
    EXPECT_EQ(opened.calls[0].argument(QStringLiteral("url")).toString(), url.toString());

    UrlChannel refused([](const MethodCall&, const ChannelReply& reply) { reply.success(false); });
    // A false reply resolves to false and is not raised as an error.
    EXPECT_FALSE(test::await(UrlOpener(&refused.registry).open(url)));

    UrlChannel failing([](const MethodCall&, const ChannelReply& reply) {
        reply.error(QStringLiteral("bad-arguments"), QStringLiteral("Only http and https links can be opened"));
    });
    try {
        test::await(UrlOpener(&failing.registry).open(url));
        FAIL() << "a failing platform call answered";
    } catch (const PlatformException& error) {
        // The error code from the reply reaches the caller inside the PlatformException.
        EXPECT_EQ(error.error().code, QStringLiteral("bad-arguments"));
    }

    // The default opener uses the installed registry.
    ChannelRegistry* previous = ChannelRegistry::instance();
    // openExternalUrl uses whichever registry is installed at call time; the previous one is
    // restored afterwards.
    ChannelRegistry::setInstance(&refused.registry);
    EXPECT_FALSE(test::await(openExternalUrl(url)));
    ChannelRegistry::setInstance(previous);
}

} // namespace
} // namespace kestrovin
