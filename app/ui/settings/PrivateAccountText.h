#pragma once

#include "app/core/model/PrivateFeatureLevel.h"

#include <QList>
#include <QString>

namespace kestrovin {

struct ProfileFeatureRow {
    QString feature;
    PrivateFeatureLevel publicLevel;
    PrivateFeatureLevel privateLevel;
};

// The rows of the public-versus-private table, in order.
const QList<ProfileFeatureRow>& profileFeatureRows();

// The fixed texts of the private-account page.
namespace privateAccountText {
extern const QString heading;
extern const QString introduction;
extern const QString tableTitle;
extern const QString publicColumn;
extern const QString privateColumn;
extern const QString calloutHeading;
extern const QString calloutBody;
extern const QString calloutNote;
extern const QString stepsTitle;
extern const QList<QString> steps;
extern const QString openButton;
} // namespace privateAccountText

// "01", "02", "03".
QString numberedStepLabel(int number);

} // namespace kestrovin
