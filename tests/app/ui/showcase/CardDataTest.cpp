/*
 * Checks how the perfect-game card data for app 5 is put together from store, library, achievement
 * and image inputs, each replaced in a dependency container by a fake that reads through two
 * file-level pointers. SetUp points those pointers at the fixture's own members, so each case
 * edits m_inputs and m_images, invalidates a provider and reads one fresh result through loadOnce.
 * The fake image loader throws for any address it has no colour for, so a test steers the cover
 * fallbacks by choosing which addresses load. Both tests end by expecting the live image count
 * back at zero.
 */
#include "LiveImages.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamImageUrls.h"
#include "app/steam/online/StoreItemProviders.h"
#include "app/sync/loader/GameDataHolders.h"
#include "app/sync/library/LibraryHolders.h"
#include "app/ui/showcase/PerfectGameCardLoading.h"
#include "engine/state/Container.h"
#include "tests/support/Await.h"
#include "tests/support/SteamFolderBuilder.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// The images the fake loader hands out, by address; an address it has not is a failure.
struct FakeImages {
    // Colour per address string; tests compare the pixel at (0,0) of a loaded image with the
    // colour stored here.
    QMap<QString, QColor> colours;
    // Each requested address, appended before the lookup, so requests that then fail are listed
    // too.
    QStringList asked;
};
// Set in SetUp and nulled in TearDown; fakeLoad dereferences it, so it may run only while a
// fixture is alive.
FakeImages* images = nullptr;

// Returned as the UiImageLoader by the imageLoaderProvider override; throwing makes this load fail
// as a missing image would.
QCoro::Task<QImage> fakeLoad(UiImageSource source)
{
    const QString url = source.url.toString();
    images->asked << url;
    if (!images->colours.contains(url))
        throw std::runtime_error("no such image");
    co_return test::countedImage(images->colours.value(url));
}

// Values the overridden async providers hand back; each field is read when its provider runs, so a
// change counts only after the provider is invalidated.
struct Inputs {
    std::optional<StoreItem> item;
    std::optional<QString> coverFile;
    std::optional<QString> heroFile;
    QList<OwnedGame> library;
    GameAchievementsView view;
};
Inputs* inputs = nullptr;

// iconName is the name plus ".jpg", which the second test uses to build the CDN icon address for
// "f".
AchievementRow row(const QString& name, std::optional<double> percent, bool unlocked = true)
{
    AchievementRow r;
    r.apiName = name;
    r.displayName = name;
    r.globalPercent = percent;
    r.unlocked = unlocked;
    r.iconName = name + ".jpg";
    return r;
}

class CardDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        images = &m_images;
        inputs = &m_inputs;
        // Every override ignores the Ref and the family key and returns the current inputs, so any
        // app id would see the same values; the tests only ask for 5.
        container = std::make_unique<Container>(
            Overrides()
                .add(steamInstallationProvider, ValueProvider<std::shared_ptr<SteamInstallationReader>>(
                                                    [](Ref) { return std::make_shared<SteamInstallationReader>(); }))
                .add(imageLoaderProvider, ValueProvider<UiImageLoader>([](Ref) -> UiImageLoader { return fakeLoad; }))
                .addFamily(storeItemProvider, AsyncFamily<std::optional<StoreItem>>(
                                                  [](Ref, int) -> QCoro::Task<std::optional<StoreItem>> { co_return inputs->item; }))
                .addFamily(libraryCoverFileProvider, AsyncFamily<std::optional<QString>>(
                                                         [](Ref, int) -> QCoro::Task<std::optional<QString>> { co_return inputs->coverFile; }))
                .addFamily(libraryHeroFileProvider, AsyncFamily<std::optional<QString>>(
                                                        [](Ref, int) -> QCoro::Task<std::optional<QString>> { co_return inputs->heroFile; }))
                .add(libraryGamesProvider, AsyncProvider<QList<OwnedGame>>(
                                               [](Ref) -> QCoro::Task<QList<OwnedGame>> { co_return inputs->library; }))
                .addFamily(gameAchievementsProvider, AsyncFamily<GameAchievementsView>(
                                                         [](Ref, int) -> QCoro::Task<GameAchievementsView> { co_return inputs->view; })));
    }
    void TearDown() override
    {
        // The container goes first because its providers read through the globals that are nulled
        // next.
        container.reset();
        images = nullptr;
        inputs = nullptr;
    }

    // Listens until the data arrives, then lets it go.
    PerfectGameCardDataPtr loadOnce()
    {
        PerfectGameCardDataPtr data;
        Subscription listening = container->listen(
            perfectGameCardDataProvider(5),
            [&](const AsyncValue<PerfectGameCardDataPtr>& value) {
                // Only a loaded value is kept; loading and error states leave data null, so
                // spinUntil keeps waiting.
                if (value.hasValue())
                    data = value.value();
            },
            true);
        // The result of spinUntil is not checked here; callers assert on a null pointer instead.
        test::spinUntil([&] { return data != nullptr; });
        // Closing the subscription lets the container drop the card; the second test expects it
        // gone afterwards.
        listening.close();
        return data;
    }
    std::optional<QColor> colourOf(const std::optional<QImage>& image) const
    {
        // Only the top-left pixel is read; a missing image becomes nullopt so a case can expect no
        // cover.
        return image ? std::optional<QColor>(image->pixelColor(0, 0)) : std::nullopt;
    }

    FakeImages m_images;
    Inputs m_inputs;
    std::unique_ptr<Container> container;
};

} // namespace

TEST_F(CardDataTest, CapsuleAndHeroFallBackInOrder)
{
    const QString capsule = "https://store.test/capsule.jpg";
    const QString header = "https://store.test/header.jpg";
    const QString hero = "https://store.test/hero.jpg";
    const QString coverFile = "/steam/library_600x900.jpg";
    const QString heroFile = "/steam/library_hero.jpg";
    // Each case chooses which cover sources exist and which of their addresses load; cover is the
    // expected colour, or nullopt for none.
    struct Case {
        const char* what;
        bool storeCapsule, capsuleLoads, fileThere, headerLoads;
        std::optional<QColor> cover;
    };
    // Tracing the second case: the capsule address is set but has no colour, so fakeLoad throws
    // for it and the expected cover is green, the library file; in the third neither capsule nor
    // file exists, so the header's blue is expected.
    const QList<Case> cases{
        {"capsule", true, true, true, true, QColor(Qt::red)},
        {"capsule fails: library file", true, false, true, true, QColor(Qt::green)},
        {"no capsule, no file: header", false, false, false, true, QColor(Qt::blue)},
        {"nothing loads", true, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Cleared per case so an address that loaded in an earlier case does not load in this one.
        m_images.colours.clear();
        StoreItem item;
        item.appId = 5;
        if (c.storeCapsule)
            item.capsuleUrl = capsule;
        item.headerUrl = header;
        item.heroUrl = hero;
        m_inputs.item = item;
        m_inputs.coverFile = c.fileThere ? std::optional<QString>(coverFile) : std::nullopt;
        m_inputs.heroFile = heroFile;
        if (c.capsuleLoads)
            m_images.colours[capsule] = Qt::red;
        if (c.fileThere)
            m_images.colours[QUrl::fromLocalFile(coverFile).toString()] = Qt::green;
        if (c.headerLoads)
            m_images.colours[header] = Qt::blue;
        // The hero file is set but has no colour, so expecting yellow means the store hero is the
        // one used while it loads.
        m_images.colours[hero] = Qt::yellow;
        m_inputs.view.gameName = "Lantern Vale";
        // Drops any computed card so this case's inputs are read again.
        container->invalidate(perfectGameCardDataProvider(5));
        const PerfectGameCardDataPtr data = loadOnce();
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(colourOf(data->cover), c.cover) << c.what;
        EXPECT_EQ(colourOf(data->hero), QColor(Qt::yellow)) << c.what;
    }
    // With every card released, no counted image is expected to be alive.
    EXPECT_EQ(test::liveImages.load(), 0);
}

TEST_F(CardDataTest, RarestStatsPlaytimeAndIconsFromTheCdn)
{
    m_inputs.view.gameName = "Lantern Vale";
    // Seven rows, "d" locked, so unlocked is expected to be 6 of 7; "b" has no percentage. The
    // expected names run f 0.5, c 1.5, e 7, d 20, a 50: rising percentage, locked "d" included,
    // "b" and "g" left out.
    m_inputs.view.rows = {row("a", 50), row("b", std::nullopt), row("c", 1.5), row("d", 20, false),
                          row("e", 7), row("f", 0.5), row("g", 70)};
    // Only f's icon has a colour; c's address has none, so rarest[1].icon is expected to be empty.
    m_images.colours[steamCdnIconUrl(5, "f.jpg")] = Qt::magenta;

    // The player's local configuration comes first; a Steam folder of its own, so that
    // the other tests of this program see none.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Restores HOME even when an ASSERT below returns early.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const test::SteamFolderBuilder steam(home.path());
    steam.writeLoginUsers({{"76561197960265829", true}}); // account 101
    const QString localConfig = steam.steamDir() + "/userdata/101/config/localconfig.vdf";

    struct Case {
        const char* what;
        std::optional<qint64> local; // none: the file knows only another game
        QList<OwnedGame> library;
        std::optional<qint64> minutes;
    };
    // Local minutes above 0 win over the library's; a local 0 falls back to the library; 0 or
    // absence in both gives no playtime.
    const QList<Case> cases{
        {"local minutes win", 125, {OwnedGame{5, "Lantern Vale", 150}}, 125},
        {"local 0: the library's", 0, {OwnedGame{4, "Other", 30}, OwnedGame{5, "Lantern Vale", 150}}, 150},
        {"not local: the library's", std::nullopt, {OwnedGame{5, "Lantern Vale", 90}}, 90},
        {"0 in both: none", 0, {OwnedGame{5, "Lantern Vale", 0}}, std::nullopt},
        {"in neither: none", std::nullopt, {}, std::nullopt},
    };
    // Case i is stamped with this time plus i seconds, so stamps differ by one second from case to
    // case.
    const QDateTime firstStamp = QDateTime::currentDateTimeUtc().addSecs(-600);
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Without a local value the file holds only game 4 with 30 minutes, so app 5 is absent
        // from it.
        steam.writeLocalConfig(101, {c.local ? std::pair<qint64, qint64>{5, *c.local} : std::pair<qint64, qint64>{4, 30}});
        // A new time stamp for each case, so the reader parses the file again.
        QFile file(localConfig);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(firstStamp.addSecs(i), QFileDevice::FileModificationTime));
        file.close();
        m_inputs.library = c.library;
        // The previous loadOnce released the card, so invalidating the library input is enough to
        // get a card built from this case.
        container->invalidate(libraryGamesProvider);
        const PerfectGameCardDataPtr data = loadOnce();
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(data->playtimeMinutes, c.minutes) << c.what;
        EXPECT_EQ(data->name, "Lantern Vale");
        EXPECT_EQ(data->total, 7);
        EXPECT_EQ(data->unlocked, 6);
        QStringList names;
        for (const RarestAchievement& entry : data->rarest)
            names << entry.name;
        EXPECT_EQ(names, (QStringList{"f", "c", "e", "d", "a"}));
        EXPECT_EQ(colourOf(data->rarest[0].icon), QColor(Qt::magenta));
        EXPECT_FALSE(data->rarest[1].icon);
        // Expected to hold because loadOnce closed the only subscription.
        EXPECT_FALSE(container->exists(perfectGameCardDataProvider(5)));
    }
    EXPECT_EQ(test::liveImages.load(), 0);
}
