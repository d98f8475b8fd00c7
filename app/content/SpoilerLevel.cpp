/*
 * Maps free-form spoiler text from content onto the three-step SpoilerLevel and names each level.
 */
#include "app/content/SpoilerLevel.h"

namespace kestrovin {

SpoilerLevel parseSpoilerLevel(const std::optional<QString>& text)
{
    if (!text)
        return SpoilerLevel::none;
    // The text is lowered but not trimmed, so "LIGHT" is light while " light" falls through to
    // none.
    const QString lower = text->toLower();
    if (lower == QLatin1String("light"))
        return SpoilerLevel::light;
    if (lower == QLatin1String("heavy") || lower == QLatin1String("high"))
        return SpoilerLevel::heavy;
    return SpoilerLevel::none;
}

QString toString(SpoilerLevel level)
{
    switch (level) {
    case SpoilerLevel::none:
        return QStringLiteral("SpoilerLevel.none");
    case SpoilerLevel::light:
        return QStringLiteral("SpoilerLevel.light");
    case SpoilerLevel::heavy:
        return QStringLiteral("SpoilerLevel.heavy");
    }
    // Reached only for a value cast outside the enum's three members.
    return QStringLiteral("SpoilerLevel.none");
}

} // namespace kestrovin
