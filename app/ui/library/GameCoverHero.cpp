/*
 * Wraps a cover widget in a margin-free layout, under an object name built from the app id, so the
 * same game's cover carries one name on every page.
 */
#include "app/ui/library/GameCoverHero.h"

#include <QVBoxLayout>

namespace kestrovin {

QString coverHeroTag(int appId)
{
    return QStringLiteral("game-cover-") + QString::number(appId);
}

GameCoverHero::GameCoverHero(int appId, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_appId(appId)
    , m_child(child)
{
    setObjectName(coverHeroTag(appId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace kestrovin
