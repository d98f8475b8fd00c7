/*
 * Fixed English strings for the showcase page, its result dialog and the card. They are inline
 * constants, so every file that includes them shares one object.
 */
#pragma once

#include <QString>

namespace kestrovin {

namespace showcaseText {
inline const QString pageHeading = QStringLiteral("Platinum Showcase");
inline const QString exportSection = QStringLiteral("Export");
inline const QString imageSize = QStringLiteral("Image size");
// The hint shown beside the image size chips.
inline const QString imageSizeHint = QStringLiteral("Pick the pixel size of the saved PNG. Every size is the same picture.");
// Shown in a callout only while the watched accountPrivateProvider reports a private account.
inline const QString privateNotice = QStringLiteral(
    "Your Steam profile is private, so this list may be incomplete \u2014 it can only include games this app has "
    "already read. Set \"My profile\" to Public in your Steam privacy settings to cover your whole library.");
// Label of the primary button that starts a collage run.
inline const QString createShowcase = QStringLiteral("Create showcase");
inline const QString collageTitle = QStringLiteral("My Platinum Collection");
// Used as both the save button's tooltip and its accessible name, since that button shows only an
// icon.
inline const QString saveAsPng = QStringLiteral("Save as PNG");
inline const QString close = QStringLiteral("Close");
inline const QString perfectGameBadge = QStringLiteral("PERFECT GAME");
inline const QString productWord = QStringLiteral("Kestrovin");
inline const QString rarestHeading = QStringLiteral("RAREST ACHIEVEMENTS");
inline const QString preparingImage = QStringLiteral("Preparing image\u2026");
inline const QString saveImage = QStringLiteral("Save image");
inline const QString saveFailed = QStringLiteral("Couldn't save the image. Try again.");
} // namespace showcaseText

// "1 platinum game", "12 platinum games".
QString platinumCountText(qint64 count);

} // namespace kestrovin
