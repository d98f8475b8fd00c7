#include "app/content/GameContent.h"

#include "app/content/ContentFormatError.h"
#include "app/content/ContentJson.h"

#include <QJsonArray>

namespace kestrovin {

using namespace contentjson;

GameContent::GameContent(int appId, QString name, QString coverageStatus, const QList<AchievementContent>& achievements)
    : m_appId(appId)
    , m_name(std::move(name))
    , m_coverageStatus(std::move(coverageStatus))
{
    for (const AchievementContent& content : achievements) {
        const auto known = m_positions.constFind(content.apiName);
        if (known != m_positions.constEnd()) {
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
    if (const auto list = member(object, QStringLiteral("achievements"))) {
        if (!list->isArray())
            throw ContentFormatError(QStringLiteral("\"achievements\" is not a list"));
        for (const QJsonValue& element : list->toArray()) {
            if (!element.isObject())
                throw ContentFormatError(QStringLiteral("an element of \"achievements\" is not an object"));
            achievements.append(achievementContentFromJson(element.toObject()));
        }
    }

    int appId = 0;
    if (const auto value = member(object, QStringLiteral("appId")))
        appId = toInt(*value, QStringLiteral("appId"));
    const QString name = asText(member(object, QStringLiteral("name"), QStringLiteral("gameName"))).value_or(QString());
    const QString coverageStatus = asText(member(object, QStringLiteral("coverageStatus"), QStringLiteral("status")))
                                       .value_or(QStringLiteral("draft"));
    return GameContent(appId, name, coverageStatus, achievements);
}

} // namespace kestrovin
