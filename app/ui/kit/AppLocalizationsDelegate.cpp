/*
 * Maps a locale string to its language code and accepts only English. The code is the part before
 * the first "_" or "-", lower-cased, with deprecated codes mapped to current ones. load either
 * throws or hands out the single shared English texts.
 */
#include "app/ui/kit/AppLocalizationsDelegate.h"

#include "app/ui/kit/UnsupportedLocaleError.h"

#include <QHash>
#include <QRegularExpression>

namespace kestrovin {

QString AppLocalizationsDelegate::languageCode(const QString& locale)
{
    // "en_US" and "EN-us" both give "en"; a string with no separator is taken whole.
    const QString language = locale.section(QRegularExpression(QStringLiteral("[_-]")), 0, 0).toLower();
    // Deprecated ISO 639 codes that platforms still report.
    static const QHash<QString, QString> current{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // A code with no mapping comes back unchanged.
    return current.value(language, language);
}

bool AppLocalizationsDelegate::isSupported(const QString& locale) const
{
    return languageCode(locale) == QLatin1String("en");
}

const AppLocalizations& AppLocalizationsDelegate::load(const QString& locale) const
{
    if (!isSupported(locale))
        throw UnsupportedLocaleError(locale);
    // A null widget is enough here, because appLocalizationsOf returns the same English instance
    // for every widget.
    return appLocalizationsOf(nullptr);
}

} // namespace kestrovin
