/*
 * Exercises the card preview widget's render scheduling against a fake renderer and a fake data
 * provider, both reached through file-level pointers the fixture sets in SetUp. The renderer
 * counts calls, records each background colour, can be held open on a promise gate or made to
 * throw, and otherwise returns a PNG filled with that background. frame repaints the preview box
 * and waits for any render it started, and publish swaps the data object and waits until the
 * widget holds it. Tests cover reuse for the same data object, renders for new data or theme, a
 * change during a render, a failed render and the widget deleted mid-render.
 */
#include "app/core/AppLog.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/showcase/PerfectGameCardPreview.h"
#include "app/ui/showcase/ShowcaseRendering.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

struct CardRenders {
    int calls = 0;
    bool fail = false;
    // When set, each render waits on this promise's future until the test calls finish, keeping
    // the preview in its rendering state.
    std::shared_ptr<QPromise<void>> gate;
    QList<QColor> backgrounds;
};
CardRenders* cardRenders = nullptr;
PerfectGameCardDataPtr* currentData = nullptr;

QCoro::Task<QByteArray> fakeCardRender(CardInputs inputs)
{
    ++cardRenders->calls;
    // Recorded before the gate and the failure check, so held and failed renders are counted and
    // listed too.
    cardRenders->backgrounds << inputs.background;
    if (cardRenders->gate)
        co_await cardRenders->gate->future();
    if (cardRenders->fail)
        throw std::runtime_error("paint failed");
    // The card is always 1920 by 1080; the first test still expects the shown preview to be 640
    // wide, the widget's width.
    QImage image(1920, 1080, QImage::Format_ARGB32);
    image.fill(inputs.background);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    co_return bytes;
}

// Each call makes a new object, so two cards with the same name differ by pointer, which the first
// test relies on.
PerfectGameCardDataPtr dataNamed(const QString& name)
{
    auto data = std::make_shared<PerfectGameCardData>();
    data->name = name;
    data->total = data->unlocked = 3;
    return data;
}

class CardPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cardRenders = &renders;
        currentData = &data;
        data = dataNamed("Lantern Vale");
        sink = std::make_shared<CapturingLogSink>();
        registration = std::make_unique<LogSinkRegistration>(sink);
        // The data provider returns *currentData as it is when it runs, so publish only has to
        // replace data and invalidate.
        container = std::make_unique<Container>(
            Overrides()
                .addFamily(perfectGameCardDataProvider,
                           DiscardedFamily<AsyncProvider<PerfectGameCardDataPtr>>(
                               [](Ref, int) -> QCoro::Task<PerfectGameCardDataPtr> { co_return *currentData; }))
                .add(cardRendererProvider, ValueProvider<CardRenderer>([](Ref) -> CardRenderer { return fakeCardRender; })));
        // The theme is attached to the root, so the light theme set in the first test reaches the
        // preview inside it.
        theme.attachTo(&root);
        root.resize(700, 500);
        preview = new PerfectGameCardPreview(*container, 5, &root);
        preview->resize(640, 420);
        root.show();
    }
    void TearDown() override
    {
        // preview is a QPointer, so after a test has deleted the widget this deletes null and does
        // nothing.
        delete preview;
        container.reset();
        cardRenders = nullptr;
        currentData = nullptr;
    }
    // Draws a frame, then lets whatever render it started run to its end.
    void frame()
    {
        // A synchronous repaint, which the tests expect to start a render when one is due.
        preview->previewBox()->repaint();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        test::spinUntil([&] { return !preview->state().rendering; });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void publish(PerfectGameCardDataPtr next)
    {
        data = std::move(next);
        container->invalidate(perfectGameCardDataProvider(5));
        // Waits on pointer identity, not equality, matching how the widget is expected to tell
        // data objects apart.
        test::spinUntil([&] { return preview->state().data == data; });
    }

    CardRenders renders;
    PerfectGameCardDataPtr data;
    std::shared_ptr<CapturingLogSink> sink;
    std::unique_ptr<LogSinkRegistration> registration;
    std::unique_ptr<Container> container;
    AppTheme theme;
    QWidget root;
    QPointer<PerfectGameCardPreview> preview;
};

} // namespace

TEST_F(CardPreviewTest, RendersOnceForOneDataObjectAndAgainForANewOneOrTheme)
{
    ASSERT_TRUE(test::spinUntil([&] { return preview->state().data != nullptr; }));
    EXPECT_FALSE(preview->saveButton()->isEnabled());
    frame();
    ASSERT_EQ(renders.calls, 1);
    ASSERT_FALSE(preview->state().preview.isNull());
    EXPECT_EQ(preview->state().preview.width(), 640);
    EXPECT_TRUE(preview->saveButton()->isEnabled());

    // The same data object again: nothing to do.
    preview->scheduleCardRender();
    frame();
    EXPECT_EQ(renders.calls, 1);

    // An equal but separately loaded object: a new render.
    publish(dataNamed("Lantern Vale"));
    frame();
    EXPECT_EQ(renders.calls, 2);

    // Another theme: a render with its colours.
    theme.setData(buildLightTheme());
    frame();
    ASSERT_EQ(renders.calls, 3);
    // The last render is expected to use the light palette's background.
    EXPECT_EQ(renders.backgrounds.last(), lightPalette.background);
}

TEST_F(CardPreviewTest, ChangeDuringARenderRendersOnceMore)
{
    ASSERT_TRUE(test::spinUntil([&] { return preview->state().data != nullptr; }));
    renders.gate = std::make_shared<QPromise<void>>();
    renders.gate->start();
    preview->previewBox()->repaint();
    ASSERT_TRUE(test::spinUntil([&] { return renders.calls == 1; }));
    publish(dataNamed("Lantern Vale II"));
    frame(); // dropped: a render runs
    EXPECT_EQ(renders.calls, 1);
    renders.gate->finish();
    renders.gate.reset();
    ASSERT_TRUE(test::spinUntil([&] { return !preview->state().rendering; }));
    frame();
    EXPECT_EQ(renders.calls, 2);
    // The render started after the gate opens is expected to use the data published meanwhile, not
    // the data seen at the repaint.
    EXPECT_EQ(preview->state().lastRenderKey->data->name, "Lantern Vale II");
}

TEST_F(CardPreviewTest, FailureIsLoggedAndKeepsThePreviousPreview)
{
    ASSERT_TRUE(test::spinUntil([&] { return preview->state().data != nullptr; }));
    frame();
    const qint64 shown = preview->state().preview.cacheKey();
    renders.fail = true;
    publish(dataNamed("Other"));
    frame();
    EXPECT_EQ(renders.calls, 2);
    // Exactly one error line is expected, naming app 5.
    EXPECT_EQ(sink->messages(LogLevel::error), QStringList{"[showcase] rendering 5 failed"});
    // An unchanged cache key shows the failed render left the shown pixmap untouched.
    EXPECT_EQ(preview->state().preview.cacheKey(), shown);
    EXPECT_TRUE(preview->saveButton()->isEnabled());
}

TEST_F(CardPreviewTest, PanelGoneMidRenderStoresNothingAndDropsTheData)
{
    ASSERT_TRUE(test::spinUntil([&] { return preview->state().data != nullptr; }));
    renders.gate = std::make_shared<QPromise<void>>();
    renders.gate->start();
    preview->previewBox()->repaint();
    ASSERT_TRUE(test::spinUntil([&] { return renders.calls == 1; }));
    // Deleting the widget is expected to drop its interest in the card, so the container no longer
    // holds it.
    delete preview;
    EXPECT_FALSE(container->exists(perfectGameCardDataProvider(5)));
    renders.gate->finish();
    // Lets the held render finish after the widget is gone; no error is expected from it.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(sink->messages(LogLevel::error).isEmpty());
}
