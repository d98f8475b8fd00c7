#pragma once

#include <functional>

class QObject;

namespace kestrovin {

class Container;

// Opens a game from its library card: focuses it, then shows the Playing-now page.
void openGameFromLibrary(Container& container, const QObject* context, int appId);

// How the library reaches the Playing-now page: the shell's navigation unless a test puts
// its own here.
using ShowPlayingNow = std::function<void(const QObject* context)>;
void setShowPlayingNow(ShowPlayingNow show);

} // namespace kestrovin
