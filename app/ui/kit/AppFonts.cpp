#include "app/ui/kit/AppFonts.h"

#include "app/ui/kit/TypeScale.h"
#include "engine/canvas/AssetFonts.h"

#include <QFontMetricsF>

namespace kestrovin {

void registerAppFonts()
{
    static const bool registered = [] {
        loadAssetFonts();
        return true;
    }();
    Q_UNUSED(registered);
}

QList<QFont> typeRoleFonts()
{
    QList<QFont> fonts;
    for (const TypeRole role : {TypeRole::pageHeading, TypeRole::dialogTitle, TypeRole::rowTitle, TypeRole::body,
                                TypeRole::small, TypeRole::caption, TypeRole::label})
        fonts << typeFont(role);
    return fonts;
}

void warmFonts(const QList<QFont>& fonts)
{
    for (const QFont& font : fonts) {
        // A font of its own: resolving a font caches its engines in its data, which a
        // copy would share with the UI thread's.
        QFont own;
        own.setFamilies(font.families());
        own.setPointSizeF(font.pointSizeF());
        own.setWeight(font.weight());
        own.setHintingPreference(font.hintingPreference());
        const QFontMetricsF metrics(own);
        metrics.horizontalAdvance(QStringLiteral("Kestrovin 0123456789"));
    }
}

} // namespace kestrovin
