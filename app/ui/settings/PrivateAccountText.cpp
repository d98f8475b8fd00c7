/*
 * Holds the fixed English texts of the private-account page and the rows of its
 * public-versus-private table. The rows live in a function-local static that is built on the first
 * call and returned by reference. The table and any later reader therefore share one list. The
 * strings in privateAccountText are namespace-scope constants, read by the page constructor when
 * it builds its labels.
 */
#include "app/ui/settings/PrivateAccountText.h"

namespace kestrovin {

const QList<ProfileFeatureRow>& profileFeatureRows()
{
    // Each row pairs a feature with its level for a public profile, then for a private one. The
    // first two rows drop to partial when private; the last two stay yes. Reordering rows reorders
    // both the table and the icon list that levelIcons returns.
    static const QList<ProfileFeatureRow> rows{
        {QStringLiteral("Your whole library, with progress on every game"), PrivateFeatureLevel::yes, PrivateFeatureLevel::partial},
        {QStringLiteral("Platinum Showcase collage"), PrivateFeatureLevel::yes, PrivateFeatureLevel::partial},
        {QStringLiteral("The game you're playing: roadmap and live unlocks"), PrivateFeatureLevel::yes, PrivateFeatureLevel::yes},
        {QStringLiteral("Global achievement rarity"), PrivateFeatureLevel::yes, PrivateFeatureLevel::yes},
    };
    return rows;
}

QString numberedStepLabel(int number)
{
    // Field width 2, base 10 and '0' padding turn 1 into "01" and 12 into "12". Width is a
    // minimum, so 100 stays "100".
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

namespace privateAccountText {
const QString heading = QStringLiteral("Your Steam profile is private");
const QString introduction = QStringLiteral(
    "Steam's official Web API only answers about your games when your profile is public, and that's what your library "
    "grid is built on. The game you're playing doesn't need it any more \u2014 Kestrovin reads that from Steam's public "
    "Community page. Here's what's narrowed, what isn't, and how to fix it.");
const QString tableTitle = QStringLiteral("Public vs private profile");
const QString publicColumn = QStringLiteral("Public");
const QString privateColumn = QStringLiteral("Private");
const QString calloutHeading = QStringLiteral("One case where even the played game is partial");
const QString calloutBody = QStringLiteral(
    "The Community page answers for a profile that's public with \"Game details\" private \u2014 but not for a profile "
    "closed entirely. If yours is closed, Kestrovin falls back to Steam's own files on this PC for the game you're "
    "playing. That covers more than you might expect \u2014 every game whose achievements the Steam client has shown "
    "here, installed or not \u2014 but only as it was when Steam last refreshed those files: a recent unlock can be "
    "missing, and a game the client has never shown here isn't there at all. Setting both \"My profile\" and \"Game "
    "details\" to Public is strictly better: Steam's official Web API then answers for your whole library, up to date.");
const QString calloutNote = QStringLiteral(
    "Partial means the library grid and the Showcase reach only the games installed on this PC, with approximate counts "
    "read from Steam's own files \u2014 Steam won't list the rest of your library while your profile is private. The "
    "game you're playing is the exception: it's read in full from Steam's public Community page, the same page anyone "
    "can open in a browser, and unlocks still arrive within seconds.");
const QString stepsTitle = QStringLiteral("How to make it public");
// Shown in list order and numbered from 01. Adding a step adds its row and number with no other
// change.
const QList<QString> steps{
    QStringLiteral("Open your Steam profile, choose Edit Profile, then Privacy Settings."),
    QStringLiteral("Set both \"My profile\" and \"Game details\" to Public \u2014 game details alone isn't enough."),
    QStringLiteral("Save, then restart the app. Steam can take a few minutes to publish the change \u2014 if your library "
                   "isn't there yet, give it a moment and reopen."),
};
const QString openButton = QStringLiteral("Open Steam privacy settings");
} // namespace privateAccountText

} // namespace kestrovin
