/*
 * Tests Router, a stack of paths over a fixed route table whose bottom path stays in place. A
 * parameter table checks each push or pop against the resulting stack, location, canPop and
 * locationChanged signal. Other tests check that pages are built by the route's factory when
 * pushed and deleted after a pop, that unknown paths and an empty table throw, and that Router::of
 * finds an attached router from any widget under its host.
 */
#include "engine/router/Router.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kestrovin;

namespace {

const QString bottom = QStringLiteral("/a");

QList<Router::Route> routesWithoutPages()
{
    // Null page factories, so the stack tests build no widgets.
    return {{bottom, nullptr}, {QStringLiteral("/b"), nullptr}, {QStringLiteral("/c"), nullptr}};
}

struct StackCase {
    const char* name;
    QStringList pushedFirst;
    const char* action; // "push <path>" or "pop"
    QStringList stack;
    bool signalled;
};

class RouterStackTest : public ::testing::TestWithParam<StackCase> { };

TEST_P(RouterStackTest, ActionGivesStackAndLocation)
{
    const StackCase& row = GetParam();
    // Starts with the stack ["/a"].
    Router router(routesWithoutPages(), bottom);
    for (const QString& path : row.pushedFirst)
        router.push(path);
    // The spy is made after the setup pushes, so only the signal from the action is counted.
    QSignalSpy changes(&router, &Router::locationChanged);

    const QString action = QString::fromLatin1(row.action);
    if (action == QLatin1String("pop"))
        router.pop();
    else
        router.push(action.section(QLatin1Char(' '), 1));

    EXPECT_EQ(router.paths(), row.stack);
    EXPECT_EQ(router.location(), row.stack.last());
    EXPECT_EQ(router.canPop(), row.stack.size() > 1);
    ASSERT_EQ(changes.size(), row.signalled ? 1 : 0);
    if (row.signalled) {
        EXPECT_EQ(changes.first().first().toString(), row.stack.last());
    }
}

// Pushing the path already on top stacks it again; pop at the bottom leaves ["/a"] and sends no
// signal.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterStackTest,
    ::testing::Values(StackCase{"PushOnBottom", {}, "push /b", {"/a", "/b"}, true},
                      StackCase{"PushOnTop", {"/b"}, "push /c", {"/a", "/b", "/c"}, true},
                      StackCase{"PushSamePathAgain", {"/b"}, "push /b", {"/a", "/b", "/b"}, true},
                      StackCase{"PopToBottom", {"/b"}, "pop", {"/a"}, true},
                      StackCase{"PopOneOfTwo", {"/b", "/c"}, "pop", {"/a", "/b"}, true},
                      StackCase{"PopOnBottomDoesNothing", {}, "pop", {"/a"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Router, BuildsPagesOnPushAndDeletesThemOnPop)
{
    int built = 0;
    const auto page = [&built] {
        ++built;
        return new QWidget();
    };
    Router router({{bottom, page}, {QStringLiteral("/b"), page}}, bottom);
    // The bottom page is built by the constructor, before any push.
    EXPECT_EQ(built, 1);
    QPointer<QWidget> first = router.currentPage();
    ASSERT_TRUE(first);

    router.push(QStringLiteral("/b"));
    EXPECT_EQ(built, 2);
    QPointer<QWidget> second = router.currentPage();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);

    router.pop();
    EXPECT_EQ(router.currentPage(), first);
    // The popped page is only gone once posted DeferredDelete events are sent; until then the
    // QPointer to it stays set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_TRUE(first);
}

TEST(Router, UnknownPathIsRefused)
{
    Router router(routesWithoutPages(), bottom);
    EXPECT_THROW(router.push(QStringLiteral("/nowhere")), std::invalid_argument);
    // An empty route table is refused as well, and the failed push leaves the stack at the bottom
    // alone.
    EXPECT_THROW(Router({}, bottom), std::invalid_argument);
    EXPECT_EQ(router.paths(), QStringList{bottom});
}

TEST(Router, IsFoundFromAnyWidgetUnderItsHost)
{
    QWidget host;
    // inner sits two levels below host, and host owns both widgets.
    auto* inner = new QWidget(new QWidget(&host));
    {
        Router router(routesWithoutPages(), bottom);
        EXPECT_EQ(Router::of(inner), nullptr);
        router.attachTo(&host);
        // The router is found from host itself as well as from inner.
        EXPECT_EQ(Router::of(inner), &router);
        EXPECT_EQ(Router::of(&host), &router);
    }
    // A host that outlives its router no longer finds it.
    EXPECT_EQ(Router::of(inner), nullptr);
}

} // namespace
