/*
 * Builds file names for saved showcase pictures and writes PNG bytes into a picture folder, ending
 * with a result toast. The Downloads folder is asked for over a platform method channel. A
 * non-text answer or a platform error falls back to the application-support folder.
 * savePngToDownloads chains the folder lookup, the name and an atomic background write, and turns
 * any failure into a warning log and a danger toast instead of an error for its caller.
 */
#include "app/ui/showcase/SavePng.h"

#include "app/core/ApplicationSupportFolder.h"
#include "app/core/AppLog.h"
#include "app/core/AtomicFileWrite.h"
#include "app/core/StorageError.h"
#include "app/ui/kit/StatusToast.h"
#include "app/ui/showcase/ShowcaseSizes.h"
#include "app/ui/showcase/ShowcaseText.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"
#include "engine/channels/PlatformError.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

namespace kestrovin {

namespace {

// Far under the 255 bytes a file name may have, with the prefix and the moment added.
constexpr int maxSlugLength = 80;

bool isSlugCharacter(QChar c)
{
    // Only ASCII lower-case letters and digits count; accented letters, even after toLower, become
    // separators.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString trimUnderscores(QString text)
{
    while (text.startsWith(QLatin1Char('_')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return text;
}

QCoro::Task<QString> downloadsFolder()
{
    const MethodChannel channel(QString::fromLatin1(channels::standardDirs));
    try {
        const QVariant answer = co_await channel.invoke(QStringLiteral("downloads"));
        if (answer.typeId() == QMetaType::QString)
            co_return answer.toString();
    } catch (const PlatformException&) {
        // An unknown folder and a missing answer are one case: use the fallback.
    }
    // An empty string answer reaches the fallback too, since pictureFolder checks only for
    // emptiness.
    co_return QString();
}

} // namespace

QString fileNameSlug(const QString& text)
{
    const QString lower = text.toLower();
    QString slug;
    bool inRun = false;
    // Each run of other characters becomes one underscore: e.g. "Lantern Vale: Redux!" gives
    // "lantern_vale_redux_", and trimming then gives "lantern_vale_redux".
    for (const QChar c : lower) {
        if (isSlugCharacter(c)) {
            slug.append(c);
            inRun = false;
        } else if (!inRun) {
            slug.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    // Trimming again after the cut to 80 removes an underscore the cut may leave at the end.
    slug = trimUnderscores(slug).left(maxSlugLength);
    slug = trimUnderscores(slug);
    // A name with no usable character, e.g. only punctuation, becomes "game".
    return slug.isEmpty() ? QStringLiteral("game") : slug;
}

QString collageBaseName(ShowcaseSize size)
{
    const QSize pixels = showcasePixelSize(size);
    return QStringLiteral("platinum_showcase_%1x%2").arg(pixels.width()).arg(pixels.height());
}

QString perfectGameCardBaseName(const QString& gameName)
{
    return QStringLiteral("kestrovin_%1_1920x1080").arg(fileNameSlug(gameName));
}

QString savedToText(const QString& path)
{
    return QStringLiteral("Saved to ") + path;
}

QCoro::Task<QString> pictureFolder()
{
    const QString downloads = co_await downloadsFolder();
    if (!downloads.isEmpty()) {
        // mkpath also succeeds when the folder already exists; a failure here ends the save with
        // an error.
        if (!QDir().mkpath(downloads))
            throw StorageError(QStringLiteral("downloads folder cannot be created"));
        co_return QDir::cleanPath(downloads);
    }
    co_return co_await applicationSupportFolder();
}

QCoro::Task<> savePngToDownloads(QWidget* context, QString baseName, QByteArray png, qint64 momentMs)
{
    // The widget may be destroyed during the awaits; the QPointer lets the toast be skipped then.
    const QPointer<QWidget> page(context);
    QString message;
    StatusTone tone = StatusTone::success;
    try {
        const QString folder = co_await pictureFolder();
        // The name gets the moment in milliseconds: e.g. base "kestrovin_x_1920x1080" at moment
        // 1234 gives "kestrovin_x_1920x1080_1234.png".
        const QString path =
            QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(baseName).arg(momentMs)));
        // The write gets forward slashes again, while the toast shows the native form.
        QCoro::Task<> writing = writeFileAtomicallyInBackground(QDir::fromNativeSeparators(path), png);
        co_await std::move(writing);
        message = savedToText(path);
    } catch (...) {
        logWarning(QStringLiteral("[showcase] saving %1 failed").arg(baseName), std::current_exception());
        message = showcaseText::saveFailed;
        tone = StatusTone::danger;
    }
    if (page)
        showResultToast(page, message, tone);
}

void showResultToast(QWidget* toaster, const QString& message, StatusTone tone)
{
    showStatusToast(toaster, message, tone);
}

} // namespace kestrovin
