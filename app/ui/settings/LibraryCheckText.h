#pragma once

#include "app/core/model/LibraryScanStop.h"
#include "app/sync/LibraryCheckState.h"

#include <QString>

#include <optional>

namespace kestrovin {

extern const QString libraryCheckIntroText;

// What the library check panel says under its title for the current state and a library
// of n games.
QString libraryCheckSummary(const LibraryCheckState& state, qint64 gameCount);
// "Up to <n games> · about <m minutes>", one request a second plus headroom.
QString libraryCheckEstimateText(qint64 gameCount);
// "Checking <done> of <total>…".
QString libraryCheckProgressText(int done, int total);
// "<checked> · <platinums>", e.g. "Nothing checked · no new platinums".
QString libraryCheckResultText(int checked, int platinums);
// The line that explains why a run ended early; none for a run that completed.
std::optional<QString> libraryCheckStopMessage(LibraryScanStop stop);

} // namespace kestrovin
