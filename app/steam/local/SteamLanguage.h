#pragma once

#include <QString>

#include <optional>

namespace kestrovin {

// The "language" value of Steam's "registry.vdf", lower-cased; none when absent or blank.
// Found by a pattern, without parsing the file.
std::optional<QString> readRegistryLanguage(const QString& registryText);

// Steam's name for the language of an OS locale name such as "pt_BR" or "zh-Hant-TW";
// "english" when there is no better match.
QString steamLanguageForLocale(const QString& localeName);

} // namespace kestrovin
