#include "app/ui/game/AchievementIconSource.h"

#include "app/steam/local/SteamInstallationHolders.h"
#include "app/steam/local/SteamInstallationReader.h"
#include "app/steam/online/SteamImageUrls.h"

namespace kestrovin {

const ValueProvider<AchievementIconLookup> achievementIconLookupProvider([](Ref ref) -> AchievementIconLookup {
    std::shared_ptr<SteamInstallationReader> reader = ref.watch(steamInstallationProvider);
    if (!reader)
        return {};
    return [reader](qint64 appId, QString iconName) { return reader->findLibraryCacheFile(appId, std::move(iconName)); };
});

QUrl achievementIconUrl(qint64 appId, const std::optional<QString>& iconName)
{
    // The folder of the game's icons, then the name as one encoded segment. "." and ".."
    // stay dot segments even when encoded, so they name nothing, like an absent name.
    const QString folder = steamCdnIconFolderUrl(static_cast<int>(appId));
    QString name = iconName.value_or(QString());
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        name.clear();
    const QByteArray segment = QUrl::toPercentEncoding(name);
    return QUrl(folder + QString::fromLatin1(segment), QUrl::StrictMode);
}

} // namespace kestrovin
