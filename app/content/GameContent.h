#pragma once

#include "app/content/AchievementContent.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace kestrovin {

// The curated content of one game: its achievements keyed by API name, kept in the
// order in which each name first appears in the document.
class GameContent {
public:
    GameContent() = default;
    // A later achievement with an API name already given replaces that one's content
    // in its first position.
    GameContent(int appId, QString name, QString coverageStatus, const QList<AchievementContent>& achievements);

    int appId() const { return m_appId; }
    const QString& name() const { return m_name; }
    const QString& coverageStatus() const { return m_coverageStatus; }
    // One per API name, in document order.
    const QList<AchievementContent>& achievements() const { return m_achievements; }
    // Null when the game's content says nothing about that achievement.
    const AchievementContent* achievement(const QString& apiName) const;

    friend bool operator==(const GameContent& a, const GameContent& b)
    {
        return a.m_appId == b.m_appId && a.m_name == b.m_name && a.m_coverageStatus == b.m_coverageStatus
            && a.m_achievements == b.m_achievements;
    }

private:
    int m_appId = 0;
    QString m_name;
    QString m_coverageStatus = QStringLiteral("draft");
    QList<AchievementContent> m_achievements;
    QHash<QString, qsizetype> m_positions;
};

// Throws JsonFormatError for a malformed document: "achievements" not a list, an
// element that is not an object or has no text "apiName", an "appId" that is not a number.
GameContent gameContentFromJson(const QJsonObject& object);

} // namespace kestrovin
