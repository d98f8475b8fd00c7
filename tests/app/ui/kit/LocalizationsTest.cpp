/*
 * Checks locale support in the localization delegate, the remapping of deprecated language codes,
 * loading with its failure mode, and English plural selection. isSupported is expected to see only
 * the language part of a locale and to treat remapped codes by their new language. A load for any
 * non-English locale must throw an UnsupportedLocaleError that carries the requested locale.
 */
#include "app/ui/kit/AppLocalizations.h"
#include "app/ui/kit/AppLocalizationsDelegate.h"
#include "app/ui/kit/UnsupportedLocaleError.h"

#include <gtest/gtest.h>

namespace kestrovin {
namespace {

TEST(AppLocalizationsTest, OnlyEnglishIsSupportedAfterMappingDeprecatedCodes)
{
    const AppLocalizationsDelegate delegate;
    struct Case {
        const char* locale;
        bool supported;
    };
    // "iw" is Hebrew and "in" Indonesian, not English.
    for (const Case c : {Case{"en", true}, Case{"en_US", true}, Case{"iw", false}, Case{"in", false}, Case{"de", false}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(delegate.isSupported(QString::fromLatin1(c.locale)), c.supported);
    }
    EXPECT_EQ(AppLocalizationsDelegate::languageCode(QStringLiteral("iw")), QStringLiteral("he"));
    EXPECT_EQ(AppLocalizationsDelegate::languageCode(QStringLiteral("in")), QStringLiteral("id"));
    // The delegate reports that loaded texts never need reloading.
    EXPECT_FALSE(delegate.shouldReload());
}

TEST(AppLocalizationsTest, LoadingEnglishGivesTheEnglishTextsAndAnyOtherFailsNamingIt)
{
    const AppLocalizationsDelegate delegate;
    // Loading en_US yields texts named by the bare language "en".
    EXPECT_EQ(delegate.load(QStringLiteral("en_US")).localeName(), QStringLiteral("en"));
    try {
        delegate.load(QStringLiteral("de"));
        FAIL() << "loading de succeeded";
    } catch (const UnsupportedLocaleError& error) {
        EXPECT_EQ(error.locale(), QStringLiteral("de"));
        // The message must contain the locale wrapped in double quotes.
        EXPECT_NE(std::string(error.what()).find("\"de\""), std::string::npos);
    }
}

TEST(AppLocalizationsTest, EnglishPluralTakesTheSingularForExactlyOne)
{
    const QString one = QStringLiteral("game"), other = QStringLiteral("games");
    EXPECT_EQ(pluralOf(0, one, other), other);
    EXPECT_EQ(pluralOf(1, one, other), one);
    EXPECT_EQ(pluralOf(2, one, other), other);
    // The four-argument form has a separate zero form, which wins at 0 over the plural.
    EXPECT_EQ(pluralOf(0, QStringLiteral("none"), one, other), QStringLiteral("none"));
    // Even with no widget, the localizations lookup returns English texts whose plural behaves
    // like pluralOf.
    EXPECT_EQ(appLocalizationsOf(nullptr).plural(1, one, other), one);
}

} // namespace
} // namespace kestrovin
