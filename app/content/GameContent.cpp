/*
 * Builds a game's curated content from a JSON object and indexes its achievements by API name. The
 * constructor fills the list and a name-to-position hash together, and lookups go through that
 * hash into the list.
 */
#include "app/content/GameContent.h"

#include "app/core/JsonRead.h"

#include <QJsonArray>

namespace kestrovin {

GameContent::GameContent(int appId, QString name, QString coverageStatus, const QList<AchievementContent>& achievements)
    : m_appId(appId)
    , m_name(std::move(name))
    , m_coverageStatus(std::move(coverageStatus))
{
    for (const AchievementContent& content : achievements) {
        const auto known = m_positions.constFind(content.apiName);
        if (known != m_positions.constEnd()) {
            // Example: names a, b, a' leave [a', b]. The repeat overwrites slot 0, so the position
            // stored in the hash stays valid.
            m_achievements[*known] = content;
        } else {
            m_positions.insert(content.apiName, m_achievements.size());
            m_achievements.append(content);
        }
    }
}

const AchievementContent* GameContent::achievement(const QString& apiName) const
{
    const auto known = m_positions.constFind(apiName);
    return known == m_positions.constEnd() ? nullptr : &m_achievements[*known];
}

GameContent gameContentFromJson(const QJsonObject& object)
{
    QList<AchievementContent> achievements;
    // Unlike the index's "games", an element here that is not an object refuses the whole document
    // instead of being skipped.
    for (const QJsonValue& element : json::optionalArray(object, QStringLiteral("achievements")).value_or(QJsonArray())) {
        if (!element.isObject())
            throw JsonFormatError(QStringLiteral("an element of \"achievements\" is not an object"));
        achievements.append(achievementContentFromJson(element.toObject()));
    }

    // A missing appId becomes 0, the same value a default-constructed GameContent holds.
    const int appId = json::optionalClampedIntegerOf<int>(object, QStringLiteral("appId")).value_or(0);
    const QString name = json::optionalText(object, json::presentKey(object, QStringLiteral("name"), QStringLiteral("gameName")))
                             .value_or(QString());
    const QString coverageStatus =
        json::optionalText(object, json::presentKey(object, QStringLiteral("coverageStatus"), QStringLiteral("status")))
            .value_or(QStringLiteral("draft"));
    return GameContent(appId, name, coverageStatus, achievements);
}

} // namespace kestrovin
