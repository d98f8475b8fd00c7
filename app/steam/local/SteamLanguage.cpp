/*
 * Works out which of Steam's language names applies, either from the "language" entry in
 * registry.vdf or from an OS locale name. The registry reader matches a pattern over the raw text,
 * so it takes the first quoted "language" pair anywhere in the file, whatever block holds it. The
 * locale mapping splits the name into a language code and a region. It picks the Steam name from a
 * table and treats Spanish, Portuguese and Chinese apart, because their Steam names depend on the
 * region.
 */
#include "app/steam/local/SteamLanguage.h"

#include <QRegularExpression>
#include <QStringList>

namespace kestrovin {

std::optional<QString> readRegistryLanguage(const QString& registryText)
{
    static const QRegularExpression language(QStringLiteral("\"language\"\\s+\"([^\"]+)\""));
    const QRegularExpressionMatch match = language.match(registryText);
    if (!match.hasMatch())
        return std::nullopt;
    // A value made only of white space counts as absent, like a missing key.
    const QString value = match.captured(1).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value.toLower();
}

QString steamLanguageForLocale(const QString& localeName)
{
    static const QRegularExpression separators(QStringLiteral("[_.\\-]"));
    // The name is split on underscore, dot or hyphen, and parts.value gives an empty string for a
    // part that is missing. For example, "pt_BR.UTF-8" gives the parts pt, br and utf-8, so code
    // is "pt" and region is "br".
    const QStringList parts = localeName.toLower().split(separators);
    const QString code = parts.value(0);
    const QString region = parts.value(1);

    // Any region other than es counts as Latin American Spanish: es_MX gives latam, while es_ES
    // and a bare es give spanish.
    if (code == u"es")
        return !region.isEmpty() && region != u"es" ? QStringLiteral("latam") : QStringLiteral("spanish");
    if (code == u"pt")
        return region == u"br" ? QStringLiteral("brazilian") : QStringLiteral("portuguese");
    if (code == u"zh") {
        // Only the regions tw, hk and mo select traditional Chinese; zh_CN or a bare zh give
        // simplified.
        const bool traditional = region == u"tw" || region == u"hk" || region == u"mo";
        return traditional ? QStringLiteral("tchinese") : QStringLiteral("schinese");
    }
    static const QHash<QString, QString> languages{
        {QStringLiteral("ru"), QStringLiteral("russian")},   {QStringLiteral("de"), QStringLiteral("german")},
        {QStringLiteral("fr"), QStringLiteral("french")},    {QStringLiteral("it"), QStringLiteral("italian")},
        {QStringLiteral("ja"), QStringLiteral("japanese")},  {QStringLiteral("ko"), QStringLiteral("koreana")},
        {QStringLiteral("pl"), QStringLiteral("polish")},    {QStringLiteral("uk"), QStringLiteral("ukrainian")},
        {QStringLiteral("tr"), QStringLiteral("turkish")},   {QStringLiteral("nl"), QStringLiteral("dutch")},
        {QStringLiteral("cs"), QStringLiteral("czech")},     {QStringLiteral("da"), QStringLiteral("danish")},
        {QStringLiteral("fi"), QStringLiteral("finnish")},   {QStringLiteral("sv"), QStringLiteral("swedish")},
        {QStringLiteral("no"), QStringLiteral("norwegian")}, {QStringLiteral("el"), QStringLiteral("greek")},
        {QStringLiteral("hu"), QStringLiteral("hungarian")}, {QStringLiteral("ro"), QStringLiteral("romanian")},
        {QStringLiteral("th"), QStringLiteral("thai")},      {QStringLiteral("vi"), QStringLiteral("vietnamese")},
        {QStringLiteral("id"), QStringLiteral("indonesian")}, {QStringLiteral("bg"), QStringLiteral("bulgarian")},
        {QStringLiteral("ar"), QStringLiteral("arabic")},
    };
    // Codes missing from the table fall back to english, and so do en and an empty locale name.
    return languages.value(code, QStringLiteral("english"));
}

} // namespace kestrovin
