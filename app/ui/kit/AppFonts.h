#pragma once

#include <QFont>
#include <QList>

namespace kestrovin {

// Registers the asset fonts once per process; later calls return at once. Called on the
// UI thread: it also names the families the type scale asks for.
void registerAppFonts();

// The font of every type role, made on the UI thread (the sizes follow the screen).
QList<QFont> typeRoleFonts();

// Lays out a line in each font on the calling thread. The first layout of a family asks
// the platform's font database for its fallback families, which takes a long time with
// many fonts installed; Qt keeps the answer for the whole process, so a worker that runs
// this while start-up waits spares the UI thread that wait when the root is built.
void warmFonts(const QList<QFont>& fonts);

} // namespace kestrovin
