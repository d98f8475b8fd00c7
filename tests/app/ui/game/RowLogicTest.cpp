/*
 * Unit tests for the achievement row helpers that need no widgets: hint detection, the
 * expanded-set notifier, the locked-icon pixel filter, rarity and unlock-day texts, report
 * category texts and the grapheme-safe cut of report text. Each test walks a table of inputs and
 * expected results, so a new case is one more table entry. The local helpers build hinted rows,
 * count user-perceived characters and swap the TZ variable for the date cases.
 */
#include "app/ui/game/AchievementRowTexts.h"
#include "app/ui/game/ExpandedAchievementsNotifier.h"
#include "app/ui/game/HasHint.h"
#include "app/ui/game/LockedIconFilter.h"
#include "app/ui/game/ReportCategoryTexts.h"
#include "app/ui/game/ReportTextLimit.h"
#include "engine/state/Container.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace kestrovin;

namespace {

// Builds a row whose only set fields are the api name and the hint, so hasHint is judged by the
// two hint texts alone; the spoiler level stays at none.
AchievementRow rowWithHint(std::optional<QString> shortHint, std::optional<QString> fullGuide)
{
    AchievementRow row;
    row.apiName = QStringLiteral("ACH");
    row.hint = AchievementHint{std::move(shortHint), std::move(fullGuide), SpoilerLevel::none};
    return row;
}

// Counts grapheme clusters by stepping the boundary finder from the start until it reports -1;
// each step ends one cluster, so "ab" gives 2 and an e followed by a combining accent gives 1.
int graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Sets TZ for the scope of a test and puts it back.
class TimeZoneScope {
public:
    // Saves the old value and whether TZ was set at all before overwriting it, so the destructor
    // can tell an unset variable from an empty one; tzset makes the C time functions reread TZ
    // after each change.
    explicit TimeZoneScope(const char* zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // Without this second tzset the process would keep using this scope's zone even though the
        // variable is back.
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

// An empty string counts the same as a missing one: only a non-empty short hint or guide makes a
// hint, as the QString() cases show.
TEST(HasHint, NeedsAShortHintOrAFullGuideWithText)
{
    const QString text = QStringLiteral("Beat the boss");
    const std::vector<std::pair<AchievementRow, bool>> cases = {
        {AchievementRow(), false},
        {rowWithHint(std::nullopt, std::nullopt), false},
        {rowWithHint(QString(), QString()), false},
        {rowWithHint(text, std::nullopt), true},
        {rowWithHint(QString(), text), true},
        {rowWithHint(text, text), true},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(hasHint(cases[i].first), cases[i].second) << i;
}

// Each of the five calls yields one new set to the listener. expandAll replaces the set instead of
// adding to it, which is why B is gone from the fourth set, and the second toggle of A removes it
// again.
TEST(ExpandedAchievements, ToggleExpandAllAndClearEachStoreANewSet)
{
    Container container;
    auto& notifier = container.notifier(expandedAchievementsProvider);
    std::vector<QSet<QString>> seen;
    auto listening = container.listen(expandedAchievementsProvider, [&](const QSet<QString>& set) { seen.push_back(set); });
    EXPECT_TRUE(container.read(expandedAchievementsProvider).isEmpty());

    notifier.toggleExpandedAchievement(QStringLiteral("A"));
    notifier.toggleExpandedAchievement(QStringLiteral("B"));
    notifier.toggleExpandedAchievement(QStringLiteral("A"));
    notifier.expandAllAchievements({QStringLiteral("C"), QStringLiteral("D")});
    notifier.clearExpandedAchievements();

    const std::vector<QSet<QString>> expected = {
        {QStringLiteral("A")},
        {QStringLiteral("A"), QStringLiteral("B")},
        {QStringLiteral("B")},
        {QStringLiteral("C"), QStringLiteral("D")},
        {},
    };
    EXPECT_EQ(seen, expected);
}

// Alpha is scaled by 0.65 after greying: 255 × 0.65 = 165.75 gives 166 and 128 × 0.65 = 83.2 gives
// 83. White stays 255 because the three luminance weights add up to 1.
TEST(LockedIconFilter, GreyAtLuminanceWithAlphaKeptThenSixtyFivePercent)
{
    struct Case {
        QRgb in;
        QRgb out;
    };
    const std::vector<Case> cases = {
        {qRgba(255, 0, 0, 255), qRgba(54, 54, 54, 166)},     // 0.2126 × 255, not qGray's 76
        {qRgba(0, 255, 0, 255), qRgba(182, 182, 182, 166)},  // 0.7152 × 255
        {qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 166)},
        {qRgba(255, 255, 255, 128), qRgba(255, 255, 255, 83)}, // half transparent stays so, × 0.65
    };
    for (const Case& c : cases) {
        QImage pixel(1, 1, QImage::Format_ARGB32);
        pixel.setPixel(0, 0, c.in);
        // The filter is given a premultiplied image while pixel() reads back unpremultiplied
        // values, so the expected colours are straight RGBA; a tolerance of 1 absorbs rounding in
        // the conversions.
        const QImage out = LockedIconFilter::apply(pixel.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        const QRgb got = out.pixel(0, 0);
        SCOPED_TRACE(QString::number(c.in, 16).toStdString());
        EXPECT_NEAR(qRed(got), qRed(c.out), 1);
        EXPECT_EQ(qRed(got), qGreen(got));
        EXPECT_EQ(qGreen(got), qBlue(got));
        EXPECT_NEAR(qAlpha(got), qAlpha(c.out), 1);
    }
}

// One decimal place with the trailing zero kept: 7 shows as 7.0%, 12.345 as 12.3% and 0.05 as
// 0.1%.
TEST(AchievementRowTexts, RarityHasOneDecimal)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {0.04, "0.0%"}, {7, "7.0%"}, {12.345, "12.3%"}, {100, "100.0%"}, {0.05, "0.1%"},
    };
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(rarityText(percent), QString::fromUtf8(text)) << percent;
}

TEST(AchievementRowTexts, UnlockDayIsTheLocalDayInUpperCase)
{
    // The same instant lands on the 5th in UTC and on the 4th in New York, so the text follows the
    // local day, not the UTC one.
    const std::vector<std::tuple<const char*, qint64, const char*>> cases = {
        {"UTC", 1709596800, "5 MAR"},
        {"America/New_York", 1709596800, "4 MAR"},
        {"UTC", 1700740800, "23 NOV"},
    };
    for (const auto& [zone, seconds, text] : cases) {
        TimeZoneScope scope(zone);
        EXPECT_EQ(unlockDateText(seconds), QString::fromUtf8(text)) << zone;
    }
}

// Labels and wire names come from the same ordered list, so entry i of one belongs to entry i of
// the other.
TEST(ReportCategoryTexts, LabelsAndWireNamesInDialogOrder)
{
    QStringList labels;
    QStringList wires;
    for (ReportCategory category : reportCategoriesInDialogOrder()) {
        labels << reportCategoryLabel(category);
        wires << reportCategoryWireName(category);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Wrong tag (missable / NG+ / DLC…)"),
                                   QStringLiteral("Wrong or unclear hint"),
                                   QStringLiteral("Outdated after a patch / DLC"), QStringLiteral("Other")}));
    EXPECT_EQ(wires, (QStringList{QStringLiteral("wrong_tag"), QStringLiteral("wrong_hint"), QStringLiteral("outdated"),
                                  QStringLiteral("other")}));
}

TEST(ReportTextLimit, CutsAfterTheLimitWithoutSplittingACharacter)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");                        // one surrogate pair
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");         // two regional indicators
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accent = QStringLiteral("e") + QChar(0x0301);
    // 1999 plain characters put the multi-unit cluster in the 2000th place, so the cut must keep
    // all of its code units and drop everything after it.
    const QString a1999 = QString(1999, u'a');
    struct Case {
        const char* what;
        QString in;
        QString out;
    };
    // The first two cases pin the limit at 2000; a string at or under the limit comes back
    // unchanged.
    const std::vector<Case> cases = {
        {"2500 plain keep 2000", QString(2500, u'x'), QString(2000, u'x')},
        {"exactly the limit", QString(2000, u'x'), QString(2000, u'x')},
        {"emoji across the limit stays whole", a1999 + emoji + QStringLiteral("bc"), a1999 + emoji},
        {"flag across the limit stays whole", a1999 + flag + flag, a1999 + flag},
        {"joined family stays whole", a1999 + family + QStringLiteral("z"), a1999 + family},
        {"combining accent stays with its letter", a1999 + accent + QStringLiteral("z"), a1999 + accent},
        {"emoji short text untouched", QString(1000, u'a') + emoji, QString(1000, u'a') + emoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString got = cutToGraphemes(c.in, reportTextLimit);
        EXPECT_EQ(got, c.out);
        // The grapheme count, not the code unit count, is what must stay within the limit; the
        // emoji cases are longer than 2000 code units yet pass.
        EXPECT_LE(graphemes(got), reportTextLimit);
    }
}
