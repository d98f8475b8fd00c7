#pragma once

#include "app/core/model/ShowcaseSize.h"
#include "app/ui/kit/StatusTone.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace kestrovin {

// A file-name part from a game's name: lower case, every run of other characters than
// a-z and 0-9 one "_", none at the ends, at most 80 characters; "game" when nothing is left.
QString fileNameSlug(const QString& text);
// "platinum_showcase_3840x2160".
QString collageBaseName(ShowcaseSize size);
// "kestrovin_lantern_vale_1920x1080".
QString perfectGameCardBaseName(const QString& gameName);
// "Saved to " and the full path.
QString savedToText(const QString& path);

// The folder saved pictures go to: the Downloads folder, else the application-support
// folder. Throws when neither is known.
QCoro::Task<QString> pictureFolder();

// Writes "<base>_<ms>.png" into the picture folder (an existing file of that name is
// replaced) and says where it went, or that saving failed, in a toast of the context's
// window. Never fails to its caller.
QCoro::Task<> savePngToDownloads(QWidget* context, QString baseName, QByteArray png, qint64 momentMs);

// The result toast: the message in the tone's colour on a surface tinted with it.
void showResultToast(QWidget* toaster, const QString& message, StatusTone tone);

} // namespace kestrovin
