#pragma once

#include <QString>
#include <QWidget>

namespace kestrovin {

// The tag that names a game's cover wherever it is shown: "game-cover-<appId>".
QString coverHeroTag(int appId);

// Holds a game's cover under its tag, so the pages that show the same cover (the
// library card and the game header) name it alike. Pages are pushed without a
// transition, so nothing moves between them; the tag stays for when one does.
class GameCoverHero : public QWidget {
    Q_OBJECT
public:
    GameCoverHero(int appId, QWidget* child, QWidget* parent = nullptr);

    int appId() const { return m_appId; }
    QString tag() const { return coverHeroTag(m_appId); }
    QWidget* child() const { return m_child; }

private:
    int m_appId;
    QWidget* m_child;
};

} // namespace kestrovin
