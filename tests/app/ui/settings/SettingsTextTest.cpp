/*
 * Checks the plain text and address helpers behind the settings page with tables of inputs and
 * expected strings: the library check summary for each run state, stop reason and library size,
 * the privacy settings address built from a base and a Steam id, and the theme, Steam id and step
 * labels.
 */
#include "app/ui/settings/LibraryCheckText.h"
#include "app/ui/settings/PrivacySettingsUrl.h"
#include "app/ui/settings/PrivateAccountText.h"
#include "app/ui/settings/SettingsText.h"

#include <gtest/gtest.h>

using namespace kestrovin;

namespace {

// Shared opening paragraph; idle and running summaries begin with it, finished summaries replace
// it.
const QString intro = QStringLiteral(
    "Steam's own files can undercount a game you already finished. This asks Steam about every game we have never "
    "judged \u2014 one read-only request per second.");

// Builds a progress value where unspecified counts default to zero and no stop reason is set.
LibraryScanProgress progress(int done, int total, int checked = 0, int platinums = 0,
                             std::optional<LibraryScanStop> stop = std::nullopt)
{
    LibraryScanProgress p;
    p.done = done;
    p.total = total;
    p.checkedOk = checked;
    p.newPlatinums = platinums;
    p.stop = stop;
    return p;
}

} // namespace

TEST(LibraryCheckSummary, TextForEveryStateAndLibrarySize)
{
    using S = LibraryScanStop;
    const struct {
        LibraryCheckState state;
        qint64 games;
        QString text;
    } cases[] = {
        {{}, 0, intro + "\nUp to 0 games \u00B7 about 1 minute"},
        {{}, 1, intro + "\nUp to 1 game \u00B7 about 1 minute"},
        {{}, 46, intro + "\nUp to 46 games \u00B7 about 1 minute"},
        {{}, 47, intro + "\nUp to 47 games \u00B7 about 2 minutes"},
        {{}, 100, intro + "\nUp to 100 games \u00B7 about 3 minutes"},
        {{std::nullopt, true}, 0, intro},
        {{progress(3, 10), true}, 10, intro + "\nChecking 3 of 10\u2026"},
        {{progress(3, 10), false}, 10, intro + "\nUp to 10 games \u00B7 about 1 minute"},
        {{progress(0, 0, 0, 0, S::completed), false}, 5, "Nothing checked \u00B7 no new platinums"},
        {{progress(1, 1, 1, 1, S::completed), false}, 5, "1 game checked \u00B7 1 new platinum"},
        {{progress(5, 5, 5, 2, S::completed), false}, 5, "5 games checked \u00B7 2 new platinums"},
        {{progress(2, 9, 2, 0, S::accountPrivate), false}, 9,
         "2 games checked \u00B7 no new platinums\nSteam refused to answer for your profile, so the rest of the library is unchecked."},
        {{progress(2, 9, 2, 0, S::endpointGone), false}, 9,
         "2 games checked \u00B7 no new platinums\nSteam no longer answers this request. The rest of the library is unchecked."},
        {{progress(2, 9, 2, 0, S::noProgress), false}, 9,
         "2 games checked \u00B7 no new platinums\nSteam stopped answering. The rest of the library is unchecked \u2014 try again in a while."},
        {{progress(2, 9, 2, 0, S::rateLimited), false}, 9,
         "2 games checked \u00B7 no new platinums\nSteam asked us to slow down. The rest of the library is unchecked \u2014 run this again in a while."},
        {{progress(2, 9, 2, 0, S::cancelled), false}, 9,
         "2 games checked \u00B7 no new platinums\nStopped \u2014 the rest of the library is unchecked."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(libraryCheckSummary(c.state, c.games), c.text) << c.text.toStdString();
}

// Only a string of exactly seventeen ASCII digits is accepted: sixteen or eighteen digits, a
// letter, a path, surrounding spaces or a non-ASCII digit all yield no address.
TEST(PrivacySettingsUrl, OnlyASteamId64GoesIntoTheAddress)
{
    const QString base = QStringLiteral("https://steamcommunity.com");
    const QString id = QStringLiteral("76561197960265729");
    const struct {
        QString steamId;
        std::optional<QString> url;
    } cases[] = {
        {"", std::nullopt},
        {id, "https://steamcommunity.com/profiles/76561197960265729/edit/settings"},
        {"7656119796026572", std::nullopt},
        {"765611979602657290", std::nullopt},
        {"7656119796026572a", std::nullopt},
        {"123/../4", std::nullopt},
        {" 76561197960265729 ", std::nullopt},
        {QString::fromUtf8("7656119796026572\u0661"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = steamPrivacySettingsUrl(base, c.steamId);
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.steamId.toStdString();
        if (url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }
    // A trailing slash on the base does not double the slash in the address.
    EXPECT_EQ(steamPrivacySettingsUrl(base + "/", id)->toString(), "https://steamcommunity.com/profiles/76561197960265729/edit/settings");
    // A base that is not a usable address yields no address even for a valid id.
    EXPECT_FALSE(steamPrivacySettingsUrl(QStringLiteral("not a base"), id));
    // The failure message names the base's host without its scheme.
    EXPECT_EQ(openPrivacySettingsFailedText(base),
              QStringLiteral("Couldn't open your browser \u2014 visit steamcommunity.com and open your privacy settings manually."));
}

TEST(SettingsText, LabelsAndSteamIdLine)
{
    EXPECT_EQ(themeModeLabel(ThemeMode::system), "System");
    EXPECT_EQ(themeModeLabel(ThemeMode::light), "Light");
    EXPECT_EQ(themeModeLabel(ThemeMode::dark), "Dark");
    // Compared after toUpper, so only the wording is fixed here, not its letter case.
    EXPECT_EQ(usingSteamIdText("76561197960265729").toUpper(), "USING STEAMID 76561197960265729");
    // Step numbers are padded with a zero to two digits.
    EXPECT_EQ(numberedStepLabel(1), "01");
    EXPECT_EQ(numberedStepLabel(3), "03");
    // Exactly four feature rows, with the first two marked partial and the last two yes.
    ASSERT_EQ(profileFeatureRows().size(), 4);
    EXPECT_EQ(profileFeatureRows()[0].privateLevel, PrivateFeatureLevel::partial);
    EXPECT_EQ(profileFeatureRows()[1].privateLevel, PrivateFeatureLevel::partial);
    EXPECT_EQ(profileFeatureRows()[2].privateLevel, PrivateFeatureLevel::yes);
    EXPECT_EQ(profileFeatureRows()[3].privateLevel, PrivateFeatureLevel::yes);
}
