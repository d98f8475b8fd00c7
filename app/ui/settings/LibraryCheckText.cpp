/*
 * Words the library check panel's subtitle. libraryCheckSummary picks one of four texts: the intro
 * alone, the intro with progress, the intro with an estimate, or the last run's result with its
 * stop reason. The helpers below build each piece.
 */
#include "app/ui/settings/LibraryCheckText.h"

#include "app/ui/library/GameCountText.h"

#include <cmath>

namespace kestrovin {

const QString libraryCheckIntroText = QStringLiteral(
    "Steam's own files can undercount a game you already finished. This asks Steam about every game we have never "
    "judged \u2014 one read-only request per second.");

QString libraryCheckSummary(const LibraryCheckState& state, qint64 gameCount)
{
    const auto& progress = state.progress;
    // A run may have no progress yet, so only the intro shows until the first count arrives.
    if (state.running) {
        if (!progress)
            return libraryCheckIntroText;
        return libraryCheckIntroText + QLatin1Char('\n') + libraryCheckProgressText(progress->done, progress->total);
    }
    // With no run so far, or progress without a stop reason, the panel offers an estimate for the
    // current game count.
    if (!progress || !progress->stop)
        return libraryCheckIntroText + QLatin1Char('\n') + libraryCheckEstimateText(gameCount);
    QString text = libraryCheckResultText(progress->checkedOk, progress->newPlatinums);
    // A completed run adds no line, while an early stop appends its reason.
    if (const auto message = libraryCheckStopMessage(*progress->stop))
        text += QLatin1Char('\n') + *message;
    return text;
}

QString libraryCheckEstimateText(qint64 gameCount)
{
    // Allows 1.3 s per game, rounded up to whole minutes with at least one. For example, 100 games
    // give 130 s, and ceil(2.17) gives 3 minutes; 0 games still say 1 minute.
    const qint64 minutes = std::max<qint64>(1, qint64(std::ceil(double(gameCount) * 1.3 / 60.0)));
    const QString minutesText = minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
    return QStringLiteral("Up to ") + gameCountText(gameCount) + QStringLiteral(" \u00B7 about ") + minutesText;
}

QString libraryCheckProgressText(int done, int total)
{
    return QStringLiteral("Checking %1 of %2\u2026").arg(done).arg(total);
}

QString libraryCheckResultText(int checked, int platinums)
{
    // Each count picks a zero, one or many wording, so 3 and 0 give "3 games checked · no new
    // platinums".
    const QString checkedText = checked == 0 ? QStringLiteral("Nothing checked")
        : checked == 1                       ? QStringLiteral("1 game checked")
                                             : QStringLiteral("%1 games checked").arg(checked);
    const QString platinumText = platinums == 0 ? QStringLiteral("no new platinums")
        : platinums == 1                        ? QStringLiteral("1 new platinum")
                                                : QStringLiteral("%1 new platinums").arg(platinums);
    return checkedText + QStringLiteral(" \u00B7 ") + platinumText;
}

std::optional<QString> libraryCheckStopMessage(LibraryScanStop stop)
{
    switch (stop) {
    case LibraryScanStop::completed:
        return std::nullopt;
    case LibraryScanStop::accountPrivate:
        return QStringLiteral("Steam refused to answer for your profile, so the rest of the library is unchecked.");
    case LibraryScanStop::endpointGone:
        return QStringLiteral("Steam no longer answers this request. The rest of the library is unchecked.");
    case LibraryScanStop::noProgress:
        return QStringLiteral("Steam stopped answering. The rest of the library is unchecked \u2014 try again in a while.");
    case LibraryScanStop::rateLimited:
        return QStringLiteral(
            "Steam asked us to slow down. The rest of the library is unchecked \u2014 run this again in a while.");
    case LibraryScanStop::cancelled:
        return QStringLiteral("Stopped \u2014 the rest of the library is unchecked.");
    }
    // Reached only for a stop value outside the listed cases.
    return std::nullopt;
}

} // namespace kestrovin
