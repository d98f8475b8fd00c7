/*
 * Drives RetryingNetworkImage on a virtual clock, with loaders that either answer from a script or
 * never answer, so retry timing, fade-in and cancellation are checked by advancing time.
 * ScriptedLoader logs each load and evict with its virtual millisecond, and the tests compare that
 * log to exact sequences. WaitingLoader keeps each load's CancelToken to show when a load is
 * called off. RetryTest builds each image through make(), whose fallback factory counts how many
 * fallbacks get built.
 */
#include "app/ui/library/NetworkImageLoader.h"
#include "app/ui/library/RetryingNetworkImage.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/http/CancelToken.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace kestrovin;
using namespace std::chrono_literals;

namespace {

// Answers each load from a script (true: an image, false: a failure) and writes down
// every call with the virtual time it came at.
class ScriptedLoader final : public NetworkImageLoader {
public:
    explicit ScriptedLoader(const Clock& clock, std::vector<bool> script)
        : m_clock(clock)
        , m_script(std::move(script))
    {
    }

    // Nothing here suspends before the throw or the co_return, so the task ends at once. A failure
    // thrown inside the coroutine reaches whoever awaits it. Calls past the end of the script fail
    // as well.
    QCoro::Task<QImage> load(QUrl url, QSize size) override
    {
        calls.push_back(QStringLiteral("load %1 @%2").arg(url.toString()).arg(elapsed()));
        sizes.push_back(size);
        const bool succeed = m_next < m_script.size() && m_script[m_next];
        ++m_next;
        if (!succeed)
            throw std::runtime_error("404");
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        co_return image;
    }

    QCoro::Task<> evict(QUrl url) override
    {
        calls.push_back(QStringLiteral("evict %1 @%2").arg(url.toString()).arg(elapsed()));
        co_return;
    }

    std::vector<QString> calls;
    std::vector<QSize> sizes;

private:
    qint64 elapsed() const { return m_clock.monotonicMs() - m_start; }

    const Clock& m_clock;
    // This relies on m_clock being declared above, so it is bound before this reads it. The times
    // logged in calls are therefore relative to when the loader was made.
    qint64 m_start = m_clock.monotonicMs();
    std::vector<bool> m_script;
    size_t m_next = 0;
};

// A fallback painter that draws nothing; the tests only check that one exists and count how many
// were made.
class Marker final : public ImagePainter {
public:
    void paint(QPainter&, const QRectF&, const ImageColors&) override {}
};

struct RetryTest : ::testing::Test {
    VirtualClock clock;
    // Declared after clock so it refers to a clock that is already built; advancing clock is what
    // fires the image's retry timers in these tests.
    ClockOverride useClock{clock};
    int fallbacksMade = 0;

    std::unique_ptr<RetryingNetworkImage> make(const std::shared_ptr<ScriptedLoader>& loader)
    {
        return std::make_unique<RetryingNetworkImage>(loader, QStringLiteral("http://127.0.0.1/a.jpg"), QSize(200, 300),
                                                      [this] {
                                                          ++fallbacksMade;
                                                          return std::make_unique<Marker>();
                                                      });
    }
};

} // namespace

// All three loads fail. The first fails during construction, so the phase is already failed. Each
// retry evicts the URL before loading again, 500 ms apart (@500, @1000), and no third retry comes
// within 5 s. The fallback is built once across all three failures.
TEST_F(RetryTest, FailuresShowTheFallbackAtOnceAndRetryTwiceHalfASecondLater)
{
    auto loader = std::make_shared<ScriptedLoader>(clock, std::vector<bool>{false, false, false});
    auto image = make(loader);
    EXPECT_EQ(image->phase(), RetryingNetworkImage::Phase::failed);
    EXPECT_NE(image->fallback(), nullptr);
    EXPECT_EQ(image->loadKey(), "http://127.0.0.1/a.jpg#1");
    clock.advance(5s);
    const std::vector<QString> expected{
        "load http://127.0.0.1/a.jpg @0",   "evict http://127.0.0.1/a.jpg @500", "load http://127.0.0.1/a.jpg @500",
        "evict http://127.0.0.1/a.jpg @1000", "load http://127.0.0.1/a.jpg @1000",
    };
    EXPECT_EQ(loader->calls, expected);
    EXPECT_EQ(image->attempt(), 2);
    EXPECT_EQ(image->phase(), RetryingNetworkImage::Phase::failed);
    EXPECT_EQ(fallbacksMade, 1);
    EXPECT_EQ(loader->sizes.front(), QSize(200, 300));
}

// The retry at 500 ms (attempt 1) succeeds. It gives one change notification, then opacity goes 0
// → 0.5 at 75 ms → 1.0 at 150 ms, after which the animation stops. The calls stay load, evict,
// load, and no retry follows the success.
TEST_F(RetryTest, ASecondTrySucceedsAndFadesIn)
{
    auto loader = std::make_shared<ScriptedLoader>(clock, std::vector<bool>{false, true});
    auto image = make(loader);
    int changes = 0;
    image->setOnChanged([&] { ++changes; });
    clock.advance(500ms);
    EXPECT_EQ(image->phase(), RetryingNetworkImage::Phase::loaded);
    EXPECT_EQ(image->attempt(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(image->opacity(), 0.0);
    EXPECT_TRUE(image->isAnimating());
    clock.advance(75ms);
    EXPECT_NEAR(image->opacity(), 0.5, 1e-9);
    clock.advance(75ms);
    EXPECT_DOUBLE_EQ(image->opacity(), 1.0);
    EXPECT_FALSE(image->isAnimating());
    clock.advance(5s);
    EXPECT_EQ(loader->calls.size(), 3u);
}

// The image is destroyed at 200 ms, before its 500 ms retry. The retry timer goes with it, so no
// evict or load follows and no timer is left pending.
TEST_F(RetryTest, AnImageGoneBeforeItsRetryLoadsNothingMore)
{
    auto loader = std::make_shared<ScriptedLoader>(clock, std::vector<bool>{false, false, false});
    auto image = make(loader);
    clock.advance(200ms);
    image.reset();
    clock.advance(5s);
    EXPECT_EQ(loader->calls.size(), 1u);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

// A first load that succeeds never calls the fallback factory.
TEST_F(RetryTest, AFirstLoadThatWorksShowsNoFallback)
{
    auto loader = std::make_shared<ScriptedLoader>(clock, std::vector<bool>{true});
    auto image = make(loader);
    clock.advance(1s);
    EXPECT_EQ(image->phase(), RetryingNetworkImage::Phase::loaded);
    EXPECT_EQ(image->fallback(), nullptr);
    EXPECT_EQ(fallbacksMade, 0);
    EXPECT_EQ(loader->calls.size(), 1u);
}

namespace {

// Never answers; keeps the token of every load and, when one is cancelled, how many
// loads had come by then.
class WaitingLoader final : public NetworkImageLoader {
public:
    // The promise is started here but finished only at the end of a test, so every load awaits it
    // and stays in flight.
    WaitingLoader() { never.start(); }

    // Throws so that any use of the plain overload shows up as a failure; the image must use the
    // cancellable one.
    QCoro::Task<QImage> load(QUrl, QSize) override { throw std::logic_error("loads say how long they are wanted"); }

    QCoro::Task<QImage> loadWhileWanted(QUrl, QSize, CancelToken waiting) override
    {
        const int index = int(tokens.size());
        tokens.push_back(waiting);
        loadsWhenCancelled.push_back(-1);
        // Records tokens.size() at cancel time, that is, how many loads had been requested when
        // this one was called off.
        waiting.onCancel([this, index] { loadsWhenCancelled[index] = int(tokens.size()); });
        co_await never.future();
        co_return QImage();
    }

    QCoro::Task<> evict(QUrl) override { co_return; }

    std::vector<CancelToken> tokens;
    std::vector<int> loadsWhenCancelled;
    QPromise<void> never;
};

} // namespace

// There is no fallback factory here. Both loads hang, so a token can only end up cancelled if the
// image calls it off.
TEST_F(RetryTest, ALoadIsCalledOffWhenANewSizeReplacesItAndWhenTheImageGoes)
{
    auto loader = std::make_shared<WaitingLoader>();
    auto image = std::make_unique<RetryingNetworkImage>(loader, QStringLiteral("http://127.0.0.1/a.jpg"), QSize(200, 300),
                                                        nullptr);
    ASSERT_EQ(loader->tokens.size(), 1u);
    EXPECT_FALSE(loader->tokens[0].isCancelled());

    image->setDecodeSize(QSize(100, 150));
    ASSERT_EQ(loader->tokens.size(), 2u);
    // Called off only once the load at the new size waits too: a download both want runs on.
    EXPECT_EQ(loader->loadsWhenCancelled[0], 2);
    EXPECT_FALSE(loader->tokens[1].isCancelled());

    image.reset();
    EXPECT_TRUE(loader->tokens[1].isCancelled());
    // Lets the suspended loads run to their end while the loader is still alive.
    loader->never.finish();
}
