#pragma once

class QWidget;

namespace kestrovin {

class Container;

// The game images and marks of the Playing-now header, shared with the library card.
QWidget* makeGameHeroImage(Container& container, int appId);
QWidget* makeGameHeaderCover(Container& container, int appId);
QWidget* makeContentBadge(Container& container, int appId);
QWidget* makeRunningBadge();

} // namespace kestrovin
