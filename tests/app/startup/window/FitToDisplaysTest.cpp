/*
 * Checks the pure placement functions. fitToDisplays is tested against a table of display layouts
 * and saved bounds, sameWithinTolerance against a four-pixel margin, and isUsableBounds against
 * zero, negative and non-finite values. Table rows are compared through text(), so a failure
 * prints both placements as readable strings, and SCOPED_TRACE names the failing row.
 */
#include "app/startup/window/WindowPlacement.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrovin;

namespace {

// Makes a display or bounds non-finite, which the functions under test must treat as unusable.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

DisplayArea area(double x, double y, double width, double height, bool primary = false)
{
    return {{x, y, width, height}, primary};
}

// Renders an optional placement as "(x, y) w x h" or "none", so one EXPECT_EQ compares and prints
// each row.
std::string text(const std::optional<WindowBounds>& bounds)
{
    if (!bounds)
        return "none";
    return QStringLiteral("(%1, %2) %3 x %4")
        .arg(bounds->x)
        .arg(bounds->y)
        .arg(bounds->width)
        .arg(bounds->height)
        .toStdString();
}

} // namespace

TEST(FitToDisplays, PlacesTheWindowByTheTableOfLayouts)
{
    struct Row {
        const char* layout;
        QList<DisplayArea> displays;
        std::optional<WindowBounds> saved;
        std::optional<WindowBounds> expected;
    };
    // Worked default: on this display the 1280 x 720 window is centred at x = (1440 - 1280) / 2 =
    // 80 and y = 25 + (875 - 720) / 2 = 102.5.
    const DisplayArea laptop = area(0, 25, 1440, 875, true);
    // Worked overlap: saved at (1320, 860), an 800 x 600 window overlaps this display 1440 - 1320
    // = 120 wide and 900 - 860 = 40 high. That is just enough, so it is kept and pulled inside to
    // (1440 - 800, 900 - 600) = (640, 300).
    const DisplayArea left = area(0, 0, 1440, 900, true);
    // Worked tie: an 800 wide window at x 1040 overlaps left by 400 and this display by 1840 -
    // 1440 = 400, so the first listed display wins. At x 1200, the overlap is 240 against 560, so
    // this display wins and the window moves to x 1440.
    const DisplayArea right = area(1440, 0, 1920, 1080);
    const Row rows[] = {
        {"no displays", {}, WindowBounds{0, 0, 800, 600}, std::nullopt},
        {"only unusable displays", {area(0, 0, 0, 900), area(notANumber, 0, 1440, 900)}, std::nullopt, std::nullopt},
        {"nothing saved: 1280 x 720 centred", {laptop}, std::nullopt, WindowBounds{80, 102.5, 1280, 720}},
        {"saved bounds unusable", {laptop}, WindowBounds{notANumber, 10, 800, 600}, WindowBounds{80, 102.5, 1280, 720}},
        {"saved with no size", {laptop}, WindowBounds{10, 10, 0, 600}, WindowBounds{80, 102.5, 1280, 720}},
        {"area smaller than the default", {area(0, 0, 1024, 600, true)}, std::nullopt, WindowBounds{0, 0, 1024, 600}},
        {"default on the primary display, not the first", {area(-1920, 0, 1920, 1080), laptop}, std::nullopt,
         WindowBounds{80, 102.5, 1280, 720}},
        {"default on the first display without a primary", {area(-1920, 0, 1920, 1080), area(0, 0, 1440, 900)},
         std::nullopt, WindowBounds{-1600, 180, 1280, 720}},
        {"default skips unusable displays", {area(0, 0, 1440, -1, true), area(0, 0, 1440, 900)}, std::nullopt,
         WindowBounds{80, 90, 1280, 720}},
        {"inside a display: kept as it is", {laptop}, WindowBounds{100, 200, 800, 600}, WindowBounds{100, 200, 800, 600}},
        {"overlap of exactly 120 x 40 is enough", {left}, WindowBounds{1320, 860, 800, 600},
         WindowBounds{640, 300, 800, 600}},
        {"overlap 119 wide is not", {left}, WindowBounds{1321, 100, 800, 600}, WindowBounds{80, 90, 1280, 720}},
        {"overlap 39 high is not", {left}, WindowBounds{100, 861, 800, 600}, WindowBounds{80, 90, 1280, 720}},
        {"entirely off every display", {left}, WindowBounds{5000, 5000, 800, 600}, WindowBounds{80, 90, 1280, 720}},
        {"2000 wide on a 1440 display: clamped to the left edge", {left}, WindowBounds{300, 100, 2000, 600},
         WindowBounds{0, 100, 1440, 600}},
        {"taller than the display: clamped to the top", {laptop}, WindowBounds{100, 500, 800, 1200},
         WindowBounds{100, 25, 800, 875}},
        {"above the menu bar: moved below it", {laptop}, WindowBounds{100, 0, 800, 600}, WindowBounds{100, 25, 800, 600}},
        {"two displays: the larger overlap wins", {left, right}, WindowBounds{1200, 100, 800, 600},
         WindowBounds{1440, 100, 800, 600}},
        {"two displays: a tie goes to the first listed", {left, right}, WindowBounds{1040, 100, 800, 600},
         WindowBounds{640, 100, 800, 600}},
        {"tie with the second display listed first", {right, left}, WindowBounds{1040, 100, 800, 600},
         WindowBounds{1440, 100, 800, 600}},
        {"display left of the primary", {left, area(-1920, 0, 1920, 1080)}, WindowBounds{-1000, 200, 800, 600},
         WindowBounds{-1000, 200, 800, 600}},
    };
    // EXPECT_EQ does not stop the loop, so every row is checked even after one fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layout);
        EXPECT_EQ(text(fitToDisplays(row.displays, row.saved)), text(row.expected));
    }
}

TEST(FitToDisplays, ToleranceIsFourPixelsInEveryValue)
{
    const WindowBounds placement{100, 100, 800, 600};
    struct Row {
        WindowBounds actual;
        bool same;
    };
    // Each of x, y, width and height may differ from placement by up to 4. Being 5 off in any one
    // value, or NaN in any value, counts as different.
    const Row rows[] = {
        {{100, 100, 800, 600}, true},  {{103, 97, 803, 597}, true},   {{104, 96, 804, 596}, true},
        {{105, 100, 800, 600}, false}, {{100, 95, 800, 600}, false},  {{100, 100, 805, 600}, false},
        {{100, 100, 800, 595}, false}, {{notANumber, 100, 800, 600}, false}, {{100, 100, 800, notANumber}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sameWithinTolerance(row.actual, placement), row.same) << text(row.actual);
}

TEST(FitToDisplays, UsableBoundsAreFiniteWithASize)
{
    // One pixel at negative coordinates is still usable, since only a positive size and finite
    // values count.
    EXPECT_TRUE(isUsableBounds({-10, -10, 1, 1}));
    EXPECT_FALSE(isUsableBounds({0, 0, 0, 10}));
    EXPECT_FALSE(isUsableBounds({0, 0, 10, -1}));
    EXPECT_FALSE(isUsableBounds({notANumber, 0, 10, 10}));
    EXPECT_FALSE(isUsableBounds({0, std::numeric_limits<double>::infinity(), 10, 10}));
}
