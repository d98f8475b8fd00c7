/*
 * Table-driven checks of the library page's pure logic: grid geometry and row visibility, which
 * page state and body a list, search and filter give, count texts, progress percent and bar, image
 * choice per element, local file URLs, icon URL building and the shared empty-cover drawing. Each
 * test feeds rows of inputs and expected outputs through free functions, and only the cover test
 * renders anything.
 */
#include "app/core/BuildSettings.h"
#include "app/steam/online/SteamImageUrls.h"
#include "app/ui/library/CardProgressTexts.h"
#include "app/ui/library/GameCountText.h"
#include "app/ui/library/GameImageChoice.h"
#include "app/ui/library/LibraryCardCover.h"
#include "app/ui/library/LibraryGridLayout.h"
#include "app/ui/kit/AppPalette.h"
#include "app/ui/library/LibraryPageState.h"
#include "app/ui/library/LibrarySearch.h"
#include "app/ui/library/LocalFileForUrl.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// Builds an OwnedGame from an id and a name; the other two fields are always 0 and true.
OwnedGame game(int appId, const QString& name)
{
    return OwnedGame{appId, name, 0, true};
}

} // namespace

// The rows show a tile width of (width − 64 − 20 × (columns − 1)) / columns, with a column added
// once a tile would exceed 200: 264 → 1 × 200, 265 → 2 × 90.5, 1000 → 5 × 171.2. Columns stop at
// 12 (3000 still gives 12), and at width 10 the tile width is clamped to 0 rather than going
// negative.
TEST(LibraryGridLayoutTest, ColumnsAndTilesFollowTheWidth)
{
    struct Row {
        qreal width;
        int columns;
        qreal tileWidth;
    };
    for (const Row& row : {Row{264, 1, 200}, Row{265, 2, 90.5}, Row{300, 2, 108}, Row{1000, 5, 171.2},
                           Row{2464, 11, 200}, Row{2465, 12, (2465 - 64 - 220) / 12.0}, Row{3000, 12, (3000 - 64 - 220) / 12.0},
                           Row{10, 1, 0}}) {
        const LibraryGridLayout layout = libraryGridLayout(row.width);
        EXPECT_EQ(layout.columns, row.columns) << row.width;
        EXPECT_NEAR(layout.tileWidth, row.tileWidth, 1e-9) << row.width;
        // Height is 1.5 × width plus a fixed 72.55, e.g. 171.2 × 1.5 + 72.55 = 329.35 at width
        // 1000.
        EXPECT_NEAR(layout.tileHeight, row.tileWidth * 1.5 + 72.55, 1e-9) << row.width;
    }
    EXPECT_NEAR(libraryGridLayout(1000).tileHeight, 329.35, 1e-9);
}

// Row i starts at topInset + i × pitch, where pitch is 353.35 here; rowsIn returns the first and
// last rows whose tile, not the gap after it, meets the half-open view.
TEST(LibraryGridLayoutTest, RowsInAViewAreThoseItTouches)
{
    const LibraryGridLayout layout = libraryGridLayout(1000); // 5 columns, rows 329.35 + 24 apart
    const qreal pitch = layout.rowPitch();
    const qreal top = LibraryGridLayout::topInset;
    // 23 games over 5 columns need 5 rows, the last one partial.
    EXPECT_EQ(layout.rowCount(23), 5);
    EXPECT_EQ(layout.rowsIn(0, 800, 5000), std::make_pair(0, 2));
    // A view that starts in the gap under row 0 does not hold row 0.
    EXPECT_EQ(layout.rowsIn(top + layout.tileHeight + 1, top + pitch + 10, 5000), std::make_pair(1, 1));
    // A view that ends exactly where row 3 starts does not hold it.
    EXPECT_EQ(layout.rowsIn(top + pitch, top + 3 * pitch, 5000), std::make_pair(1, 2));
    // Seven games fill only two rows, so a huge view is clamped to rows 0..1.
    EXPECT_EQ(layout.rowsIn(0, 100000, 7), std::make_pair(0, 1));
    const auto none = layout.rowsIn(0, 800, 0);
    // With no games the range is empty, and the code marks that with last < first.
    EXPECT_LT(none.second, none.first);
    // Index 6 is row 1, column 1: x = 32 left inset + one tile + one 20 px gap.
    EXPECT_EQ(layout.tileRect(6), QRectF(32 + 171.2 + 20, top + pitch, 171.2, 329.35));
}

// An empty account id always asks for linking, even over a loaded list. A reload (asReloading)
// always shows loading, while a plain refresh (asLoading) keeps whatever was there: a list stays a
// list and a failure stays a failure. An error after a list shows the failure.
TEST(LibraryStatesTest, PageAndBodyFollowTheHoldersInOrder)
{
    const QList<OwnedGame> games{game(1, "The LANTERN Vale"), game(2, "Ashfall")};
    const auto loading = AsyncValue<QList<OwnedGame>>::loading();
    const auto shown = AsyncValue<QList<OwnedGame>>::data(games);
    const auto failed = loading.withError(std::make_exception_ptr(std::runtime_error("x")));

    const auto shownThenFailed = shown.withError(std::make_exception_ptr(std::runtime_error("x")));
    const struct {
        const char* name;
        QString steamId;
        AsyncValue<QList<OwnedGame>> games;
        LibraryPageState state;
    } states[] = {
        {"no account over a list", "", shown, LibraryPageState::linkAccount},
        {"first load", "7656", loading, LibraryPageState::loading},
        {"failed", "7656", failed, LibraryPageState::failed},
        {"failure refreshing", "7656", failed.asLoading(), LibraryPageState::failed},
        {"failure reloading", "7656", failed.asReloading(), LibraryPageState::loading},
        {"list", "7656", shown, LibraryPageState::list},
        {"list refreshing", "7656", shown.asLoading(), LibraryPageState::list},
        {"list reloading", "7656", shown.asReloading(), LibraryPageState::loading},
        {"failure after a list", "7656", shownThenFailed, LibraryPageState::failed},
        {"failure after a list refreshing", "7656", shownThenFailed.asLoading(), LibraryPageState::failed},
        {"failure after a list reloading", "7656", shownThenFailed.asReloading(), LibraryPageState::loading},
    };
    for (const auto& row : states)
        EXPECT_EQ(libraryPageState(row.steamId, row.games), row.state) << row.name;

    using Kind = LibraryBodyContent::Kind;
    // Body cases: an empty library gives the no-games message with 0 as its last field. A search
    // or filter that leaves nothing gives a message with 32, and a blank query shows the whole
    // list. The message wording depends on the filter and on whether the search was the cause.
    struct Row {
        QString query;
        LibraryFilter filter;
        QList<int> complete;
        QList<OwnedGame> all;
        LibraryBodyContent body;
        int shownCount;
    };
    const QString everyComplete = QStringLiteral("Every game is completed — switch the filter to see them.");
    const QString noneComplete = QStringLiteral("No completed games yet — switch the filter to see the rest.");
    const Row rows[] = {
        {"", LibraryFilter::all, {}, {}, {Kind::message, "No games with achievements found", 0}, 0},
        {"   ", LibraryFilter::all, {}, games, {Kind::grid, {}, 0}, 2},
        {" lantern ", LibraryFilter::all, {}, games, {Kind::grid, {}, 0}, 1},
        {" zzz ", LibraryFilter::all, {}, games, {Kind::message, "No games match \"zzz\".", 32}, 0},
        {" zzz ", LibraryFilter::onlyCompleted, {}, games, {Kind::message, "No games match \"zzz\".", 32}, 0},
        {"", LibraryFilter::hideCompleted, {1, 2}, games, {Kind::message, everyComplete, 32}, 0},
        {"", LibraryFilter::onlyCompleted, {}, games, {Kind::message, noneComplete, 32}, 0},
        {"", LibraryFilter::onlyCompleted, {2}, games, {Kind::grid, {}, 0}, 1},
        {"ash", LibraryFilter::hideCompleted, {1}, games, {Kind::grid, {}, 0}, 1},
    };
    for (const Row& row : rows) {
        // The query is trimmed first; searching is case-insensitive, so "lantern" keeps "The
        // LANTERN Vale".
        const QString q = row.query.trimmed();
        const QList<OwnedGame> searched = searchLibrary(row.all, q);
        QList<int> asked;
        // The callback records each id it is asked about, so the count of progress lookups can be
        // checked.
        const QList<OwnedGame> filtered = filterLibrary(searched, row.filter, [&](int appId) {
            asked.append(appId);
            return row.complete.contains(appId);
        });
        EXPECT_EQ(libraryBodyContent(row.all, searched, filtered, q, row.filter), row.body) << row.query.toStdString();
        EXPECT_EQ(filtered.size(), row.shownCount) << row.query.toStdString();
        // Progress is looked at only under a filter, and only for searched games.
        EXPECT_EQ(asked.size(), row.filter == LibraryFilter::all ? 0 : searched.size());
    }
}

// Texts are upper-cased before comparing so that only wording and plural are checked: 1 takes the
// singular, 0 and 2 the plural.
TEST(LibraryStatesTest, CountTextsAndCompletion)
{
    EXPECT_EQ(gameCountText(0).toUpper(), "0 GAMES");
    EXPECT_EQ(gameCountText(1).toUpper(), "1 GAME");
    EXPECT_EQ(gameCountText(2), "2 games");
    EXPECT_TRUE(matchesLibrarySearch(game(1, "The LANTERN Vale"), QStringLiteral(" lantern ").trimmed()));
    // No progress, a total of 0 or 39 of 40 is never complete; 40 of 40 is complete even with the
    // first flag set.
    EXPECT_FALSE(isCompleteProgress(GameProgress{false, 0, 0}));
    EXPECT_FALSE(isCompleteProgress(std::nullopt));
    EXPECT_FALSE(isCompleteProgress(GameProgress{false, 40, 39}));
    EXPECT_TRUE(isCompleteProgress(GameProgress{true, 40, 40}));
}

// From the rows: the percent is floored, so 199/200 gives 99 while the bar shows 0.995, and 29/50
// gives 58. A set first flag prefixes the count with ≈, and a total of 0 or no progress gives no
// percent, no count and an empty bar.
TEST(CardProgressTextsTest, PercentCountAndBar)
{
    struct Row {
        std::optional<GameProgress> progress;
        std::optional<int> percent;
        std::optional<QString> count;
        qreal ratio;
        bool complete;
    };
    const Row rows[] = {
        {GameProgress{false, 100, 29}, 29, "29/100", 0.29, false},
        {GameProgress{false, 50, 29}, 58, "29/50", 0.58, false},
        {GameProgress{false, 40, 12}, 30, "12/40", 0.3, false},
        {GameProgress{true, 40, 12}, 30, QStringLiteral("≈12/40"), 0.3, false},
        {GameProgress{false, 200, 199}, 99, "199/200", 0.995, false},
        {GameProgress{false, 40, 40}, 100, "40/40", 1.0, true},
        {GameProgress{false, 0, 0}, std::nullopt, std::nullopt, 0, false},
        {std::nullopt, std::nullopt, std::nullopt, 0, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(completionPercent(row.progress), row.percent);
        EXPECT_EQ(progressCountText(row.progress), row.count);
        EXPECT_NEAR(progressBarRatio(row.progress), row.ratio, 1e-12);
        EXPECT_EQ(isCompleteProgress(row.progress), row.complete);
    }
    EXPECT_EQ(completionPercentText(58), "58%");
}

TEST(GameImageChoiceTest, EachElementFollowsItsFieldAndTheStoreState)
{
    using Kind = GameImageChoice::Kind;
    using Element = GameImageElement;
    using State = AsyncValue<std::optional<StoreItem>>;
    // The same item three ways: https URLs, file URLs (one with localhost and an escaped space)
    // and no images.
    const StoreItem net{10, "G", "https://cdn/h.jpg", "https://cdn/hero.jpg", "https://cdn/c.jpg"};
    const StoreItem files{10, "G", "file:///h.jpg", "file:///hero.jpg", "file://localhost/c%20d.jpg"};
    const StoreItem empty{10, "G", std::nullopt, QString(), std::nullopt};
    const State loading = State::loading();
    const State failed = loading.withError(std::make_exception_ptr(std::runtime_error("x")));
    const State none = State::data(std::nullopt);
    struct Row {
        Element element;
        State state;
        GameImageChoice choice;
    };
    // The cover and the header turn file URLs into local paths ("/c d.jpg"), while the hero keeps
    // its file URL as a network source. An empty string counts as no image. While loading, only
    // the header shows a muted box, and every other element falls back.
    const Row rows[] = {
        {Element::gameCover, State::data(net), {Kind::network, "https://cdn/c.jpg"}},
        {Element::gameCover, State::data(files), {Kind::file, "/c d.jpg"}},
        {Element::gameCover, State::data(empty), {Kind::fallback, {}}},
        {Element::gameCover, none, {Kind::fallback, {}}},
        {Element::gameCover, loading, {Kind::fallback, {}}},
        {Element::gameCover, failed, {Kind::fallback, {}}},
        {Element::gameHeaderImage, State::data(net), {Kind::network, "https://cdn/h.jpg"}},
        {Element::gameHeaderImage, State::data(files), {Kind::file, "/h.jpg"}},
        {Element::gameHeaderImage, State::data(empty), {Kind::fallback, {}}},
        {Element::gameHeaderImage, none, {Kind::fallback, {}}},
        {Element::gameHeaderImage, loading, {Kind::mutedBox, {}}},
        {Element::gameHeaderImage, failed, {Kind::fallback, {}}},
        {Element::gameHeroImage, State::data(net), {Kind::network, "https://cdn/hero.jpg"}},
        {Element::gameHeroImage, State::data(files), {Kind::network, "file:///hero.jpg"}},
        {Element::gameHeroImage, State::data(empty), {Kind::fallback, {}}},
        {Element::gameHeroImage, loading, {Kind::fallback, {}}},
        {Element::gameHeroImage, failed, {Kind::fallback, {}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(chooseGameImage(row.element, row.state), row.choice) << int(row.element);

    using FileState = AsyncValue<std::optional<QString>>;
    // The library hero file is chosen only once data holds a path; none and loading both give
    // nullopt.
    EXPECT_EQ(libraryHeroFileChoice(FileState::data(QStringLiteral("/lib/hero.jpg"))), QStringLiteral("/lib/hero.jpg"));
    EXPECT_EQ(libraryHeroFileChoice(FileState::data(std::nullopt)), std::nullopt);
    EXPECT_EQ(libraryHeroFileChoice(FileState::loading()), std::nullopt);
}

// Only file URLs with an empty or localhost host and an absolute path give a file,
// percent-decoded. Other hosts, relative forms, other schemes, empty or unparsable text and an
// escaped NUL all give nullopt.
TEST(LocalFileForUrlTest, OnlyLocalFileUrlsNameAFile)
{
    const std::pair<QString, std::optional<QString>> rows[] = {
        {"file:///a%20b.jpg", QStringLiteral("/a b.jpg")},
        {"file://localhost/x/y.png", QStringLiteral("/x/y.png")},
        {"https://cdn.example/a.jpg", std::nullopt},
        {"", std::nullopt},
        {"not a uri", std::nullopt},
        {"file://host/x", std::nullopt},
        {"file:relative.jpg", std::nullopt},
        {"file:///a%00b", std::nullopt},
    };
    for (const auto& [url, file] : rows)
        EXPECT_EQ(localFileForUrl(url), file) << url.toStdString();
}

TEST(SteamCdnIconUrlTest, TheNameIsOneEncodedSegmentAndOddNamesGiveNoUrl)
{
    const QString apps = QStringLiteral("http://127.0.0.1:1/steamcommunity/public/images/apps/620/");
    const std::pair<QString, QString> rows[] = {
        {"abc.jpg", apps + "abc.jpg"},
        {"a?b#c.jpg", apps + "a%3Fb%23c.jpg"},
        {"100%.jpg", apps + "100%25.jpg"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"a/b.jpg", ""},
        {"a\\b.jpg", ""},
        {QStringLiteral("a") + QChar(0) + "b", ""},
    };
    for (const auto& [name, url] : rows)
        EXPECT_EQ(steamCdnIconUrlOn(QStringLiteral("http://127.0.0.1:1"), 620, name), url) << name.toStdString();
    // The plain form uses the build's CDN base with the same path.
    EXPECT_EQ(steamCdnIconUrl(620, QStringLiteral("abc.jpg")),
              build::steamCdnBase() + QStringLiteral("/steamcommunity/public/images/apps/620/abc.jpg"));
}

// Covers with no image return the same cached QImage whatever the app id or hover state, filled
// with surfaceMuted and with transparent rounded corners.
TEST(LibraryCardCoverTest, CardsWithoutACoverShareOneDrawingOfTheEmptyBox)
{
    const QRectF area(0, 0, 180, 270);
    const QImage first = LibraryCardCover{.appId = 1}.renderCover(area, 1.0, darkPalette);
    const QImage second = LibraryCardCover{.appId = 2, .hovered = true}.renderCover(area, 1.0, darkPalette);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first.pixelColor(90, 135), darkPalette.surfaceMuted);
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0); // the rounded corner

    // Another size, pixel ratio or ground is drawn anew, in its own colour.
    struct Case {
        QRectF area;
        qreal ratio;
        const AppPalette* palette;
    };
    for (const Case& c : {Case{QRectF(0, 0, 120, 180), 1.0, &darkPalette}, Case{area, 2.0, &darkPalette},
                          Case{area, 1.0, &lightPalette}}) {
        const QImage other = LibraryCardCover{.appId = 3}.renderCover(c.area, c.ratio, *c.palette);
        EXPECT_NE(other.cacheKey(), first.cacheKey());
        // The size is area × pixel ratio, e.g. 180 × 270 at ratio 2 gives 360 × 540.
        EXPECT_EQ(other.size(), (c.area.size() * c.ratio).toSize());
        EXPECT_EQ(other.pixelColor(other.width() / 2, other.height() / 2), c.palette->surfaceMuted);
    }
}
