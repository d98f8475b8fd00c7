#pragma once

#include <QString>

#include <stdexcept>

namespace kestrovin {

// Asking for the texts of a locale the app does not carry: a programming error.
class UnsupportedLocaleError : public std::logic_error {
public:
    explicit UnsupportedLocaleError(const QString& locale)
        : std::logic_error("No app texts for locale \"" + locale.toStdString() + "\"")
        , m_locale(locale)
    {
    }
    const QString& locale() const { return m_locale; }

private:
    QString m_locale;
};

} // namespace kestrovin
