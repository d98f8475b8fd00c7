#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace kestrovin {

// English plural rule: the "one" form for exactly 1, the "other" form for every other
// count, 0 included.
QString pluralOf(qint64 count, const QString& one, const QString& other);
// For a text with its own zero form.
QString pluralOf(qint64 count, const QString& zero, const QString& one, const QString& other);

// The app's texts for one locale.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    // The name the plural texts hand to the plural rule.
    virtual QString localeName() const = 0;
    QString plural(qint64 count, const QString& one, const QString& other) const { return pluralOf(count, one, other); }
};

// The one locale the app has.
class EnglishAppLocalizations : public AppLocalizations {
public:
    QString localeName() const override { return QStringLiteral("en"); }
};

// The texts below the root app; the root always provides them (English).
const AppLocalizations& appLocalizationsOf(const QWidget* widget);

} // namespace kestrovin
