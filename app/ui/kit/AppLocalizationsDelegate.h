#pragma once

#include "app/ui/kit/AppLocalizations.h"

namespace kestrovin {

// Decides which locales the app's texts exist for and hands them out. A locale is
// written as "en", "en_US" or "en-US".
class AppLocalizationsDelegate {
public:
    // True when the locale's language, after mapping deprecated codes to current ones
    // ("iw" to "he", "in" to "id", ...), is English.
    bool isSupported(const QString& locale) const;
    // The texts of a supported locale; throws UnsupportedLocaleError, naming the locale,
    // for any other.
    const AppLocalizations& load(const QString& locale) const;
    bool shouldReload() const { return false; }

    // The current language code of a locale, lower-case.
    static QString languageCode(const QString& locale);
};

} // namespace kestrovin
