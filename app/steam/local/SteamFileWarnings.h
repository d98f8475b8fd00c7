#pragma once

#include <QString>

namespace kestrovin {

// A warning about one of Steam's files, logged at most once per file in a run: the
// installation is scanned again and again (the running-game poll every minute, each
// snapshot), and a file that stays damaged must not fill the log. Keyed by the file's
// path. Safe from any thread: the scans run in background workers. Answers whether the
// line was logged now.
bool warnOncePerSteamFile(const QString& path, const QString& message);

} // namespace kestrovin
