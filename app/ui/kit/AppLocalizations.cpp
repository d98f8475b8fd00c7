#include "app/ui/kit/AppLocalizations.h"

namespace kestrovin {

QString pluralOf(qint64 count, const QString& one, const QString& other)
{
    return count == 1 ? one : other;
}

QString pluralOf(qint64 count, const QString& zero, const QString& one, const QString& other)
{
    return count == 0 ? zero : pluralOf(count, one, other);
}

const AppLocalizations& appLocalizationsOf(const QWidget*)
{
    // English is the only locale, so every widget shares one instance.
    static const EnglishAppLocalizations english;
    return english;
}

} // namespace kestrovin
