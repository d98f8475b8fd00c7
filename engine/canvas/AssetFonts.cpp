/*
 * Registers each .ttf and .otf file of the fonts folder with QFontDatabase in name order, collects
 * the families they declare without duplicates, and then maps the app's blank-free family names to
 * them.
 */
#include "engine/canvas/AssetFonts.h"

#include "engine/images/AssetFiles.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace kestrovin {

QStringList loadAssetFonts(const QString& folder)
{
    const QDir fonts(folder.isEmpty() ? assetsFolder() + QStringLiteral("/fonts") : folder);
    QStringList families;
    const QStringList files =
        fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
        // A file that Qt cannot load gives a negative id and adds no families.
        if (id < 0)
            continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family))
                families << family;
        }
    }
    // The app names its two families without the blank.
    QFont::insertSubstitution(QStringLiteral("NotoSans"), QStringLiteral("Noto Sans"));
    QFont::insertSubstitution(QStringLiteral("NotoSansMono"), QStringLiteral("Noto Sans Mono"));
    return families;
}

} // namespace kestrovin
